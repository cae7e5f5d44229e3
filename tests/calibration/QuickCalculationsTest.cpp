/*
 * Table-driven checks of the quick-calibration helpers, which need no logger or form. Each test
 * pairs inputs with the expected result in a case table, then loops over it, putting the inputs
 * into the failure message so a failing row can be found.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "calibration/QuickCalibration.h"

namespace kv::test {
namespace {

// Only the first `ranges` gains count, and they must be nonzero and strictly rising. So
// {1,{7,0,0,0}} passes but {1,{0,5,6,7}} fails, equal neighbours such as 10,10 fail, and zero
// ranges is never valid.
TEST(QuickCalculationsTest, GainValuesMustBeNonZeroAndRising) {
    const struct {
        int ranges;
        std::array<int, 4> gains;
        bool valid;
    } cases[] = {
        {3, {1, 10, 100, 0}, true},  {3, {10, 10, 100, 0}, false}, {3, {1, 0, 100, 0}, false},
        {3, {1, 100, 10, 0}, false}, {1, {0, 5, 6, 7}, false},     {1, {7, 0, 0, 0}, true},
        {2, {5, 1, 0, 0}, false},    {4, {1, 5, 20, 100}, true},   {4, {1, 5, 20, 0}, false},
        {4, {1, 5, 20, 20}, false},  {2, {1, 2, 0, 0}, true},      {0, {1, 2, 3, 4}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GainValuesValid(c.ranges, c.gains), c.valid)
            << c.ranges << ": " << c.gains[0] << "," << c.gains[1] << "," << c.gains[2] << ","
            << c.gains[3];
    }
}

// Every expected count is two more than a value set by warm-up position and firmware. Positions
// outside the list (10 and -1) give the current value plus two, so 40 gives 42.
TEST(QuickCalculationsTest, RangeTimeFollowsWarmUpAndFirmware) {
    const struct {
        double firmware;
        int position;
        int current;
        int ticks;
    } cases[] = {
        {3.16, 0, 0, 12},   {3.16, 1, 0, 52},    {3.09, 3, 0, 302}, {3.16, 9, 0, 3002},
        {3.16, 10, 40, 42}, {3.16, -1, 40, 42},  {3.08, 3, 0, 32},  {1.08, 0, 0, 2},
        {3.08, -1, 17, 19}, {3.16, 6, 99, 1202},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RangeTicks(c.firmware, c.position, c.current), c.ticks)
            << c.firmware << " position " << c.position;
    }
}

// Ticks are tenths of a second: 155 is 15.5 s, shown as 00:15.5, and 3001 is 300.1 s, shown as
// 05:00.1.
TEST(QuickCalculationsTest, RemainingTimeIsMinutesAndTenthsOfSeconds) {
    const std::pair<int, const char*> cases[] = {
        {155, "00:15.5"}, {0, "00:00.0"},    {1, "00:00.1"},   {600, "01:00.0"},
        {700, "01:10.0"}, {3001, "05:00.1"}, {599, "00:59.9"},
    };
    for (const auto& [ticks, text] : cases) EXPECT_EQ(RemainingTimeText(ticks), text) << ticks;
}

// The band edges sit at 350 and 4750 mV: 350 moves up, 350.5 stays, 4750 stays and 4751 moves
// down. No move goes past the ends, so 300 mV on gain 3 of 3 stays, while gain 3 of 4 can still
// move up.
TEST(QuickCalculationsTest, StandardRangeSearchKeepsTheReadingInItsBand) {
    const struct {
        double mv;
        int gain;
        int ranges;
        RangeMove move;
    } cases[] = {
        {300, 1, 3, RangeMove::Up},     {4800, 2, 3, RangeMove::Down},
        {2000, 1, 3, RangeMove::Stay},  {350, 1, 3, RangeMove::Up},
        {350.5, 1, 3, RangeMove::Stay}, {4750, 2, 3, RangeMove::Stay},
        {4751, 3, 3, RangeMove::Down},  {300, 3, 3, RangeMove::Stay},
        {4800, 1, 3, RangeMove::Stay},  {0, 1, 1, RangeMove::Stay},
        {0, 3, 4, RangeMove::Up},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NextRange(c.mv, c.gain, c.ranges), c.move)
            << c.mv << " mV on gain " << c.gain << " of " << c.ranges;
    }
}

// Slope is the standard over (reading minus blank), scaled by reading gain over equation gain, and
// offset is minus slope times blank. For example, 64000/(5000-1000)=16 and -16*1000=-16000, and
// 100/(2010-10)*10/100=0.005.
TEST(QuickCalculationsTest, RangeResultAndTheZeroDivisor) {
    QCResult r;
    // "RFUB": standard 64000 at a reading of 5000 on gain 1, blank 1000.
    ASSERT_TRUE(CalculateRangeResult(5000, 64000, 1, 1, 1000, r));
    EXPECT_DOUBLE_EQ(r.slope, 16);
    EXPECT_DOUBLE_EQ(r.offset, -16000);
    // The standard read on gain 10, the equation made for gain 100: a tenth of the slope.
    ASSERT_TRUE(CalculateRangeResult(2010, 100, 10, 100, 10, r));
    EXPECT_DOUBLE_EQ(r.slope, 0.005);
    EXPECT_DOUBLE_EQ(r.offset, -0.05);
    // When the reading equals the blank the divisor is zero, so the call reports failure.
    EXPECT_FALSE(CalculateRangeResult(5000, 64000, 1, 1, 5000, r));
}

// Items 1 to 4 are order 0 at slot 4*(gain-1), and the rest add their order 1 to 3 to that slot.
// For example, item 11 is gain 3, order 1, slot 9.
TEST(QuickCalculationsTest, ResultItemsFollowTheSlotTable) {
    const struct {
        int item;
        int slot;
        int order;
        int gain;
    } cases[] = {
        {1, 0, 0, 1},   {2, 4, 0, 2},   {3, 8, 0, 3},   {4, 12, 0, 4},
        {5, 1, 1, 1},   {6, 2, 2, 1},   {7, 3, 3, 1},   {8, 5, 1, 2},
        {9, 6, 2, 2},   {10, 7, 3, 2},  {11, 9, 1, 3},  {12, 10, 2, 3},
        {13, 11, 3, 3}, {14, 13, 1, 4}, {15, 14, 2, 4}, {16, 15, 3, 4},
    };
    for (const auto& c : cases) {
        const QCResultItem r = ResultItem(c.item);
        EXPECT_EQ(r.slot, c.slot) << c.item;
        EXPECT_EQ(r.order, c.order) << c.item;
        EXPECT_EQ(r.gain, c.gain) << c.item;
    }
}

// The comparisons are exact, so 0.1+0.2 only equals 0.3 after rounding.
TEST(QuickCalculationsTest, OffsetsAreRoundedToFifteenSignificantDigits) {
    EXPECT_EQ(RoundSignificant15(-1234.5678901234567), -1234.56789012346);
    EXPECT_EQ(RoundSignificant15(0.1 + 0.2), 0.3);
    EXPECT_EQ(RoundSignificant15(-16000), -16000);
    EXPECT_EQ(RoundSignificant15(0), 0);
    EXPECT_EQ(RoundSignificant15(2.0 / 3.0), 0.666666666666667);
}

}  // namespace
}  // namespace kv::test
