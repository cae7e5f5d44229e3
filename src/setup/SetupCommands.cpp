/*
 * Builds the command lines the setup tab sends to the logger (display mode, backlight, sensor
 * voltage, warm-up, time, date and interval) and the clock texts they carry. Fixed-width numbers
 * go through AddLeadingSymbol, which pads on the left and keeps the rightmost characters. The
 * functions keep no state between calls.
 */
#include "setup/SetupCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kv {

namespace {

constexpr double kVoltageTop = 12.3;  // volts at code 0
constexpr double kCodesPerVolt = 26.6;
// Sent for 0 volts ("Min./Off"), which SensorVoltageCmd prints as "FF".
constexpr int kVoltageOffCode = 0xFF;
constexpr int kLowestVoltageCode = 1;
constexpr int kTenthsPerSecond = 10;

// 5 gives "05".
std::string TwoDigits(int n) {
    return AddLeadingSymbol(std::to_string(n), 2, "0");
}

}  // namespace

std::string AddLeadingSymbol(const std::string& sSource, int iLen, const std::string& sSymbol) {
    // A zero or negative width gives an empty string.
    if (iLen <= 0) return {};
    std::string padded;
    for (int i = 0; i < iLen; ++i) padded += sSymbol;
    padded += sSource;
    // "7" with width 3 and "0" builds "0007" and keeps the last 3, "007".
    return padded.substr(padded.size() - std::min(padded.size(), static_cast<size_t>(iLen)));
}

std::string DisplayModeCmd(bool showTitle, double firmwareVersion) {
    if (showTitle) return kDisplayTitleCmd;
    return HasSetupBlock(firmwareVersion) ? kDisplayDateTimeCmd : kDisplayOldFirmwareCmd;
}

std::string BacklightCmd(bool autoShutOff, int seconds, bool lowPower) {
    std::string line = "BLT ";
    // Manual operation sends "000" whatever seconds holds. Auto shut-off at 10 seconds with low
    // power gives "BLT 010L".
    line += autoShutOff ? AddLeadingSymbol(std::to_string(seconds), 3, "0") : "000";
    if (lowPower) line += "L";
    return line;
}

int SensorVoltageCode(int volts) {
    if (volts == 0) return kVoltageOffCode;
    // Adding 0.5 before floor rounds to nearest. 12 V gives 7.98, so code 8, and 3 V gives 247.38,
    // so code 247.
    const int code = static_cast<int>(std::floor((kVoltageTop - volts) * kCodesPerVolt + 0.5));
    // Only the 0-volt case sends 0xFF.
    return code < kLowestVoltageCode ? kLowestVoltageCode : code;
}

std::string SensorVoltageCmd(int volts) {
    char hex[8];
    // 12 V gives "SOV 08".
    std::snprintf(hex, sizeof hex, "%02X", SensorVoltageCode(volts) & 0xFF);
    return std::string("SOV ") + hex;
}

int WarmUpCode(int itemValue, bool secondsList) {
    // Seconds-list item 5 becomes 50.
    return secondsList ? itemValue * kTenthsPerSecond : itemValue;
}

std::string WarmUpCmd(int code) {
    return "WRM " + AddLeadingSymbol(std::to_string(code), 3, "0");
}

std::string ClockTimeText(const LocalTime& t) {
    return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string ClockDateText(const LocalTime& t) {
    return TwoDigits(t.month) + "/" + TwoDigits(t.day) + "/" + TwoDigits(t.year % 100);
}

std::string TimeCmd(const std::string& timeText) {
    return "STM " + timeText;
}
std::string DateCmd(const std::string& dateText) {
    return "SDT " + dateText;
}
std::string IntervalCmd(const std::string& intervalText) {
    return "TBW " + intervalText;
}

}  // namespace kv
