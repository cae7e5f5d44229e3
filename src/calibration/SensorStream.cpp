#include "calibration/SensorStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/Engine.h"
#include "groups/GroupCommands.h"

namespace kv {

namespace {

constexpr int kReadingDigits = 4;
constexpr int kReversedGainDigit = 8;  // added to the gain digit when the outputs are reversed
constexpr int kGainRanges = 4;
// The demo's invented sensor: a reading every main tick (100 ms), as a logger sampling fast
// sends them, of 2 mV plus 5 mV per unit of the solution, times the range's gain, as the virtual
// logger's sensor is built.
constexpr int kDemoReadingTicks = 1;
constexpr double kDemoOffsetMv = 2;
constexpr double kDemoMvPerUnit = 5;

}  // namespace

std::string CalLine(int burstsPerSample, int readingsPerBurst, int gainNumber, bool reversed) {
    // An empty list reads as 1: the logger's least sampling, never a wrapped-around digit.
    std::string line = "CAL ";
    line += HexDigit(std::max(burstsPerSample, 1) - 1);
    line += HexDigit(std::max(readingsPerBurst, 1) - 1);
    if (gainNumber >= 1 && gainNumber <= kGainRanges) {
        line += HexDigit(gainNumber - 1 + (reversed ? kReversedGainDigit : 0));
    }
    return line;
}

std::optional<int> ParseReading(std::string_view line) {
    if (line.size() != kReadingDigits + 1 || line.back() != '\r') return std::nullopt;
    int value = 0;
    for (int i = 0; i < kReadingDigits; ++i) {
        const char c = line[static_cast<size_t>(i)];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string ReadingText(int millivolts, bool milliamp) {
    char buf[16];
    if (!milliamp) {
        std::snprintf(buf, sizeof buf, "%04d", millivolts);
        return buf;
    }
    // Whole millivolts over 200 have at most three decimals, so nothing is lost to rounding.
    std::snprintf(buf, sizeof buf, "%06.3f", static_cast<double>(millivolts) / kMilliampDivisor);
    return buf;
}

void SensorStream::SensorReadingsOn() {
    Form& f = e_.form;
    // A download streams its records on the line, and the quick calibration's results go one
    // reply after another: readings asked for now would run into them.
    // The tick that starts the stream on entering the tab acts for the download, so the owner is
    // asked here, not only the line.
    const LineUser owner = e_.xmt.LineOwner();
    if (owner == LineUser::Download || owner == LineUser::QuickCalibration) {
        e_.Msg(e_.xmt.WaitText());
        return;
    }
    e_.ReadingsOn = true;
    const int gainNumber = e_.QCgainNum != 0 ? e_.QCgainNum : f.cmbGain.itemData();
    if (gainNumber >= 1 && gainNumber <= kGainRanges) {
        RangeGain = e_.groups.RangeGain(gainNumber);
    }
    e_.xmt.SendCommand(CalLine(f.cmbBursts.itemData(), f.cmbReading.itemData(), gainNumber,
                               f.OptionRvrsGain.value));
}

void SensorStream::ReadingsReceived(bool completedLine) {
    std::string& line = e_.receiveLines.lastComplete;
    // 1. Only a line this event completed can be a new reading: a line that arrived while the
    // stream was off must not turn up as the first reading of the next stream.
    if (!e_.ReadingsOn || !completedLine || line.size() != kReadingDigits + 1) return;
    const std::optional<int> reading = ParseReading(line);
    // 2. Used up.
    line.resize(kReadingDigits);
    // Noise of the right length is not a reading: shown as 0 it would become a wrong point.
    if (!reading) return;
    TakeReading(*reading);
}

void SensorStream::TakeReading(int millivolts) {
    // 3. Above full scale the field keeps the last good reading.
    if (millivolts <= kMaxShownReadingMv) {
        ReadingMv = millivolts;
        e_.form.txtSensorReading.text = ReadingText(millivolts, e_.form.optmA.value);
    }
    // 4.
    if ((e_.QCstepNum == 1 || e_.QCstepNum == 3) && onQuickCalReading) onQuickCalReading();
}

void SensorStream::DemoTick() {
    if (!e_.DemoMode || !e_.ReadingsOn) {
        demoTicks_ = 0;
        return;
    }
    if (++demoTicks_ < kDemoReadingTicks) return;
    demoTicks_ = 0;
    const double gain = RangeGain > 0 ? RangeGain : 1;
    const double mv = gain * (kDemoOffsetMv + kDemoMvPerUnit * demoSolution);
    TakeReading(static_cast<int>(std::lround(std::clamp(mv, 0.0, double{kMaxShownReadingMv}))));
}

void SensorStream::OptAutoGather_Click() {
    Form& f = e_.form;
    if (e_.DemoMode) {
        e_.Msg("Not Available in DEMO MODE");
        f.OptAutoGather.value = false;
        f.optManualGather.value = true;
        optManualGather_Click();
        return;
    }
    // The line is held (a download): the choice stays "Manual Entry".
    if (!e_.xmt.LineFree()) {
        f.OptAutoGather.value = false;
        f.optManualGather.value = true;
        return;
    }
    f.OptAutoGather.value = true;
    f.optManualGather.value = false;
    ShowAutoLooks();
    if (!e_.ReadingsOn) SensorReadingsOn();
}

void SensorStream::optManualGather_Click() {
    Form& f = e_.form;
    f.OptAutoGather.value = false;
    f.optManualGather.value = true;
    ShowManualLooks();
    if (e_.ReadingsOn) e_.xmt.SendCtrlC();
}

void SensorStream::ShowAutoLooks() {
    TextBox& box = e_.form.txtSensorReading;
    box.border = false;
    box.locked = true;
    box.back = kButtonFace;
}

void SensorStream::ShowManualLooks() {
    TextBox& box = e_.form.txtSensorReading;
    box.border = true;
    box.locked = false;
    box.back = kWhite;
}

}  // namespace kv
