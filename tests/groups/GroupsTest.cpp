#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

class GroupsTest : public EngineFixture {
protected:
    void SetUp() override {
        engine.groups.InitialiseLists();
        Form& f = engine.form;
        f.frmCurveNum.border = kBlack;
        f.lblSetMeFirst.fore = kDarkRed;
        f.cmbCurveNum.listIndex = 5;
        f.cmbCurveNum.back = kInStep;
        f.cmbGain.addItem("1", 1);
        f.cmbGain.addItem("10", 2);
        f.cmbGain.listIndex = 1;
        f.cmbGain.back = kInStep;
        f.cmbReading.listIndex = 3;
        f.cmbReading.back = kInStep;
        f.cmbBursts.listIndex = 2;
        f.cmbBursts.back = kInStep;
        f.txtTitle.text = "Amazon River Mud";
        f.txtEngUnits.text = "mg/l ";
        f.txtEngUnits.back = kInStep;
        f.txtOrder0.text = "0.012";
        f.txtOrder1.text = "0.123";
        f.txtOrder2.text = "0.234";
        f.txtOrder3.text = "0";
    }
};

TEST_F(GroupsTest, ListsHoldTheGroupsAndTheSamplingChoices) {
    const Form& f = engine.form;
    ASSERT_EQ(f.cmbCurveNum.listCount(), 16);
    EXPECT_EQ(f.cmbCurveNum.items[0].text, "1");
    EXPECT_EQ(f.cmbCurveNum.items[15].text, "16");
    std::vector<std::string> readings, bursts;
    for (const auto& item : f.cmbReading.items) {
        readings.push_back(item.text);
        EXPECT_EQ(std::to_string(item.value), item.text);
    }
    for (const auto& item : f.cmbBursts.items) {
        bursts.push_back(item.text);
        EXPECT_EQ(std::to_string(item.value), item.text);
    }
    EXPECT_EQ(readings, (std::vector<std::string>{"1", "2", "4", "8", "16"}));
    EXPECT_EQ(bursts, (std::vector<std::string>{"1", "2", "4", "8"}));

    // Filling again does not add to the lists.
    engine.groups.InitialiseLists();
    EXPECT_EQ(f.cmbCurveNum.listCount(), 16);
    EXPECT_EQ(f.cmbReading.listCount(), 5);
}

// The group editor on the virtual logger, group 6 read and shown.
class GroupEditorLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.logger.memory().loadFactorySettings();
        ASSERT_TRUE(rig.connect());
        ASSERT_TRUE(rig.selectGroup(6));
        ASSERT_TRUE(shows(6));
    }
    std::vector<Control*> lockable() {
        return {&f.optmV,     &f.optmA,      &f.optDec,    &f.optSN,       &f.txtOrder0,
                &f.txtOrder1, &f.txtOrder2,  &f.txtOrder3, &f.txtEngUnits, &f.txtTitle,
                &f.cmbGain,   &f.cmbReading, &f.cmbBursts};
    }
    bool locked(bool yes) {
        for (Control* c : lockable()) {
            if (c->enabled == yes) return false;
        }
        return true;
    }
    // Group n selected, its title and equation shown as the logger holds them.
    bool shows(int n) {
        return f.cmbCurveNum.listIndex == n - 1 && f.frmCurveNum.border == kBlack &&
               f.txtTitle.text.starts_with("Group " + std::to_string(n) + " ") &&
               !f.txtOrder0.text.empty() && !f.txtOrder1.text.empty();
    }
    bool fieldsCleared() {
        return f.txtTitle.text.empty() && f.txtEngUnits.text.empty() && f.txtOrder0.text.empty() &&
               f.txtOrder1.text.empty() && f.txtOrder2.text.empty() && f.txtOrder3.text.empty() &&
               f.cmbReading.listIndex == 0 && f.cmbBursts.listIndex == 0 &&
               f.cmbGain.back == kWhite && f.cmbReading.back == kWhite &&
               f.cmbBursts.back == kWhite && f.txtEngUnits.back == kWhite;
    }
    // No group selected any more: the red border the tab guards look at.
    bool deselected() {
        return f.frmCurveNum.border == kRed && f.cmbCurveNum.listIndex == -1 &&
               f.cmbCurveNum.back == kWhite && f.lblSetMeFirst.fore == kRed &&
               f.lblSetMeFirst.visible;
    }
    VirtualLoggerRig rig;
    Form& f = rig.engine.form;
};

// While another group is read the editor shows nothing of the group before and its input
// options are locked; once read it is unlocked with the new group's fields.
TEST_F(GroupEditorLockTest, ReadingAGroupLocksAndEmptiesTheEditorUntilItIsIn) {
    f.cmbCurveNum.listIndex = 2;
    rig.engine.groups.cmbCurveNum_Click();
    for (const Control* c : {&f.optmV, &f.optmA, &f.optDec, &f.optSN}) EXPECT_FALSE(c->enabled);
    EXPECT_TRUE(fieldsCleared());
    EXPECT_EQ(f.cmbCurveNum.listIndex, 2);
    EXPECT_EQ(f.frmCurveNum.border, kBlack);
    ASSERT_TRUE(rig.settle());
    const std::vector<Control*> controls = lockable();
    for (size_t i = 0; i < controls.size(); ++i) EXPECT_TRUE(controls[i]->enabled) << i;
    EXPECT_TRUE(shows(3));
}

// A logger that falls silent (CTS still high) makes the transmitter give up its line: the
// editor is locked, and the group it shows is still the logger's, so it stays.
TEST_F(GroupEditorLockTest, ALoggerThatFallsSilentLocksTheEditorAndKeepsTheGroupShown) {
    const std::string title = f.txtTitle.text;
    const std::string order1 = f.txtOrder1.text;
    rig.logger.config().silent = true;
    rig.engine.setup.optDateTime_Click();
    for (int t = 0; t < 3000 && !locked(true); ++t) rig.run(10);
    EXPECT_TRUE(locked(true));
    EXPECT_EQ(f.txtTitle.text, title);
    EXPECT_EQ(f.txtOrder1.text, order1);
    EXPECT_EQ(f.cmbCurveNum.listIndex, 5);
    EXPECT_EQ(f.frmCurveNum.border, kBlack);
}

// The logger switched off, with a group shown or while one is read: the editor is locked,
// emptied and no group is selected.
TEST_F(GroupEditorLockTest, TheLoggerGoingAwayDeselectsTheGroup) {
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "while a group is read" : "with a group shown");
        VirtualLoggerRig r;
        r.logger.memory().loadFactorySettings();
        ASSERT_TRUE(r.connect());
        ASSERT_TRUE(r.selectGroup(6));
        if (reading) {
            r.engine.form.cmbCurveNum.listIndex = 2;
            r.engine.groups.cmbCurveNum_Click();
            r.run(10);
        }
        r.logger.powerOff(r.nowMs);
        r.run(300);
        Form& g = r.engine.form;
        for (Control* c : {static_cast<Control*>(&g.txtOrder0), static_cast<Control*>(&g.txtTitle),
                           static_cast<Control*>(&g.cmbGain), static_cast<Control*>(&g.optmV)}) {
            EXPECT_FALSE(c->enabled);
        }
        EXPECT_TRUE(g.txtTitle.text.empty());
        EXPECT_TRUE(g.txtOrder1.text.empty());
        EXPECT_EQ(g.frmCurveNum.border, kRed);
        EXPECT_EQ(g.cmbCurveNum.listIndex, -1);
        EXPECT_TRUE(g.lblSetMeFirst.visible);
    }
}

TEST_F(GroupsTest, LockingBeforeTheListsAreFilledSelectsNothing) {
    Form& f = engine.form;
    f.cmbCurveNum.clear();
    f.cmbReading.clear();
    f.cmbBursts.clear();
    // No logger has been found: the editor locks as it does when one goes away.
    engine.groups.ModifyCurves(false);
    EXPECT_EQ(f.cmbCurveNum.listIndex, -1);
    EXPECT_EQ(f.cmbReading.listIndex, -1);
    EXPECT_EQ(f.cmbBursts.listIndex, -1);
    EXPECT_EQ(f.frmCurveNum.border, kRed);
}

}  // namespace
}  // namespace kv::test
