#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/AcceptedLines.h"
#include "calibration/QuickCalibration.h"
#include "groups/CoefficientCodec.h"
#include "groups/GroupCommands.h"
#include "groups/NumberText.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

// The results transfer against the virtual logger: the wizard is put at the end of step 4 with
// known blanks and a standard reading, and "FINALIZE CALCULATIONS" is pressed.
class QuickCalResultsTest : public ::testing::Test, public VirtualLoggerRig {
protected:
    Form& f = engine.form;
    QuickCalibration& qc = engine.quickCal;

    void SetUp() override {
        logger.memory().loadFactorySettings();
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(settle());
        f.tabControl.tab = 2;
        run(100);
        f.cmbQCch.listIndex = 2;  // group 3
        qc.cmbQCch_Click();
        ASSERT_TRUE(settle());
        // Gains 1, 10, 100, sent as the AUTO-GAIN tab is left.
        f.tabControl.tab = 3;
        run(100);
        engine.groups.btnOrbelinDefault_Click();
        f.tabControl.tab = 2;
        run(100);
        ASSERT_TRUE(settle());
        ASSERT_EQ(f.cmbGain.listCount(), 3);
        ASSERT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
    }

    // The standard read as `reading` mV on gain `standardGain` (its multiplier).
    void readyToFinalize(std::array<double, 4> blanks, const std::string& reading,
                         double standardGain, double standard, int unit) {
        qc.Blank = blanks;
        f.ComboQCunits.listIndex = unit;
        qc.StdValue = standard;
        engine.sensor.RangeGain = standardGain;
        engine.QCstepNum = 3;
        f.TextQC1.text = reading;
    }

    std::vector<std::string> scvLines() const { return AcceptedScvLines(logger); }

    static std::string line(int slot, double value, int order) {
        return "SCV 2" + std::string(1, HexDigit(slot)) + " " +
               *EncodeCoefficientDigits(value, order);
    }
    static std::string zeroLine(int slot) {
        return "SCV 2" + std::string(1, HexDigit(slot)) + " 0000000000";
    }

    // The expected 16 lines, offsets as sent (15 significant digits).
    static std::vector<std::string> expectedLines(const double slope[4], const double offset[4]) {
        std::vector<std::string> lines;
        for (int g = 0; g < 4; ++g) lines.push_back(line(4 * g, RoundSignificant15(offset[g]), 0));
        for (int g = 0; g < 4; ++g) {
            lines.push_back(line(4 * g + 1, slope[g], 1));
            lines.push_back(zeroLine(4 * g + 2));
            lines.push_back(zeroLine(4 * g + 3));
        }
        return lines;
    }

    void showGain(int entry) {
        f.cmbGain.listIndex = entry;
        engine.groups.cmbGain_Click();
        ASSERT_TRUE(settle());
    }
};

TEST_F(QuickCalResultsTest, SixteenLinesThenTheGroupIsReadBack) {
    // Standard 100 mg/L read as 2010 mV on gain 10; blanks 10, 100 and 1000 mV.
    readyToFinalize({10, 100, 1000, 0}, "2010", 10, 100, 3);
    qc.CommandQC1_Click();
    ASSERT_TRUE(settle());

    const double slope[4] = {10.0 / 1 * 100 / 2000, 10.0 / 10 * 100 / 1910, 10.0 / 100 * 100 / 1010,
                             0};
    const double offset[4] = {-slope[0] * 10, -slope[1] * 100, -slope[2] * 1000, 0};
    const auto lines = scvLines();
    EXPECT_EQ(lines, expectedLines(slope, offset));
    // The digits themselves, for the first gain: 0.5 per mV and -5.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "SCV 20 FFFB000000");
    EXPECT_EQ(lines[4], "SCV 21 0000800000");

    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().text, "This Calibration is Complete.\rThe Keldervox is programmed.");
    EXPECT_EQ(dialogs.last().title, "Quick Cal:");
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(engine.QCstepNum, 0);
    EXPECT_EQ(engine.QCsendNum, 0);
    EXPECT_EQ(f.FrameQCstep.caption, "Step 1 of 4");

    // The group as the logger now holds it, one gain range at a time.
    for (int g = 0; g < 3; ++g) {
        showGain(g);
        EXPECT_NEAR(BoxNumber(f.txtOrder1.text), slope[g], 1e-6) << g;
        EXPECT_NEAR(BoxNumber(f.txtOrder0.text), offset[g], 1e-6) << g;
        EXPECT_EQ(BoxNumber(f.txtOrder2.text), 0) << g;
        EXPECT_EQ(BoxNumber(f.txtOrder3.text), 0) << g;
    }
}

// The main tick runs while the completion box is open (a modal box's loop): the transfer is over
// by then, so nothing is resumed, the logger gets sixteen lines and the log shows sixteen sent.
TEST_F(QuickCalResultsTest, NothingIsSentWhileTheCompletionBoxIsOpen) {
    dialogs.whileOpen = [this](const FakeDialogs::Shown& shown) {
        if (shown.title == "Quick Cal:") run(2000);
    };
    readyToFinalize({10, 100, 1000, 0}, "2010", 10, 100, 3);
    qc.CommandQC1_Click();
    ASSERT_TRUE(settle());
    dialogs.whileOpen = nullptr;

    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "Quick Cal:");
    EXPECT_EQ(scvLines().size(), 16u);
    const auto& log = engine.commLog.entries();
    const auto sentScv = std::count_if(log.begin(), log.end(), [](const CommLog::Entry& e) {
        return e.kind == CommLog::Kind::Sent && e.bytes.starts_with("SCV ");
    });
    EXPECT_EQ(sentScv, 16);
}

// After the box, the wizard shows what each range was sent, as the logger holds it.
TEST_F(QuickCalResultsTest, TheWizardShowsWhatEachRangeWasSent) {
    readyToFinalize({10, 100, 1000, 0}, "2010", 10, 100, 3);
    EXPECT_FALSE(f.LabelQCResults.visible);
    qc.CommandQC1_Click();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(f.LabelQCResults.visible);
    EXPECT_TRUE(f.CommandQCReport.visible);
    EXPECT_EQ(f.LabelQCResults.caption,
              "Sent to the Keldervox for group # 3:\r"
              "Gain 1 (x1):  slope 0.5 mg/L/mV, offset -5 mg/L\r"
              "Gain 2 (x10):  slope 0.052356005 mg/L/mV, offset -5.235602081 mg/L\r"
              "Gain 3 (x100):  slope 0.009900987 mg/L/mV, offset -9.900990129 mg/L");
    // A new calibration hides the last one's results.
    qc.QCstep(1);
    EXPECT_FALSE(f.LabelQCResults.visible);
    EXPECT_FALSE(f.CommandQCReport.visible);
}

// The results and their report belong to the group calibrated: another group chosen, in the
// wizard's list or the group editor's, takes them off the wizard; its own group keeps them.
TEST_F(QuickCalResultsTest, AnotherGroupChosenTakesTheResultsAway) {
    readyToFinalize({10, 100, 1000, 0}, "2010", 10, 100, 3);
    qc.CommandQC1_Click();
    ASSERT_TRUE(settle());
    ASSERT_TRUE(f.LabelQCResults.visible);
    f.cmbQCch.listIndex = 2;  // group 3 again
    qc.cmbQCch_Click();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(f.LabelQCResults.visible);
    EXPECT_TRUE(f.CommandQCReport.visible);

    f.cmbQCch.listIndex = 1;  // group 2
    qc.cmbQCch_Click();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(f.LabelQCResults.visible);
    EXPECT_FALSE(f.CommandQCReport.visible);
}

// The status line counts the steps as the wizard's frame does.
TEST_F(QuickCalResultsTest, TheStatusLineShowsTheStepTheWizardShows) {
    for (int step : {1, 2}) {
        SCOPED_TRACE(step);
        qc.QCstep(step);
        run(100);
        const std::string shown = std::to_string(step + 1) + " of 4";
        ASSERT_EQ(f.FrameQCstep.caption, "Step " + shown);
        EXPECT_EQ(f.lblConnection.caption, "Calibrating (quick calibration, step " + shown + ")");
    }
}

TEST_F(QuickCalResultsTest, ARefusedValueIsSkippedAndNamed) {
    // RFUB with a blank of 3000 on gain 1: slope 32, offset -96000, beyond the offset's range.
    readyToFinalize({3000, 1800, 4360, 0}, "64000", 1, 0, 5);
    engine.QCstepNum = 2;
    qc.CommandQC1_Click();
    ASSERT_TRUE(settle());

    const auto lines = scvLines();
    ASSERT_EQ(lines.size(), 15u);
    EXPECT_EQ(lines[0], line(4, -3600, 0));
    EXPECT_EQ(lines[3], line(1, 32, 1));
    const auto texts = dialogs.texts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("32767.9999999"), std::string::npos);
    EXPECT_EQ(texts[1],
              "This Calibration is Complete.\rThe Keldervox is programmed.\rNot sent (outside the "
              "coefficient range): Gain 1 offset.");
}

TEST_F(QuickCalResultsTest, ALineThatFailsOnceIsSentAgainNotSkipped) {
    logger.addLineFault("SCV 21", sim::LineFault::Silent, 3);
    readyToFinalize({10, 100, 1000, 0}, "2010", 10, 100, 3);
    qc.CommandQC1_Click();
    ASSERT_TRUE(settle());
    run(1000);
    ASSERT_TRUE(settle());

    const auto lines = scvLines();
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[4], "SCV 21 0000800000");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), lines[4]), 1);
    const auto texts = dialogs.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "This Calibration is Complete.\rThe Keldervox is programmed.");
}

TEST_F(QuickCalResultsTest, ALoggerThatFallsSilentEndsWithAClearMessage) {
    logger.addLineFault("SCV 21", sim::LineFault::Silent, 1000);
    readyToFinalize({10, 100, 1000, 0}, "2010", 10, 100, 3);
    qc.CommandQC1_Click();
    for (int i = 0; i < 20 && engine.QCsendNum != 0; ++i) run(1000);

    EXPECT_EQ(engine.QCsendNum, 0);
    EXPECT_EQ(scvLines().size(), 4u);
    const auto texts = dialogs.texts();
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "Error Sending or Loading Data");
    EXPECT_EQ(texts.back().rfind("The Quick Calibration was not completed: 4 of 16", 0), 0u);
    EXPECT_EQ(std::count(texts.begin(), texts.end(),
                         "This Calibration is Complete.\rThe Keldervox "
                         "is programmed."),
              0);
    EXPECT_EQ(engine.QCstepNum, 0);
    // Given up, the calibration lets go of the line: the rest of the window works again.
    EXPECT_EQ(engine.xmt.LineOwner(), LineUser::None);
}

}  // namespace
}  // namespace kv::test
