#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "calibration/SensorStream.h"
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

struct StreamCase {
    const char* what;
    std::vector<std::string> events;
    bool milliamp;
    std::string shown;  // the field afterwards (it starts at "0000")
    int quickCalRuns;   // new readings handed to the quick calibration
};

class SensorStreamEvents : public EngineFixture, public ::testing::WithParamInterface<StreamCase> {
protected:
    void receive(const std::string& text) {
        port.feed(text);
        port.raise(SerialPort::Event::Receive);
    }
};

TEST_P(SensorStreamEvents, ShowsTheLastReadingOfEachEvent) {
    const StreamCase& c = GetParam();
    engine.form.optmV.value = !c.milliamp;
    engine.form.optmA.value = c.milliamp;
    engine.ReadingsOn = true;
    engine.QCstepNum = 1;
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

class SensorStreamTest : public EngineFixture {
protected:
    void receive(const std::string& text) {
        port.feed(text);
        port.raise(SerialPort::Event::Receive);
    }
    // The group lists as a loaded group leaves them: gains x1, x10, x100, x1000.
    void groupLoaded() {
        engine.groups.InitialiseLists();
        Form& f = engine.form;
        f.cmbGain.clear();
        for (int n = 1; n <= 4; ++n) f.cmbGain.addItem("x", n);
        f.cmbGain.listIndex = 0;
        f.cmbBursts.listIndex = 3;   // 8
        f.cmbReading.listIndex = 4;  // 16
        engine.groups.GainValue = {1, 10, 100, 1000};
    }
};

TEST_F(SensorStreamTest, QuickCalibrationOnlyWhileGathering) {
    engine.ReadingsOn = true;
    int runs = 0;
    engine.sensor.onQuickCalReading = [&] { ++runs; };
    for (int step : {0, 1, 2, 3, 4}) {
        engine.QCstepNum = step;
        receive("0100\r");
    }
    EXPECT_EQ(runs, 2);  // steps 1 and 3
    engine.sensor.onQuickCalReading = nullptr;
    engine.QCstepNum = 1;
    receive("0200\r");  // nobody listening: no harm
    EXPECT_EQ(engine.form.txtSensorReading.text, "0200");
}

TEST_F(SensorStreamTest, LateReadingsAfterCtrlCAreIgnored) {
    loggerIdentified();
    engine.ReadingsOn = true;
    receive("0100\r");
    engine.xmt.SendCtrlC();
    EXPECT_FALSE(engine.ReadingsOn);
    receive("0200\r03");
    receive("00\r");
    EXPECT_EQ(engine.form.txtSensorReading.text, "0100");

    // A late line does not turn up as the first reading of the next stream either.
    engine.ReadingsOn = true;
    receive("04");
    EXPECT_EQ(engine.form.txtSensorReading.text, "0100");
}

TEST_F(SensorStreamTest, BinaryModeReadsNoReadings) {
    engine.ReadingsOn = true;
    engine.BinaryMode = true;
    receive("0123\r");
    EXPECT_EQ(engine.form.txtSensorReading.text, "0000");
}

TEST_F(SensorStreamTest, ReadingsOnQueuesCalForTheGroupsGain) {
    loggerIdentified();
    groupLoaded();
    Form& f = engine.form;
    f.cmbGain.listIndex = 1;
    f.OptionRvrsGain.value = true;
    engine.sensor.SensorReadingsOn();
    EXPECT_TRUE(engine.ReadingsOn);
    EXPECT_EQ(engine.xmt.xmtString, "CAL 7F9");
    EXPECT_EQ(engine.sensor.RangeGain, 10);
}

TEST_F(SensorStreamTest, QuickCalibrationGainComesFirst) {
    loggerIdentified();
    groupLoaded();
    engine.QCgainNum = 3;
    engine.sensor.SensorReadingsOn();
    EXPECT_EQ(engine.xmt.xmtString, "CAL 7F2");
    EXPECT_EQ(engine.sensor.RangeGain, 100);

    // The pass after the last range: two digits, and the range gain stays.
    engine.xmt.ResetTransmitter();
    engine.QCgainNum = 5;
    engine.sensor.SensorReadingsOn();
    EXPECT_EQ(engine.xmt.xmtString, "CAL 7F");
    EXPECT_EQ(engine.sensor.RangeGain, 100);
}

TEST_F(SensorStreamTest, BusyTransmitterLeavesTheStreamMarkedRequested) {
    loggerIdentified();
    groupLoaded();
    engine.xmt.SendCommand("GED XA60000");
    engine.sensor.SensorReadingsOn();
    EXPECT_TRUE(engine.ReadingsOn);
    EXPECT_EQ(engine.xmt.xmtString, "GED XA60000");
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"BUSY... Please try again in a moment."});
}

TEST_F(SensorStreamTest, SourceOptionsStartAndStopTheStream) {
    loggerIdentified();
    groupLoaded();
    Form& f = engine.form;
    // The start-up looks: a read-only display.
    EXPECT_TRUE(f.OptAutoGather.value);
    EXPECT_TRUE(f.txtSensorReading.locked);
    EXPECT_FALSE(f.txtSensorReading.border);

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
    EXPECT_TRUE(engine.ReadingsOn);
    EXPECT_EQ(engine.xmt.xmtString, "CAL 7F0");

    // Choosing it again while the stream runs queues nothing more.
    engine.xmt.ResetTransmitter();
    engine.sensor.OptAutoGather_Click();
    EXPECT_TRUE(engine.xmt.xmtString.empty());

    engine.sensor.optManualGather_Click();
    EXPECT_FALSE(engine.ReadingsOn);
    EXPECT_EQ(port.written, "\x03\r");
}

TEST_F(SensorStreamTest, DemoModeRefusesTheSensor) {
    groupLoaded();
    engine.DemoMode = true;
    engine.sensor.OptAutoGather_Click();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{"Not Available in DEMO MODE"});
    EXPECT_EQ(dialogs.last().title, "");
    EXPECT_TRUE(engine.form.optManualGather.value);
    EXPECT_FALSE(engine.form.OptAutoGather.value);
    EXPECT_FALSE(engine.form.txtSensorReading.locked);
    EXPECT_TRUE(port.written.empty());
}

TEST_F(SensorStreamTest, CalibrationTabStartsAndStopsTheStream) {
    loggerIdentified();
    groupLoaded();
    engine.CtsPresent = true;  // the logger is known to be attached: the tick asks nothing else
    Form& f = engine.form;
    f.frmDataPointCreator.visible = true;
    f.tabControl.tab = 2;
    tick1();
    EXPECT_TRUE(engine.ReadingsOn);
    EXPECT_EQ(engine.xmt.xmtString, "CAL 7F0");

    engine.xmt.ResetTransmitter();
    f.tabControl.tab = 0;
    tick1();
    EXPECT_FALSE(engine.ReadingsOn);
    EXPECT_EQ(port.written, "\x03\r");

    // Without the data point creator open, the tab alone starts nothing.
    f.frmDataPointCreator.visible = false;
    f.tabControl.tab = 2;
    tick1();
    EXPECT_FALSE(engine.ReadingsOn);
    EXPECT_TRUE(engine.xmt.xmtString.empty());
}

// Whatever arrives, the field only ever shows the last four-digit reading up to full scale.
TEST_F(SensorStreamTest, FloodOfNoiseAndReadingsShowsOnlyRealReadings) {
    engine.ReadingsOn = true;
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

// Live readings from the virtual logger's sensor model through the real transmitter.
TEST(SensorStreamVirtualLogger, ReadingsFollowTheSolutionAndStopWithCtrlC) {
    sim::LoggerConfig config;
    config.readingPeriodMs = 200;
    config.offsetMv = 2;
    config.mvPerUnit = 1;
    VirtualLoggerRig rig{config};
    Engine& e = rig.engine;
    e.Form_Initialize();
    e.Form_Load();
    ASSERT_TRUE(rig.settle());
    e.form.cmbGain.clear();
    e.form.cmbGain.addItem("x10", 2);
    e.form.cmbGain.listIndex = 0;
    e.groups.GainValue = {1, 10, 100, 1000};

    rig.logger.setSolution(40);
    e.sensor.SensorReadingsOn();
    rig.run(1500);
    EXPECT_EQ(e.form.txtSensorReading.text, "0420");  // x10 × (2 + 40)
    EXPECT_EQ(e.sensor.RangeGain, 10);

    rig.logger.setSolution(100);
    rig.run(1000);
    EXPECT_EQ(e.form.txtSensorReading.text, "1020");

    e.xmt.SendCtrlC();
    rig.logger.setSolution(7);
    rig.run(1000);
    EXPECT_EQ(e.form.txtSensorReading.text, "1020");
    EXPECT_EQ(rig.logger.mode(), sim::VirtualLogger::Mode::Command);
    EXPECT_TRUE(rig.dialogs.shown.empty());
}

}  // namespace
}  // namespace kv::test
