#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "HistoryTestUtil.h"
#include "groups/GroupCommands.h"
#include "groups/NumberText.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

using Memory = std::array<std::string, 16>;

// The window's calibrations on the virtual logger, on virtual time: what the history records
// against what the logger's memory holds before and after.
class RecorderTest : public ::testing::Test, public VirtualLoggerRig {
protected:
    RecorderTest() : VirtualLoggerRig(LinearSensor()) {}

    void SetUp() override {
        logger.memory().loadFactorySettings();
        engine.history.store = &store;
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(settle());
        f.tabControl.tab = 2;
        run(200);
    }
    void choose(int n) {
        f.cmbCurveNum.listIndex = n - 1;
        engine.groups.cmbCurveNum_Click();
        ASSERT_TRUE(settle());
    }
    // As a settings save reads it: all four gain sets.
    void readWhole(int n) {
        engine.groups.StartGainSetWalk(n - 1);
        ASSERT_TRUE(settle());
    }
    Memory memory(int n) const {
        Memory m;
        for (int slot = 0; slot < 16; ++slot) {
            m[static_cast<size_t>(slot)] = logger.memory().hex(
                sim::LoggerMemory::coefficientAddress(n - 1, slot / 4, slot % 4), 5);
        }
        return m;
    }
    static Memory hexes(const history::Coefficients& set) {
        Memory m;
        for (size_t i = 0; i < set.size(); ++i) m[i] = set[i].hex;
        return m;
    }
    void measure(double solution) {
        logger.setSolution(solution);
        run(1000);
        f.Text10.text = std::to_string(static_cast<int>(solution));
        cal.butDatapoint_Click();
    }
    void assistedCalibration() {
        cal.Command1_Click();
        for (const double solution : {100.0, 400.0, 700.0, 1000.0}) measure(solution);
        cal.butCreateCurve_Click();
        chooseOrder1();
        cal.Command7_Click();
    }
    const history::Calibration& onlyCalibration() {
        EXPECT_EQ(store.entries.size(), 1u);
        return std::get<history::Calibration>(store.entries.begin()->second.detail);
    }
    // Runs until the engine has seen the logger accept `count` coefficient lines.
    void runUntilCoefficientsAccepted(int count) {
        int seen = 0;
        uint32_t accepted = engine.xmt.acceptedLines;
        for (int guard = 0; guard < 3000 && seen < count; ++guard) {
            run(10);
            if (engine.xmt.acceptedLines == accepted) continue;
            accepted = engine.xmt.acceptedLines;
            seen += engine.xmt.lastAccepted.starts_with("SCV") ? 1 : 0;
        }
        ASSERT_EQ(seen, count);
    }
    void chooseOrder1() {
        f.opt1stOrder.value = true;
        f.opt2ndOrder.value = false;
        f.opt3rdOrder.value = false;
        cal.opt1stOrder_Click();
    }

    MemoryStore store;
    Form& f = engine.form;
    AssistedCalibration& cal = engine.assisted;
};

TEST_F(RecorderTest, AnAssistedCalibrationRecordsTheLoggersMemoryBeforeAndAfter) {
    readWhole(2);
    choose(2);
    const Memory before = memory(2);
    assistedCalibration();
    ASSERT_TRUE(settle());
    const Memory after = memory(2);
    ASSERT_NE(before, after);

    const history::Entry& entry = store.entries.begin()->second;
    const history::Calibration& c = onlyCalibration();
    EXPECT_EQ(hexes(c.before), before);
    EXPECT_EQ(hexes(c.after), after);
    EXPECT_EQ(c.method, "assisted");
    EXPECT_EQ(c.group, 2);
    EXPECT_EQ(c.gain, 1);
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(c.linesAccepted, 4);
    EXPECT_EQ(c.order, 1);
    ASSERT_EQ(c.points.size(), 4u);
    EXPECT_EQ(c.points[0].reading, 390);  // mV
    EXPECT_EQ(c.points[0].value, 100);
    ASSERT_TRUE(c.r2.has_value());
    EXPECT_NEAR(*c.r2, 1, 1e-9);
    EXPECT_NEAR(c.after[1].value, 1 / 3.5, 1e-6);
    EXPECT_EQ(entry.serial, "2900000");  // the number after "S/N " in the identification
    EXPECT_FALSE(entry.serial.empty());
    EXPECT_EQ(entry.id.size(), 36u);
    EXPECT_EQ(entry.time.size(), 20u);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
}

// The window reads the gain range it shows; the others were never read and are not guessed.
TEST_F(RecorderTest, SlotsNeverReadAreRecordedAsUnknown) {
    choose(2);
    const Memory before = memory(2);
    assistedCalibration();
    ASSERT_TRUE(settle());
    const history::Calibration& c = onlyCalibration();
    for (size_t slot = 0; slot < 16; ++slot) {
        if (slot < 4) {
            EXPECT_EQ(c.before[slot].hex, before[slot]) << slot;
            EXPECT_EQ(c.after[slot].hex, memory(2)[slot]) << slot;
        } else {
            EXPECT_EQ(c.before[slot].hex, "") << slot;
            EXPECT_EQ(c.after[slot].hex, "") << slot;
        }
    }
}

TEST_F(RecorderTest, AChainCutShortIsRecordedIncompleteWithTheLinesTheLoggerTook) {
    readWhole(2);
    choose(2);
    const Memory before = memory(2);
    assistedCalibration();
    runUntilCoefficientsAccepted(3);
    port.unplug();
    run(3000);
    const history::Calibration& c = onlyCalibration();
    EXPECT_FALSE(c.complete);
    EXPECT_EQ(c.linesAccepted, 3);
    EXPECT_EQ(hexes(c.before), before);
    EXPECT_EQ(hexes(c.after), memory(2));
    // Orders 3, 2 and 1 went; order 0 is still the old one.
    EXPECT_NE(c.after[1].hex, before[1]);
    EXPECT_EQ(c.after[0].hex, before[0]);
}

TEST_F(RecorderTest, AStoreThatFailsIsReportedAndTheCalibrationGoesOn) {
    store.up = false;
    readWhole(2);
    choose(2);
    assistedCalibration();
    ASSERT_TRUE(settle());
    // The four orders reached the logger all the same.
    for (const TextBox* box : {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3}) {
        EXPECT_EQ(box->back, kInStep);
    }
    EXPECT_NEAR(BoxNumber(f.txtOrder1.text), 1 / 3.5, 1e-6);
    const auto told = std::find_if(dialogs.shown.begin(), dialogs.shown.end(),
                                   [](const auto& box) { return box.title == "History:"; });
    ASSERT_NE(told, dialogs.shown.end());
    EXPECT_NE(told->text.find("out of reach"), std::string::npos);
}

// A typed coefficient reaches the logger through the same chain.
TEST_F(RecorderTest, ATypedCoefficientIsAnEnteredCalibrationOfOneLine) {
    readWhole(3);
    choose(3);
    const Memory before = memory(3);
    f.txtOrder1.text = "0.5";
    engine.groups.txtOrder_Enter(1);
    ASSERT_TRUE(settle());
    const history::Calibration& c = onlyCalibration();
    EXPECT_EQ(c.method, "entered");
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(c.linesAccepted, 1);
    EXPECT_EQ(hexes(c.before), before);
    EXPECT_EQ(hexes(c.after), memory(3));
    EXPECT_NEAR(c.after[1].value, 0.5, 1e-6);
}

}  // namespace
}  // namespace kv::test
