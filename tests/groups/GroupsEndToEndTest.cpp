#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "link/MainTick.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

// The program against the virtual logger on virtual time: a user edits a group on the
// CALIBRATION and AUTO-GAIN tabs, chooses the group again and reads back what was sent.
class GroupsEndToEndTest : public ::testing::Test, public VirtualLoggerRig {
protected:
    Form& f = engine.form;
    Groups& groups = engine.groups;

    void SetUp() override {
        logger.memory().loadFactorySettings();
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(settle());
        ASSERT_TRUE(engine.SetupLoaded);
        ASSERT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
    }

    void choose(int n) {
        f.cmbCurveNum.listIndex = n - 1;
        groups.cmbCurveNum_Click();
        ASSERT_TRUE(settle());
        ASSERT_FALSE(engine.CurveLoad);
    }

    void enter(TextBox& box, const std::string& text, void (Groups::*onEnter)()) {
        box.text = text;
        (groups.*onEnter)();
        ASSERT_TRUE(settle());
    }

    void enterOrder(int order, const std::string& text) {
        TextBox* boxes[] = {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3};
        boxes[order]->text = text;
        groups.txtOrder_Enter(order);
        ASSERT_TRUE(settle());
        EXPECT_EQ(boxes[order]->back, kInStep) << order;
    }

    void switchTab(int tab) {
        f.tabControl.tab = tab;
        run(100);
        ASSERT_TRUE(settle());
    }

    bool loggerAccepted(const std::string& line) const {
        const auto& lines = logger.acceptedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(GroupsEndToEndTest, EditsOfAGroupAreReadBackExactly) {
    choose(3);
    EXPECT_EQ(f.txtTitle.text, "Group 3         ");
    EXPECT_EQ(f.txtEngUnits.text, "mV   ");
    EXPECT_EQ(f.txtOrder1.text, "1.00");
    EXPECT_EQ(f.frmCurveNum.border, kBlack);

    enter(f.txtTitle, "Amazon River Mud", &Groups::txtTitle_Enter);
    enter(f.txtEngUnits, "mg/l", &Groups::txtEngUnits_Enter);
    EXPECT_TRUE(loggerAccepted("STT 2 mg/l Amazon River Mud"));

    enterOrder(2, "0.25");
    f.optmA.value = true;
    f.optmV.value = false;
    groups.optmA_Click();
    enterOrder(1, "100");  // 0.5 mV in the milliamp view
    EXPECT_TRUE(loggerAccepted("SCV 22 0040000000"));
    EXPECT_TRUE(loggerAccepted("SCV 21 0000800000"));

    // Auto-gain: the Orbelin-7 defaults, sent when the tab is left.
    switchTab(MainTick::kAutoGainTab);
    groups.btnOrbelinDefault_Click();
    switchTab(MainTick::kCalibrationTab);
    EXPECT_TRUE(loggerAccepted("SGV 2 01 0A 64 00 R"));
    EXPECT_TRUE(loggerAccepted("NOS 27F"));
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;

    // Another group, then this one again: everything comes back from the logger.
    choose(4);
    EXPECT_EQ(f.txtTitle.text, "Group 4         ");
    choose(3);
    EXPECT_EQ(f.txtTitle.text, "Amazon River Mud");
    EXPECT_EQ(f.txtEngUnits.text, "mg/l ");
    EXPECT_EQ(f.txtOrder1.text, "100");  // still the milliamp view
    f.optmV.value = true;
    f.optmA.value = false;
    groups.optmV_Click();
    EXPECT_EQ(f.txtOrder1.text, "5.00e-1");
    EXPECT_EQ(f.txtOrder2.text, "2.50e-1");
    EXPECT_EQ(f.cmbGain.listCount(), 3);
    EXPECT_EQ(f.cmbTGains.listIndex, 2);
    EXPECT_TRUE(f.OptionRvrsGain.value);
    EXPECT_EQ(f.LabelAGMode.caption, "Varsko Designs Orbelin-7");
    EXPECT_EQ(f.PgmDate.caption.size(), 8u);
    for (const Control* c : std::initializer_list<const Control*>{
             &f.txtTitle, &f.txtEngUnits, &f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3,
             &f.cmbGain, &f.cmbCurveNum}) {
        EXPECT_EQ(c->back, kInStep);
    }
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
}

TEST_F(GroupsEndToEndTest, AStalledGroupLoadEndsInItsQuestion) {
    // Every read of step 2 is accepted but answered short: the block never decodes.
    logger.addLineFault("GED XA6FBE4", sim::LineFault::ShortReply, 1000);
    f.cmbCurveNum.listIndex = 0;
    groups.cmbCurveNum_Click();
    int asked = 0;
    dialogs.whileOpen = [&](const FakeDialogs::Shown& box) {
        if (box.text == "Error Sending or Loading Data") ++asked;
    };
    for (int i = 0; i < 200 && asked == 0; ++i) run(100);
    ASSERT_EQ(asked, 1);
    const FakeDialogs::Shown& box = dialogs.last();
    EXPECT_EQ(box.title, "Communication Error");
    EXPECT_EQ(box.buttons, Dialogs::Buttons::RetryCancel);
    EXPECT_EQ(box.icon, Dialogs::Icon::Warning);
    const auto reads = std::count(logger.acceptedLines().begin(), logger.acceptedLines().end(),
                                  std::string("GED XA6FBE4"));
    EXPECT_EQ(reads, 5);  // the first read and four resumptions
    // Cancel (the scripted answer) ends the load with the fields open.
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_TRUE(f.txtTitle.enabled);
    run(5000);
    EXPECT_EQ(asked, 1);
}

// The titles that name the groups of downloaded records: those read from the logger or written
// to it, and only while it is the logger identified.
TEST_F(GroupsEndToEndTest, TheLoggersTitlesAreKnownForTheGroupsReadOrWritten) {
    EXPECT_TRUE(groups.LoggerTitles().empty());
    choose(3);
    choose(5);
    EXPECT_EQ(groups.LoggerTitles(), (std::map<int, std::string>{{3, "Group 3"}, {5, "Group 5"}}));

    choose(3);
    enter(f.txtTitle, "Amazon River Mud", &Groups::txtTitle_Enter);
    EXPECT_EQ(groups.LoggerTitles().at(3), "Amazon River Mud");

    // Another logger on the line: its groups have not been read.
    engine.SNstring = "Keldervox Inc.; Firmware Ver. 3.16 ........ S/N 1234567";
    EXPECT_TRUE(groups.LoggerTitles().empty());
}

}  // namespace
}  // namespace kv::test
