#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "calibration/SensorStream.h"
#include "sim/LoggerMemory.h"
#include "support/EngineFixture.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

std::string caseName(const char* what) {
    std::string name;
    for (const char ch : std::string(what)) {
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    }
    return name;
}

// --- The CAL line ---

struct CalCase {
    const char* what;
    int bursts;
    int readings;
    int gain;
    bool reversed;
    const char* line;
};

class CalLineCases : public ::testing::TestWithParam<CalCase> {};

TEST_P(CalLineCases, BuildsTheDigits) {
    const CalCase& c = GetParam();
    EXPECT_EQ(CalLine(c.bursts, c.readings, c.gain, c.reversed), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalLineCases,
    ::testing::Values(CalCase{"most sampling gain 1 reversed", 8, 16, 1, true, "CAL 7F8"},
                      CalCase{"one burst of four gain 3", 1, 4, 3, false, "CAL 032"},
                      CalCase{"gain 2 reversed", 2, 2, 2, true, "CAL 119"},
                      CalCase{"gain 4 reversed", 4, 8, 4, true, "CAL 37B"},
                      CalCase{"gain 4 normal", 1, 1, 4, false, "CAL 003"},
                      CalCase{"gain 5 has no gain digit", 1, 4, 5, false, "CAL 03"},
                      CalCase{"gain 5 reversed has none either", 8, 16, 5, true, "CAL 7F"},
                      CalCase{"no gain chosen", 1, 1, 0, false, "CAL 00"},
                      CalCase{"empty sampling lists", 0, 0, 1, false, "CAL 000"}),
    [](const auto& info) { return caseName(info.param.what); });

// --- Reading lines ---

TEST(SensorReadingText, MillivoltsAndMilliamps) {
    EXPECT_EQ(ReadingText(12, false), "0012");
    EXPECT_EQ(ReadingText(0, false), "0000");
    EXPECT_EQ(ReadingText(5000, false), "5000");
    EXPECT_EQ(ReadingText(123, true), "00.615");
    EXPECT_EQ(ReadingText(800, true), "04.000");
    EXPECT_EQ(ReadingText(1, true), "00.005");
    EXPECT_EQ(ReadingText(5000, true), "25.000");
}

TEST(SensorParseReading, OnlyFourDigitsAndTheCr) {
    EXPECT_EQ(ParseReading("0123\r"), 123);
    EXPECT_EQ(ParseReading("9999\r"), 9999);
    for (const char* notReading : {"0123", "123\r", "01234\r", "\n012\r", "12a4\r", " 123\r",
                                   "-123\r", "0123\n", "CAL 0\r", ""}) {
        EXPECT_FALSE(ParseReading(notReading).has_value()) << notReading;
    }
}

// --- The reading handler, event by event ---

// A window on a fake port with a logger that answers as the virtual logger does (its streams
// are the test's to play): identified, with group 1 as the test programs it.
class SensorWindow : public FakePortWindow {
public:
    SensorWindow() {
        logger.afterLine = [this](const std::string& line) {
            return line.empty() ? std::string() : replies(line);
        };
    }
    // Group 1 in the logger: its gains, whether its outputs are reversed, and its sampling
    // (bursts - 1 and readings - 1 as nibbles).
    void group1Holds(std::vector<uint8_t> gains, bool reversed = false, uint8_t sampling = 0x7F) {
        sim::LoggerMemory& m = replies.logger.memory();
        const uint32_t base = sim::LoggerMemory::infoBase(0);
        m.set(base + sim::LoggerMemory::kInfoGainConfig,
              static_cast<uint8_t>(gains.size() << 4 | (reversed ? 8 : 0)));
        gains.resize(4, 0);
        for (uint32_t i = 0; i < 4; ++i) m.set(base + sim::LoggerMemory::kInfoGains + i, gains[i]);
        m.set(base + sim::LoggerMemory::kInfoSampling, sampling);
    }
    // The window starts, finds the logger and the user chooses group 1.
    void groupChosen() {
        startedWithLogger("3.16");
        engine.form.cmbCurveNum.listIndex = 0;
        engine.groups.cmbCurveNum_Click();
        settle();
    }
    // "Keldervox Sensor" chosen: the CAL line goes out and is accepted.
    void readingsOn() {
        engine.sensor.OptAutoGather_Click();
        settle();
    }
    // The quick calibration started on group 1: it gathers the blanks, readings on.
    void gatheringBlanks() {
        groupChosen();
        engine.quickCal.CommandQC1_Click();
        settle();
    }
    void receive(const std::string& text) {
        port.feed(text);
        port.raise(SerialPort::Event::Receive);
    }
    // The CAL lines the logger received.
    std::vector<std::string> calLines() const {
        std::vector<std::string> cal;
        for (const auto& line : logger.lines) {
            if (line.starts_with("CAL")) cal.push_back(line);
        }
        return cal;
    }

    ScriptedLogger logger{port};
};

struct StreamCase {
    const char* what;
    std::vector<std::string> events;
    bool milliamp;
    std::string shown;  // the field afterwards (it starts at "0000")
    int quickCalRuns;   // new readings handed to the quick calibration
};

class SensorStreamEvents : public ::testing::TestWithParam<StreamCase>, protected SensorWindow {};

TEST_P(SensorStreamEvents, ShowsTheLastReadingOfEachEvent) {
    const StreamCase& c = GetParam();
    gatheringBlanks();
    ASSERT_EQ(engine.form.FrameQCstep.caption, "Step 2 of 4");
    engine.form.optmV.value = !c.milliamp;
    engine.form.optmA.value = c.milliamp;
    if (c.milliamp) {
        engine.groups.optmA_Click();
    } else {
        engine.groups.optmV_Click();
    }
    engine.form.txtSensorReading.text = "0000";
    int runs = 0;
    std::vector<std::string> seen;
    engine.sensor.onQuickCalReading = [&] {
        ++runs;
        seen.push_back(engine.form.txtSensorReading.text);
    };
    for (const auto& event : c.events) receive(event);
    EXPECT_EQ(engine.form.txtSensorReading.text, c.shown);
    EXPECT_EQ(runs, c.quickCalRuns);
    // The quick calibration reads the field as it stands after the reading.
    if (!seen.empty()) {
        EXPECT_EQ(seen.back(), c.shown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SensorStreamEvents,
    ::testing::Values(
        StreamCase{"one reading", {"0123\r"}, false, "0123", 1},
        StreamCase{"one reading in mA", {"0123\r"}, true, "00.615", 1},
        StreamCase{"800 in mA", {"0800\r"}, true, "04.000", 1},
        StreamCase{"split over two events", {"01", "23\r"}, false, "0123", 1},
        StreamCase{"split over three events", {"0", "12", "3\r"}, false, "0123", 1},
        StreamCase{"part of the next reading", {"0123\r", "04"}, false, "0123", 1},
        StreamCase{"part of the next, then the rest", {"0123\r04", "56\r"}, false, "0456", 2},
        StreamCase{"full scale", {"5000\r"}, false, "5000", 1},
        StreamCase{"above full scale keeps the field", {"0042\r", "5001\r"}, false, "0042", 2},
        StreamCase{"9999 keeps the field", {"9999\r"}, false, "0000", 1},
        StreamCase{"two readings in one event", {"0111\r0222\r"}, false, "0222", 1},
        StreamCase{"a reading then noise in one event", {"0111\rxx\r"}, false, "0000", 0},
        StreamCase{"echo of the CAL line", {"CAL 032\r*\n"}, false, "0000", 0},
        StreamCase{"the LF after the acceptance mark", {"\n0123\r"}, false, "0000", 0},
        StreamCase{"the LF, then readings", {"\n0123\r0321\r"}, false, "0321", 1},
        StreamCase{"noise of reading length", {"0100\r", "ab12\r"}, false, "0100", 1},
        StreamCase{"minus sign", {"-123\r"}, false, "0000", 0},
        StreamCase{"CR alone", {"\r", "\r\r"}, false, "0000", 0},
        StreamCase{
            "an event without a line re-runs nothing", {"0777\r", "", ""}, false, "0777", 1}),
    [](const auto& info) { return caseName(info.param.what); });

class SensorStreamTest : public ::testing::Test, protected SensorWindow {};

// The wizard's readings reach it only while it gathers: the blanks (step 1) and the standard
// (step 3). Readings arriving before it starts or while the standard is entered are not handed
// over.
TEST(SensorQuickCalibrationTest, QuickCalibrationOnlyWhileGathering) {
    VirtualLoggerRig rig;
    rig.logger.memory().loadFactorySettings();
    rig.logger.config().readingPeriodMs = 100;
    ASSERT_TRUE(rig.connect());
    Engine& e = rig.engine;
    Form& f = e.form;
    int runs = 0;
    const auto wizard = e.sensor.onQuickCalReading;
    e.sensor.onQuickCalReading = [&] {
        ++runs;
        wizard();
    };
    f.tabControl.tab = 2;
    rig.run(100);
    f.cmbQCch.listIndex = 0;
    e.quickCal.cmbQCch_Click();
    ASSERT_TRUE(rig.settle());
    f.cmbWarmUp.listIndex = 0;  // "1 Second"
    // Step 0: the readings on, nothing gathered.
    ASSERT_TRUE(rig.startReadings());
    rig.run(1000);
    EXPECT_EQ(f.txtSensorReading.text, "0002");  // the sensor's offset on gain 1
    EXPECT_EQ(runs, 0);
    // Step 1: the blanks (the wizard takes no step while the readings run).
    e.sensor.optManualGather_Click();
    e.quickCal.CommandQC1_Click();
    for (int t = 0; t < 300 && f.CommandQC1.caption != "OK - PROCEED TO STEP 3"; ++t) rig.run(100);
    ASSERT_TRUE(rig.settle());
    EXPECT_GT(runs, 0);
    // Step 2: the standard entered, with the readings on again.
    e.quickCal.CommandQC1_Click();
    ASSERT_EQ(f.FrameQCstep.caption, "Step 3 of 4");
    const int atStep2 = runs;
    ASSERT_TRUE(rig.startReadings());
    rig.run(1000);
    EXPECT_EQ(runs, atStep2);
    e.sensor.optManualGather_Click();
    // Step 3: the standard gathered.
    f.TextQC1.text = "100";
    e.quickCal.TextQC1_Change();
    f.ComboQCunits.listIndex = 0;
    e.quickCal.ComboQCunits_Click();
    ASSERT_TRUE(rig.settle());
    e.quickCal.CommandQC1_Click();
    ASSERT_EQ(f.FrameQCstep.caption, "Step 4 of 4");
    rig.run(1000);
    EXPECT_GT(runs, atStep2);
}

TEST_F(SensorStreamTest, LateReadingsAfterCtrlCAreIgnored) {
    groupChosen();
    readingsOn();
    receive("0100\r");
    engine.sensor.optManualGather_Click();  // Ctrl-C: the stream stops
    receive("0200\r03");
    receive("00\r");
    EXPECT_EQ(engine.form.txtSensorReading.text, "0100");

    // A late line does not turn up as the first reading of the next stream either.
    readingsOn();
    receive("04");
    EXPECT_EQ(engine.form.txtSensorReading.text, "0100");
}

// The loader's binary mode, entered while the readings were on.
TEST_F(SensorStreamTest, BinaryModeReadsNoReadings) {
    groupChosen();
    readingsOn();
    engine.xmt.EnterBinaryMode();
    receive("0123\r");
    EXPECT_EQ(engine.form.txtSensorReading.text, "0000");
}

TEST_F(SensorStreamTest, ReadingsOnQueuesCalForTheGroupsGain) {
    group1Holds({1, 10, 100, 200}, true);
    groupChosen();
    engine.form.cmbGain.listIndex = 1;  // x10
    engine.groups.cmbGain_Click();
    settle();
    readingsOn();
    EXPECT_EQ(calLines(), std::vector<std::string>{"CAL 7F9"});
    EXPECT_EQ(engine.sensor.RangeGain, 10);
    tick1();
    EXPECT_EQ(engine.form.lblConnection.caption, "Calibrating (sensor readings on)");
}

// The wizard's gathering asks for its own range first, whatever the gain list shows, and after
// the last range for none: the logger stays on its present range. Group 3 has four ranges, x1
// to x200, its outputs reversed.
TEST(SensorQuickCalibrationTest, QuickCalibrationGainComesFirst) {
    VirtualLoggerRig rig;
    sim::LoggerMemory& m = rig.logger.memory();
    m.loadFactorySettings();
    const uint32_t base = sim::LoggerMemory::infoBase(2);
    m.set(base + sim::LoggerMemory::kInfoGainConfig, 0x48);
    const uint8_t gains[] = {1, 10, 100, 200};
    for (uint32_t i = 0; i < 4; ++i) m.set(base + sim::LoggerMemory::kInfoGains + i, gains[i]);
    rig.logger.config().readingPeriodMs = 100;
    ASSERT_TRUE(rig.connect());
    Engine& e = rig.engine;
    Form& f = e.form;
    f.tabControl.tab = 2;
    rig.run(100);
    f.cmbQCch.listIndex = 2;  // group 3
    e.quickCal.cmbQCch_Click();
    ASSERT_TRUE(rig.settle());
    f.cmbGain.listIndex = 1;  // the list shows x10
    e.groups.cmbGain_Click();
    ASSERT_TRUE(rig.settle());
    f.cmbWarmUp.listIndex = 0;
    const size_t before = rig.logger.receivedLines().size();

    e.quickCal.CommandQC1_Click();
    for (int t = 0; t < 300 && f.CommandQC1.caption != "OK - PROCEED TO STEP 3"; ++t) rig.run(100);
    ASSERT_TRUE(rig.settle());

    std::vector<std::string> cal;
    for (size_t i = before; i < rig.logger.receivedLines().size(); ++i) {
        const std::string& line = rig.logger.receivedLines()[i];
        if (line.starts_with("CAL")) cal.push_back(line);
    }
    EXPECT_EQ(cal,
              (std::vector<std::string>{"CAL 7F8", "CAL 7F9", "CAL 7FA", "CAL 7FB", "CAL 7F"}));
    EXPECT_EQ(e.sensor.RangeGain, 200);  // the last range's, kept
}

// "Keldervox Sensor" chosen while another line is on its way: the line goes on, the user is told
// to try again, and the stream counts as asked for.
TEST_F(SensorStreamTest, BusyTransmitterLeavesTheStreamMarkedRequested) {
    groupChosen();
    engine.form.cmbBLTime.listIndex = 0;
    engine.setup.cmbBLTime_Click();
    engine.sensor.SensorReadingsOn();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"BUSY... Please try again in a moment."});
    settle();
    EXPECT_EQ(logger.lines.back(), "BLT 010");
    EXPECT_TRUE(calLines().empty());
    tick1();
    EXPECT_EQ(engine.form.lblConnection.caption, "Calibrating (sensor readings on)");
}

TEST_F(SensorStreamTest, SourceOptionsStartAndStopTheStream) {
    groupChosen();
    Form& f = engine.form;
    // The start-up looks: a read-only display.
    EXPECT_TRUE(f.OptAutoGather.value);
    EXPECT_TRUE(f.txtSensorReading.locked);
    EXPECT_FALSE(f.txtSensorReading.border);

    port.written.clear();
    engine.sensor.optManualGather_Click();
    EXPECT_TRUE(f.optManualGather.value);
    EXPECT_FALSE(f.OptAutoGather.value);
    EXPECT_FALSE(f.txtSensorReading.locked);
    EXPECT_TRUE(f.txtSensorReading.border);
    EXPECT_EQ(f.txtSensorReading.back, kWhite);
    EXPECT_TRUE(port.written.empty());  // no stream to stop

    engine.sensor.OptAutoGather_Click();
    EXPECT_TRUE(f.OptAutoGather.value);
    EXPECT_FALSE(f.optManualGather.value);
    EXPECT_TRUE(f.txtSensorReading.locked);
    EXPECT_FALSE(f.txtSensorReading.border);
    EXPECT_EQ(f.txtSensorReading.back, kButtonFace);
    settle();
    EXPECT_EQ(calLines(), std::vector<std::string>{"CAL 7F0"});

    // Choosing it again while the stream runs queues nothing more.
    engine.sensor.OptAutoGather_Click();
    settle();
    EXPECT_EQ(calLines().size(), 1u);

    port.written.clear();
    engine.sensor.optManualGather_Click();
    EXPECT_EQ(port.written, "\x03\r");
    tick1();
    EXPECT_NE(engine.form.lblConnection.caption, "Calibrating (sensor readings on)");
}

TEST_F(SensorStreamTest, DemoModeRefusesTheSensor) {
    startUpInDemoMode();
    engine.sensor.OptAutoGather_Click();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Not Available in DEMO MODE"});
    EXPECT_EQ(dialogs.last().title, "");
    EXPECT_TRUE(engine.form.optManualGather.value);
    EXPECT_FALSE(engine.form.OptAutoGather.value);
    EXPECT_FALSE(engine.form.txtSensorReading.locked);
    EXPECT_TRUE(port.written.empty());
}

// "Collect Data" opens the data point creator with the readings on; leaving the tab stops them,
// coming back starts them again. With the creator closed the tab alone starts nothing.
TEST_F(SensorStreamTest, CalibrationTabStartsAndStopsTheStream) {
    groupChosen();
    Form& f = engine.form;
    f.tabControl.tab = 2;
    tick1();
    engine.assisted.Command1_Click();
    settle();
    ASSERT_TRUE(f.frmDataPointCreator.visible);
    ASSERT_EQ(calLines().size(), 1u);

    port.written.clear();
    f.tabControl.tab = 0;
    tick1();
    EXPECT_EQ(port.written, "\x03\r");

    f.tabControl.tab = 2;
    tick1();
    settle();
    EXPECT_EQ(calLines(), (std::vector<std::string>{"CAL 7F0", "CAL 7F0"}));
    EXPECT_EQ(f.lblConnection.caption, "Calibrating (sensor readings on)");

    // The creator closed (it stops the readings); away and back, nothing starts.
    engine.assisted.butCancelCal_Click();
    f.tabControl.tab = 0;
    tick1();
    f.tabControl.tab = 2;
    tick1();
    settle();
    EXPECT_EQ(calLines().size(), 2u);
    EXPECT_NE(f.lblConnection.caption, "Calibrating (sensor readings on)");
}

// Whatever arrives, the field only ever shows the last four-digit reading up to full scale.
TEST_F(SensorStreamTest, FloodOfNoiseAndReadingsShowsOnlyRealReadings) {
    groupChosen();
    readingsOn();
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> mv(0, 6000);
    std::string expected = "0000";
    for (int event = 0; event < 5000; ++event) {
        std::string text;
        const int kind = event % 4;
        if (kind == 0) {
            // A clean reading completing this event's last line.
            const int v = mv(rng);
            char buf[8];
            std::snprintf(buf, sizeof buf, "%04d\r", v);
            text = buf;
            if (v <= 5000) expected = buf;
            expected.resize(4);
        } else {
            for (int n = byte(rng) % 40; n > 0; --n) {
                const char c = static_cast<char>(byte(rng));
                text += c == '\r' ? 'x' : c;  // noise with no line end
            }
        }
        receive(text);
        if (kind == 3) receive("\r");  // ends the noise as a line of its own
        ASSERT_EQ(engine.form.txtSensorReading.text, expected) << "event " << event;
    }
}

// Live readings from the virtual logger's sensor model through the real transmitter: group 1's
// ranges x1 and x10, the second one chosen.
TEST(SensorStreamVirtualLogger, ReadingsFollowTheSolutionAndStopWithCtrlC) {
    sim::LoggerConfig config;
    config.readingPeriodMs = 200;
    config.offsetMv = 2;
    config.mvPerUnit = 1;
    VirtualLoggerRig rig{config};
    Engine& e = rig.engine;
    rig.logger.memory().loadFactorySettings();
    const uint32_t base = sim::LoggerMemory::infoBase(0);
    rig.logger.memory().set(base + sim::LoggerMemory::kInfoGainConfig, 0x20);
    rig.logger.memory().set(base + sim::LoggerMemory::kInfoGains + 1, 10);
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.selectGroup(1));
    e.form.cmbGain.listIndex = 1;  // x10
    e.groups.cmbGain_Click();
    ASSERT_TRUE(rig.settle());

    rig.logger.setSolution(40);
    ASSERT_TRUE(rig.startReadings());
    rig.run(1500);
    EXPECT_EQ(e.form.txtSensorReading.text, "0420");  // x10 × (2 + 40)
    EXPECT_EQ(e.sensor.RangeGain, 10);

    rig.logger.setSolution(100);
    rig.run(1000);
    EXPECT_EQ(e.form.txtSensorReading.text, "1020");

    e.sensor.optManualGather_Click();  // Ctrl-C
    rig.logger.setSolution(7);
    rig.run(1000);
    EXPECT_EQ(e.form.txtSensorReading.text, "1020");
    EXPECT_EQ(rig.logger.mode(), sim::VirtualLogger::Mode::Command);
    EXPECT_TRUE(rig.dialogs.shown.empty());
}

}  // namespace
}  // namespace kv::test
