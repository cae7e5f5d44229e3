#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "HistoryTestUtil.h"
#include "groups/GroupCommands.h"
#include "groups/NumberText.h"
#include "support/AcceptedLines.h"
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
    EXPECT_EQ(entry.time.size(), 24u);  // with milliseconds
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
}

// The window reads the gain range it shows. Before the first coefficient line, the history
// reads the other three ranges of the group (two blocks each, each read twice), so that the
// calibration is recorded with the logger's whole memory; a second calibration of the group
// reads nothing more.
TEST_F(RecorderTest, AWindowCalibrationIsRecordedWithTheWholeGroupBeforeAndAfter) {
    choose(2);
    const Memory before = memory(2);
    const size_t linesBefore = logger.acceptedLines().size();
    assistedCalibration();
    ASSERT_TRUE(settle());
    const Memory after = memory(2);
    ASSERT_NE(before, after);
    const history::Calibration& c = onlyCalibration();
    EXPECT_EQ(hexes(c.before), before);
    EXPECT_EQ(hexes(c.after), after);
    EXPECT_EQ(c.method, "assisted");
    EXPECT_EQ(c.points.size(), 4u);

    // The reads of gain ranges 2 to 4 went before the first coefficient line.
    std::vector<std::string> sent(logger.acceptedLines().begin() +
                                      static_cast<std::ptrdiff_t>(linesBefore),
                                  logger.acceptedLines().end());
    const auto firstScv = std::find_if(sent.begin(), sent.end(),
                                       [](const std::string& l) { return l.starts_with("SCV "); });
    ASSERT_NE(firstScv, sent.end());
    // Each block is read until two reads in a row agree (the first may meet the tail of the
    // sensor readings just stopped).
    std::vector<std::string> blocks;
    std::vector<int> readsOf;
    for (auto line = sent.begin(); line != firstScv; ++line) {
        if (!line->starts_with("GED ")) continue;
        if (blocks.empty() || blocks.back() != *line) {
            blocks.push_back(*line);
            readsOf.push_back(0);
        }
        ++readsOf.back();
    }
    // Group 2's coefficients start at F1C0; a range is 32 bytes, order 2 is 16 bytes in.
    EXPECT_EQ(blocks, (std::vector<std::string>{"GED XA6F1E0", "GED XA6F1F0", "GED XA6F200",
                                                "GED XA6F210", "GED XA6F220", "GED XA6F230"}));
    for (const int n : readsOf) EXPECT_GE(n, 2);
    EXPECT_TRUE(std::none_of(firstScv, sent.end(),
                             [](const std::string& l) { return l.starts_with("GED "); }));

    const size_t linesAfterFirst = logger.acceptedLines().size();
    f.txtOrder0.text = "0.25";
    engine.groups.txtOrder_Enter(0);
    ASSERT_TRUE(settle());
    ASSERT_EQ(store.entries.size(), 2u);
    EXPECT_TRUE(std::none_of(logger.acceptedLines().begin() +
                                 static_cast<std::ptrdiff_t>(linesAfterFirst),
                             logger.acceptedLines().end(),
                             [](const std::string& l) { return l.starts_with("GED "); }));
    for (const auto& [id, entry] : store.entries) {
        const auto& typed = std::get<history::Calibration>(entry.detail);
        if (typed.method != "entered") continue;
        EXPECT_EQ(hexes(typed.before), after);
        EXPECT_EQ(hexes(typed.after), memory(2));
    }
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
}

// What was read of a logger is forgotten when it goes away: while it was off, another program
// (or another of this program's windows) may have changed its equations.
TEST_F(RecorderTest, ALoggerSwitchedOffAndOnIsReadAgain) {
    readWhole(2);
    choose(2);
    logger.powerOff(nowMs);
    run(1000);
    // Changed elsewhere: gain range 3's order 1 is now 2.0.
    const uint32_t slot = sim::LoggerMemory::coefficientAddress(1, 2, 1);
    for (uint32_t i = 0; i < 5; ++i) logger.memory().set(slot + i, i == 1 ? 2 : 0);
    logger.powerOn(nowMs);
    ASSERT_TRUE(settle());
    dialogs.shown.clear();
    choose(2);
    const Memory before = memory(2);
    f.txtOrder1.text = "0.5";
    engine.groups.txtOrder_Enter(1);
    ASSERT_TRUE(settle());
    const history::Calibration& c = onlyCalibration();
    EXPECT_EQ(hexes(c.before), before);
    EXPECT_EQ(hexes(c.after), memory(2));
}

// The reads go first; the logger gone during them leaves nothing written and nothing recorded,
// and the boxes do not claim the logger took the equation.
TEST_F(RecorderTest, ALoggerLostWhileTheGroupIsReadGetsNoEquationAndNoEntry) {
    choose(2);
    const Memory before = memory(2);
    assistedCalibration();
    for (int guard = 0; guard < 100 && !engine.survey.Running(); ++guard) run(10);
    ASSERT_TRUE(engine.survey.Running());
    run(1000);
    ASSERT_TRUE(engine.survey.Running());
    port.unplug();
    run(3000);
    EXPECT_FALSE(engine.survey.Running());
    EXPECT_FALSE(engine.groups.EquationRunning());
    EXPECT_EQ(engine.xmt.LineOwner(), LineUser::None);
    EXPECT_TRUE(store.entries.empty());
    EXPECT_EQ(memory(2), before);
    EXPECT_TRUE(AcceptedScvLines(logger).empty());
    for (const TextBox* box : {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3}) {
        EXPECT_NE(box->back, kInStep);
    }
    ASSERT_FALSE(dialogs.shown.empty());
}

// A block that never reads the same twice is left unknown in the record; the calibration goes
// on and the rest of the group is recorded.
TEST_F(RecorderTest, AReadThatNeverAgreesLeavesItsCoefficientsUnknown) {
    choose(2);
    const Memory before = memory(2);
    logger.addLineFault("GED XA6F200", sim::LineFault::ShortReply, 50);
    f.txtOrder1.text = "0.5";
    engine.groups.txtOrder_Enter(1);
    ASSERT_TRUE(settle());
    const history::Calibration& c = onlyCalibration();
    EXPECT_TRUE(c.complete);
    for (size_t slot = 0; slot < 16; ++slot) {
        // Gain range 3's orders 0 and 1 (slots 8 and 9) are in the block at F200.
        const bool unread = slot == 8 || slot == 9;
        EXPECT_EQ(c.before[slot].hex, unread ? "" : before[slot]) << slot;
        EXPECT_EQ(c.after[slot].hex, unread ? "" : memory(2)[slot]) << slot;
    }
}

TEST_F(RecorderTest, AChainCutShortIsRecordedIncompleteWithTheLinesTheLoggerTook) {
    readWhole(2);
    choose(2);
    const Memory before = memory(2);
    assistedCalibration();
    ASSERT_TRUE(runUntilCoefficientsAccepted(3));
    port.unplug();
    run(3000);
    const history::Calibration& c = onlyCalibration();
    EXPECT_FALSE(c.complete);
    EXPECT_EQ(c.linesAccepted, 3);
    // Filed under the logger it was made on, though the unplugging cleared its identification.
    EXPECT_EQ(store.entries.begin()->second.serial, "2900000");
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
