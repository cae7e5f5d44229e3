#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "calibration/QuickCalibration.h"
#include "groups/NumberText.h"
#include "support/EngineFixture.h"

namespace kv::test {
namespace {

// The demo runs the quick calibration as it runs the other tabs, on invented values: three gain
// ranges in the demo group and the readings of an invented sensor. Nothing reaches the port.
class QuickCalDemoTest : public EngineFixture {
protected:
    Form& f = engine.form;
    QuickCalibration& qc = engine.quickCal;

    void SetUp() override {
        engine.startInDemoMode = true;
        startUp();
        ASSERT_TRUE(engine.DemoMode);
        f.tabControl.tab = 2;
        tick1();
        f.cmbQCch.listIndex = 2;  // group 3
        qc.cmbQCch_Click();
        f.cmbWarmUp.listIndex = 1;  // one second in the demo firmware's list
    }
    bool runUntil(const std::function<bool()>& done, int ticks = 600) {
        for (int t = 0; t < ticks && !done(); ++t) tick1();
        return done();
    }
};

TEST_F(QuickCalDemoTest, RunsThroughToItsResultsOnInventedValues) {
    EXPECT_EQ(f.TextQC1.text, "x1, x10, x100");
    qc.CommandQC1_Click();
    ASSERT_EQ(engine.QCstepNum, 1) << (dialogs.shown.empty() ? "" : dialogs.last().text);
    ASSERT_TRUE(runUntil([&] { return f.CommandQC1.caption == "OK - PROCEED TO STEP 3"; }));
    // The invented sensor: 2 mV in the blank, times each range's gain.
    EXPECT_EQ(qc.Blank[0], 2);
    EXPECT_EQ(qc.Blank[1], 20);
    EXPECT_EQ(qc.Blank[2], 200);
    qc.CommandQC1_Click();
    ASSERT_EQ(engine.QCstepNum, 2);
    f.TextQC1.text = "100";
    qc.TextQC1_Change();
    f.ComboQCunits.listIndex = 0;
    qc.ComboQCunits_Click();
    qc.CommandQC1_Click();
    ASSERT_EQ(engine.QCstepNum, 3);
    ASSERT_TRUE(runUntil([&] { return f.CommandQC1.caption == "FINALIZE CALCULATIONS"; }));
    qc.CommandQC1_Click();

    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().text, "This Calibration is Complete.\rThe Keldervox is programmed.");
    EXPECT_EQ(engine.QCsendNum, 0);
    EXPECT_TRUE(f.LabelQCResults.visible);
    // Not one box refused the demo, and nothing went to the port.
    for (const auto& box : dialogs.shown) {
        EXPECT_EQ(box.text.find("Gain Values appear"), std::string::npos);
        EXPECT_EQ(box.text.find("DEMO MODE"), std::string::npos) << box.text;
    }
    EXPECT_TRUE(port.written.empty());
}

}  // namespace
}  // namespace kv::test
