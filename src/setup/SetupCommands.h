#pragma once

#include <string>

#include "link/FirmwareVersion.h"
#include "ports/Clock.h"

namespace kv {

// Display-mode lines. They are queued with a leading CR like the identification line, because
// "RST" is the identification command the logger also answers to.
inline constexpr const char* kDisplayTitleCmd = "RST T";
inline constexpr const char* kDisplayDateTimeCmd = "RST D";
inline constexpr const char* kDisplayOldFirmwareCmd = "RST";

// The rightmost iLen characters of iLen copies of sSymbol followed by sSource: "10" -> "010",
// "1234" -> "234" with ("0", 3).
std::string AddLeadingSymbol(const std::string& sSource, int iLen, const std::string& sSymbol);

// "RST T", or the date-and-time line the firmware understands.
std::string DisplayModeCmd(bool showTitle, double firmwareVersion);

// "BLT 010", "BLT 120L", "BLT 000" for manual operation.
std::string BacklightCmd(bool autoShutOff, int seconds, bool lowPower);

// Sensor supply code for a voltage (the list's item value); 0 is "Min./Off".
int SensorVoltageCode(int volts);
std::string SensorVoltageCmd(int volts);

// Warm-up code of a list entry: the seconds list sends tenths of a second, the newer list sends
// its item value as it stands.
int WarmUpCode(int itemValue, bool secondsList);
std::string WarmUpCmd(int code);

// "HH:MM:SS" and "MM/DD/YY" of the computer's clock.
std::string ClockTimeText(const LocalTime& t);
std::string ClockDateText(const LocalTime& t);

std::string TimeCmd(const std::string& timeText);          // "STM HH:MM:SS"
std::string DateCmd(const std::string& dateText);          // "SDT MM/DD/YY"
std::string IntervalCmd(const std::string& intervalText);  // "TBW HH:MM:SS"

}  // namespace kv
