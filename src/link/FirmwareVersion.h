#pragma once

namespace kv {

// The firmware versions at which the logger's behaviour changes, in one place. Versions are
// compared in hundredths, so a version read as 3.09 never falls between "below 3.09" and
// "above 3.08".
inline constexpr double kLatestFirmware = 3.16;

int FirmwareHundredths(double firmwareVersion);

// 1.08 and later: the setup block and group memory can be read, "RST D" sets the display, and
// a download command is accepted with a "*" like any other.
bool HasSetupBlock(double firmwareVersion);
// Below 3.09 the warm-up time is counted in whole seconds ("None" ... "25 Seconds").
bool UsesSecondsWarmUpList(double firmwareVersion);
// Above 0 and below 3.02: this program needs a newer operating system.
bool UpgradeRequired(double firmwareVersion);
// 3.02 and later: the logger's operating system is new enough for this program.
bool UpgradeNotRequired(double firmwareVersion);
// 3.00 up to, not including, the latest version: an upgrade is recommended.
bool UpgradeRecommended(double firmwareVersion);

}  // namespace kv
