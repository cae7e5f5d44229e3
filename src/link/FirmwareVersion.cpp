/*
 * Turns a version read as a decimal number into whole hundredths and compares it with fixed
 * thresholds, to answer feature and upgrade questions. Every predicate goes through
 * FirmwareHundredths.
 */
#include "link/FirmwareVersion.h"

#include <cmath>

namespace kv {

namespace {

constexpr int kSetupBlockFirmware = 108;
constexpr int kNewWarmUpFirmware = 309;
constexpr int kRequiredUpgradeBelow = 302;
constexpr int kRecommendedFrom = 300;

}  // namespace

int FirmwareHundredths(double firmwareVersion) {
    // Rounding rather than truncating matters: 3.09 × 100 may come out as 308.999…, which lround
    // makes 309 where a cast alone would give 308.
    return static_cast<int>(std::lround(firmwareVersion * 100.0));
}

bool HasSetupBlock(double firmwareVersion) {
    return FirmwareHundredths(firmwareVersion) >= kSetupBlockFirmware;
}

bool UsesSecondsWarmUpList(double firmwareVersion) {
    return FirmwareHundredths(firmwareVersion) < kNewWarmUpFirmware;
}

bool UpgradeRequired(double firmwareVersion) {
    // A version of 0, as left when no logger is identified, asks for no upgrade.
    return firmwareVersion > 0 && FirmwareHundredths(firmwareVersion) < kRequiredUpgradeBelow;
}

bool UpgradeNotRequired(double firmwareVersion) {
    return FirmwareHundredths(firmwareVersion) >= kRequiredUpgradeBelow;
}

bool UpgradeRecommended(double firmwareVersion) {
    const int v = FirmwareHundredths(firmwareVersion);
    // The latest version is rounded the same way, so 3.16 gives 316 and 300 to 315 are
    // recommended.
    return v >= kRecommendedFrom && v < FirmwareHundredths(kLatestFirmware);
}

}  // namespace kv
