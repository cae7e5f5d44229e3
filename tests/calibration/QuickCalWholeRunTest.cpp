#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "support/AcceptedLines.h"
#include "calibration/QuickCalibration.h"
#include "calibration/SensorStream.h"
#include "groups/CoefficientCodec.h"
#include "groups/GroupCommands.h"
#include "groups/NumberText.h"
#include "support/MemoryHistoryStore.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

// Whole wizard runs against the virtual logger's sensor model: reading (mV) = range gain x
// (offsetMv + solution), limited to 0..5000; the sensor's ranges are x1, x10, x100.
class QuickCalWholeRunTest : public ::testing::Test, public VirtualLoggerRig {
protected:
    Form& f = engine.form;
    QuickCalibration& qc = engine.quickCal;

    void SetUp() override {
        logger.config().readingPeriodMs = 100;
        logger.memory().loadFactorySettings();
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(settle());
        tab(2);
        f.cmbQCch.listIndex = 2;  // group 3
        qc.cmbQCch_Click();
        ASSERT_TRUE(settle());
        tab(3);
        engine.groups.btnOrbelinDefault_Click();  // gains 1, 10, 100
        tab(2);
        f.cmbWarmUp.listIndex = 0;  // "1 Second"
        ASSERT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
    }

    void tab(int n) {
        f.tabControl.tab = n;
        run(100);
        ASSERT_TRUE(settle());
    }

    bool runUntil(const std::function<bool()>& done, int ms = 30000) {
        for (int t = 0; t < ms && !done(); t += 100) run(100);
        return done();
    }

    // Steps 1 to 3 with the sensor in the blank; the standard value and unit entered.
    void gatherBlanks() {
        qc.CommandQC1_Click();
        ASSERT_EQ(engine.QCstepNum, 1);
        ASSERT_TRUE(runUntil([&] { return f.CommandQC1.caption == "OK - PROCEED TO STEP 3"; }));
        ASSERT_TRUE(settle());
        qc.CommandQC1_Click();
        ASSERT_EQ(engine.QCstepNum, 2);
    }

    void enterStandard(const std::string& value, int unit) {
        f.TextQC1.text = value;
        qc.TextQC1_Change();
        f.ComboQCunits.listIndex = unit;
        qc.ComboQCunits_Click();
        ASSERT_TRUE(settle());
    }

    void gatherStandard(double solution) {
        logger.setSolution(solution);
        qc.CommandQC1_Click();
        ASSERT_EQ(engine.QCstepNum, 3);
        ASSERT_TRUE(runUntil([&] { return f.CommandQC1.caption == "FINALIZE CALCULATIONS"; }));
        ASSERT_TRUE(settle());
    }

    std::vector<std::string> scvLines() const { return AcceptedScvLines(logger); }
};

TEST_F(QuickCalWholeRunTest, ThreeRangesBlankAndStandardGiveSixteenLines) {
    logger.config().offsetMv = 10;
    gatherBlanks();
    EXPECT_EQ(qc.Blank, (std::array<double, 4>{10, 100, 1000, 0}));
    enterStandard("100", 0);  // 100 ppm
    EXPECT_EQ(f.CommandQC1.caption, "PROCEED TO STEP 4");
    // 200 mV on gain 1 is too low; 2000 mV on gain 10 is kept.
    gatherStandard(190);
    EXPECT_EQ(f.TextQC1.text, "2000");
    EXPECT_EQ(engine.sensor.RangeGain, 10);
    EXPECT_EQ(f.LabelQCInst.caption, "Ready to Calculate and Transmit Results.");

    qc.CommandQC1_Click();
    ASSERT_TRUE(settle());
    // slope n = (10 / Gn) x 100 / (2000 - Bn), offset n = -slope n x Bn
    const auto lines = scvLines();
    ASSERT_EQ(lines.size(), 16u);
    const double slope[3] = {1000.0 / 1990, 100.0 / 1900, 0.01};
    const double blank[3] = {10, 100, 1000};
    for (int g = 0; g < 3; ++g) {
        EXPECT_EQ(lines[g],
                  "SCV 2" + std::string(1, HexDigit(4 * g)) + " " +
                      *EncodeCoefficientDigits(RoundSignificant15(-slope[g] * blank[g]), 0));
        EXPECT_EQ(lines[4 + 3 * g], "SCV 2" + std::string(1, HexDigit(4 * g + 1)) + " " +
                                        *EncodeCoefficientDigits(slope[g], 1));
    }
    EXPECT_EQ(lines[3], "SCV 2C 0000000000");
    EXPECT_EQ(lines[13], "SCV 2D 0000000000");
    EXPECT_EQ(lines[2], "SCV 28 FFF6000000");
    EXPECT_EQ(lines[10], "SCV 29 0000028F5C");  // 0.01
    EXPECT_EQ(dialogs.last().text, "This Calibration is Complete.\rThe Keldervox is programmed.");

    // Read back: the group editor shows gain 1's equation as the logger holds it.
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_NEAR(BoxNumber(f.txtOrder1.text), slope[0], 1e-6);
    EXPECT_NEAR(BoxNumber(f.txtOrder0.text), -slope[0] * 10, 1e-6);
    EXPECT_EQ(f.txtEngUnits.text, "ppm  ");
}

// The "mA" view changes what the reading field shows, never what the wizard counts: the same
// blank and standard give the same sixteen lines, and the group reads back the same equation.
TEST_F(QuickCalWholeRunTest, TheMilliampViewCalibratesAsTheMillivoltView) {
    logger.config().offsetMv = 10;
    std::vector<std::vector<std::string>> runs;
    std::vector<double> slopeMv;
    std::vector<double> offset;
    for (const bool milliamp : {false, true}) {
        f.optmA.value = milliamp;
        f.optmV.value = !milliamp;
        if (milliamp) {
            engine.groups.optmA_Click();
        } else {
            engine.groups.optmV_Click();
        }
        const size_t before = scvLines().size();
        logger.setSolution(0);
        gatherBlanks();
        EXPECT_EQ(qc.Blank, (std::array<double, 4>{10, 100, 1000, 0})) << milliamp;
        EXPECT_EQ(f.txtSensorReading.text, ReadingText(engine.sensor.ReadingMv, milliamp));
        enterStandard("100", 0);
        gatherStandard(190);
        EXPECT_EQ(f.TextQC1.text, "2000") << milliamp;
        EXPECT_EQ(engine.sensor.RangeGain, 10) << milliamp;
        qc.CommandQC1_Click();
        ASSERT_TRUE(settle());
        std::vector<std::string> lines = scvLines();
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(before));
        runs.push_back(lines);
        // Read back into the group editor, in the view's unit: mA coefficients are mV x 200^k.
        slopeMv.push_back(BoxNumber(f.txtOrder1.text) / (milliamp ? 200 : 1));
        offset.push_back(BoxNumber(f.txtOrder0.text));
    }
    ASSERT_EQ(runs[0].size(), 16u);
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_NEAR(slopeMv[0], 1000.0 / 1990, 1e-6);
    // The boxes round differently in the two views (8 decimals, or the mA value in full).
    EXPECT_NEAR(slopeMv[1], slopeMv[0], 1e-8);
    EXPECT_NEAR(offset[1], offset[0], 1e-8);
}

// The results overwrite all four gain ranges, of which the window had read one: the history
// reads the group first and records the logger's whole memory before and after.
TEST_F(QuickCalWholeRunTest, TheHistoryRecordsTheWholeGroupBeforeAndAfter) {
    const auto groupMemory = [&] {
        std::array<std::string, 16> m;
        for (int slot = 0; slot < 16; ++slot) {
            m[static_cast<size_t>(slot)] = logger.memory().hex(
                sim::LoggerMemory::coefficientAddress(2, slot / 4, slot % 4), 5);
        }
        return m;
    };
    const auto hexes = [](const history::Coefficients& set) {
        std::array<std::string, 16> m;
        for (size_t i = 0; i < set.size(); ++i) m[i] = set[i].hex;
        return m;
    };
    MemoryHistoryStore store;
    engine.history.store = &store;
    logger.config().offsetMv = 10;
    const auto before = groupMemory();
    gatherBlanks();
    enterStandard("100", 0);
    gatherStandard(190);
    qc.CommandQC1_Click();
    ASSERT_TRUE(settle());
    ASSERT_EQ(scvLines().size(), 16u);
    EXPECT_EQ(dialogs.last().text, "This Calibration is Complete.\rThe Keldervox is programmed.");
    ASSERT_EQ(store.entries.size(), 1u);
    const auto& c = std::get<history::Calibration>(store.entries[0].detail);
    EXPECT_EQ(c.method, "quick");
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(c.linesAccepted, 16);
    EXPECT_EQ(hexes(c.before), before);
    EXPECT_EQ(hexes(c.after), groupMemory());
    EXPECT_NE(before, groupMemory());
    engine.history.store = nullptr;
}

// The sixteen result lines hold the line: a setting changed meanwhile is refused with a word,
// the logger takes nothing else between the first result line and the last, and closing now
// would be asked about.
TEST_F(QuickCalWholeRunTest, NothingElseIsSentBetweenTheResultLines) {
    logger.config().offsetMv = 10;
    gatherBlanks();
    enterStandard("100", 0);
    gatherStandard(190);
    const size_t before = logger.acceptedLines().size();
    qc.CommandQC1_Click();
    for (int guard = 0; guard < 3000 && scvLines().size() < 3; ++guard) run(10);
    ASSERT_EQ(scvLines().size(), 3u);
    ASSERT_EQ(engine.xmt.LineOwner(), LineUser::QuickCalibration);
    const auto halfDone = engine.HalfDone();
    ASSERT_TRUE(halfDone.has_value());
    EXPECT_NE(halfDone->find("of 16 coefficient lines for group 3"), std::string::npos)
        << *halfDone;

    dialogs.shown.clear();
    f.cmbVoltage.listIndex = 1;
    engine.setup.cmbVoltage_Click();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.shown.front().text,
              "Please wait until the quick calibration has been sent to the Keldervox.");

    ASSERT_TRUE(settle());
    EXPECT_EQ(scvLines().size(), 16u);
    EXPECT_EQ(dialogs.last().text, "This Calibration is Complete.\rThe Keldervox is programmed.");
    EXPECT_EQ(engine.xmt.LineOwner(), LineUser::None);
    std::vector<std::string> sent(logger.acceptedLines().begin() +
                                      static_cast<std::ptrdiff_t>(before),
                                  logger.acceptedLines().end());
    const auto first = std::find_if(sent.begin(), sent.end(),
                                    [](const std::string& l) { return l.starts_with("SCV "); });
    const auto last = std::find_if(sent.rbegin(), sent.rend(), [](const std::string& l) {
                          return l.starts_with("SCV ");
                      }).base();
    EXPECT_TRUE(std::all_of(first, last, [](const std::string& l) { return l.starts_with("SCV "); }));
    EXPECT_TRUE(std::none_of(sent.begin(), sent.end(),
                             [](const std::string& l) { return l.starts_with("SOV "); }));
}

TEST_F(QuickCalWholeRunTest, RfubSkipsTheStandardGathering) {
    logger.config().offsetMv = 10;
    gatherBlanks();
    enterStandard("", 5);
    EXPECT_EQ(f.TextQC1.text, "64000");
    EXPECT_EQ(f.CommandQC1.caption, "FINALIZE CALCULATIONS");
    qc.CommandQC1_Click();
    ASSERT_TRUE(settle());
    // Gain 1: 1 x 64000 / (5000 - 10).
    const auto lines = scvLines();
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[4], "SCV 21 " + *EncodeCoefficientDigits(64000.0 / 4990, 1));
    EXPECT_EQ(dialogs.last().title, "Quick Cal:");
}

// A sensor that gives the same reading on every range, whatever the solution: nothing is sent
// and the user is told why.
TEST_F(QuickCalWholeRunTest, AFlatSensorIsRefusedWithAClearMessage) {
    for (const double offsetMv : {0.0, 6000.0}) {
        dialogs.shown.clear();
        logger.config().offsetMv = offsetMv;
        logger.config().mvPerUnit = 0;
        gatherBlanks();
        enterStandard("100", 1);
        gatherStandard(50);
        qc.CommandQC1_Click();
        ASSERT_TRUE(settle());
        EXPECT_TRUE(scvLines().empty()) << offsetMv;
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.last().text,
                  "Standard values must be greater than Blank values.  Please start over.");
        EXPECT_EQ(engine.QCstepNum, 0);
    }
}

// RFUB on a sensor stuck at full scale: refused, nothing sent.
TEST_F(QuickCalWholeRunTest, RfubWithABlankAtFullScaleIsRefused) {
    logger.config().offsetMv = 6000;
    gatherBlanks();
    EXPECT_EQ(qc.Blank[0], 5000);
    enterStandard("", 5);
    qc.CommandQC1_Click();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(scvLines().empty());
    EXPECT_EQ(dialogs.last().title, "Calculation Error");
    EXPECT_EQ(engine.QCstepNum, 0);
}

}  // namespace
}  // namespace kv::test
