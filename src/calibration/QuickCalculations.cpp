#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "calibration/QuickCalibration.h"

namespace kv {

namespace {

// From this firmware on the warm-up list is in steps of the logger's codes, not in seconds.
constexpr double kCodedWarmUpFirmware = 3.09;
// The newer firmware's warm-up choices by position, in 100 ms ticks.
constexpr int kWarmUpTicks[] = {10, 50, 100, 300, 450, 600, 1200, 1800, 2400, 3000};
constexpr int kTicksPerSecond = 10;
constexpr int kSecondsPerMinute = 60;

}  // namespace

bool GainValuesValid(int ranges, const std::array<int, kQCRanges>& gains) {
    if (ranges < 1 || ranges > kQCRanges) return false;
    for (int i = 0; i < ranges; ++i) {
        if (gains[static_cast<size_t>(i)] == 0) return false;
        if (i > 0 && gains[static_cast<size_t>(i - 1)] >= gains[static_cast<size_t>(i)]) {
            return false;
        }
    }
    return true;
}

int RangeTicks(double firmwareVersion, int position, int current) {
    int ticks = current;
    if (firmwareVersion < kCodedWarmUpFirmware) {
        // The older list's position k is k seconds.
        if (position >= 0) ticks = kTicksPerSecond * position;
    } else if (position >= 0 && position < static_cast<int>(std::size(kWarmUpTicks))) {
        ticks = kWarmUpTicks[position];
    }
    return ticks + kRangeExtraTicks;
}

std::string RemainingTimeText(int ticks) {
    const int minutes = ticks / (kTicksPerSecond * kSecondsPerMinute);
    const int tenths = ticks - minutes * kTicksPerSecond * kSecondsPerMinute;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d.%d", minutes, tenths / kTicksPerSecond,
                  std::abs(tenths % kTicksPerSecond));
    return text;
}

RangeMove NextRange(double v, int gainNum, int ranges) {
    if (v <= kStdLowMv && gainNum < ranges) return RangeMove::Up;
    if (v > kStdHighMv && gainNum > 1) return RangeMove::Down;
    return RangeMove::Stay;
}

double RoundSignificant15(double x) {
    if (!std::isfinite(x) || x == 0) return x;
    char text[40];
    std::snprintf(text, sizeof text, "%.14e", x);
    return std::strtod(text, nullptr);
}

bool CalculateRangeResult(double S, double C, double Gs, double Gn, double Bn, QCResult& out) {
    if (S - Bn == 0) return false;
    out.slope = (Gs / Gn) * C / (S - Bn);
    out.offset = -out.slope * Bn;
    return true;
}

QCResultItem ResultItem(int item) {
    if (item >= 1 && item <= kQCRanges) return {4 * (item - 1), 0, item};
    // Items 5 to 16: per gain its slope, then orders 2 and 3 written as zero.
    const int j = item - kQCRanges - 1;
    const int gainIndex = j / 3;
    const int order = j % 3 + 1;
    return {4 * gainIndex + order, order, gainIndex + 1};
}

}  // namespace kv
