#include <string>
#include <vector>

#include "support/EngineFixture.h"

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
    std::vector<Control*> lockable() {
        Form& f = engine.form;
        return {&f.optmV,     &f.optmA,      &f.optDec,    &f.optSN,       &f.txtOrder0,
                &f.txtOrder1, &f.txtOrder2,  &f.txtOrder3, &f.txtEngUnits, &f.txtTitle,
                &f.cmbGain,   &f.cmbReading, &f.cmbBursts};
    }
    bool fieldsFilled() {
        const Form& f = engine.form;
        return f.txtTitle.text == "Amazon River Mud" && f.txtEngUnits.text == "mg/l " &&
               f.txtOrder0.text == "0.012" && f.txtOrder1.text == "0.123" &&
               f.txtOrder2.text == "0.234" && f.txtOrder3.text == "0" &&
               f.cmbReading.listIndex == 3 && f.cmbBursts.listIndex == 2;
    }
    bool fieldsCleared() {
        const Form& f = engine.form;
        return f.txtTitle.text.empty() && f.txtEngUnits.text.empty() && f.txtOrder0.text.empty() &&
               f.txtOrder1.text.empty() && f.txtOrder2.text.empty() && f.txtOrder3.text.empty() &&
               f.cmbReading.listIndex == 0 && f.cmbBursts.listIndex == 0 &&
               f.cmbGain.back == kWhite && f.cmbReading.back == kWhite &&
               f.cmbBursts.back == kWhite && f.txtEngUnits.back == kWhite;
    }
    bool groupStillSelected() {
        const Form& f = engine.form;
        return f.frmCurveNum.border == kBlack && f.cmbCurveNum.listIndex == 5 &&
               f.cmbCurveNum.back == kInStep && f.lblSetMeFirst.fore == kDarkRed;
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

TEST_F(GroupsTest, UnlockingOnlyEnables) {
    for (Control* c : lockable()) c->enabled = false;
    engine.CtsPresent = false;
    engine.CurveLoad = true;
    engine.groups.ModifyCurves(true);
    for (Control* c : lockable()) EXPECT_TRUE(c->enabled);
    EXPECT_TRUE(fieldsFilled());
    EXPECT_TRUE(groupStillSelected());
}

TEST_F(GroupsTest, LockingWithTheLoggerPresentAndNoLoadKeepsTheGroup) {
    engine.CtsPresent = true;
    engine.CurveLoad = false;
    engine.groups.ModifyCurves(false);
    for (Control* c : lockable()) EXPECT_FALSE(c->enabled);
    EXPECT_TRUE(fieldsFilled());
    EXPECT_TRUE(groupStillSelected());
}

TEST_F(GroupsTest, LockingDuringALoadClearsTheFields) {
    engine.CtsPresent = true;
    engine.CurveLoad = true;
    engine.groups.ModifyCurves(false);
    for (Control* c : lockable()) EXPECT_FALSE(c->enabled);
    EXPECT_TRUE(fieldsCleared());
    EXPECT_TRUE(groupStillSelected());
}

TEST_F(GroupsTest, LockingWithoutALoggerDeselectsTheGroup) {
    for (bool curveLoad : {false, true}) {
        SCOPED_TRACE(curveLoad);
        SetUp();
        engine.CtsPresent = false;
        engine.CurveLoad = curveLoad;
        engine.groups.ModifyCurves(false);
        for (Control* c : lockable()) EXPECT_FALSE(c->enabled);
        EXPECT_TRUE(fieldsCleared());
        const Form& f = engine.form;
        EXPECT_EQ(f.frmCurveNum.border, kRed);
        // The selector shows no group rather than one whose fields are empty.
        EXPECT_EQ(f.cmbCurveNum.listIndex, -1);
        EXPECT_EQ(f.cmbCurveNum.back, kWhite);
        EXPECT_EQ(f.lblSetMeFirst.fore, kRed);
        EXPECT_TRUE(f.lblSetMeFirst.visible);
    }
}

TEST_F(GroupsTest, LockingBeforeTheListsAreFilledSelectsNothing) {
    Form& f = engine.form;
    f.cmbCurveNum.clear();
    f.cmbReading.clear();
    f.cmbBursts.clear();
    engine.CtsPresent = false;
    engine.groups.ModifyCurves(false);
    EXPECT_EQ(f.cmbCurveNum.listIndex, -1);
    EXPECT_EQ(f.cmbReading.listIndex, -1);
    EXPECT_EQ(f.cmbBursts.listIndex, -1);
    EXPECT_EQ(f.frmCurveNum.border, kRed);
}

}  // namespace
}  // namespace kv::test
