/*
 * Checks the pure functions that build the lines sent to the logger and the firmware rules that
 * choose their form, with no window, timer or transmitter involved. Each test calls a function
 * directly and compares the string or number it returns.
 */
#include <gtest/gtest.h>

#include "setup/SetupCommands.h"

namespace kv {
namespace {

// The symbol is added on the left up to the width, and a longer input keeps only its rightmost
// characters: "1234" at width 3 gives "234".
TEST(AddLeadingSymbol, PadsOrCutsOnTheLeft) {
    EXPECT_EQ(AddLeadingSymbol("10", 3, "0"), "010");
    EXPECT_EQ(AddLeadingSymbol("120", 3, "0"), "120");
    EXPECT_EQ(AddLeadingSymbol("1234", 3, "0"), "234");
    EXPECT_EQ(AddLeadingSymbol("", 3, "0"), "000");
    EXPECT_EQ(AddLeadingSymbol("7", 4, " "), "   7");
}

// Zero volts (the Min./Off entry) gives FF, and the code falls as the volts rise, down to 08 at 12
// volts.
TEST(SensorVoltageCmd, EveryEntryOfTheList) {
    const struct {
        int volts;
        const char* line;
    } cases[] = {
        {0, "SOV FF"}, {3, "SOV F7"}, {4, "SOV DD"},  {5, "SOV C2"},  {6, "SOV A8"},  {7, "SOV 8D"},
        {8, "SOV 72"}, {9, "SOV 58"}, {10, "SOV 3D"}, {11, "SOV 23"}, {12, "SOV 08"},
    };
    for (const auto& c : cases) EXPECT_EQ(SensorVoltageCmd(c.volts), c.line) << c.volts << " V";
}

// At 13 volts the code would fall below one, so it is held at 1.
TEST(SensorVoltageCmd, CodeBelowOneIsSentAsOne) {
    EXPECT_EQ(SensorVoltageCode(13), 1);
    EXPECT_EQ(SensorVoltageCmd(13), "SOV 01");
}

// The first flag decides whether the seconds are written at all, so manual gives 000 whatever
// seconds are passed. The third flag appends L.
TEST(BacklightCmd, Forms) {
    EXPECT_EQ(BacklightCmd(true, 120, true), "BLT 120L");
    EXPECT_EQ(BacklightCmd(false, 120, false), "BLT 000");
    EXPECT_EQ(BacklightCmd(false, 30, true), "BLT 000L");
    EXPECT_EQ(BacklightCmd(true, 10, false), "BLT 010");
}

TEST(WarmUpCmd, ByListForm) {
    // Seconds list (firmware below 3.09): tenths of a second.
    EXPECT_EQ(WarmUpCmd(WarmUpCode(0, true)), "WRM 000");
    EXPECT_EQ(WarmUpCmd(WarmUpCode(1, true)), "WRM 010");
    EXPECT_EQ(WarmUpCmd(WarmUpCode(25, true)), "WRM 250");
    // Newer list: the item value itself.
    EXPECT_EQ(WarmUpCmd(WarmUpCode(10, false)), "WRM 010");
    EXPECT_EQ(WarmUpCmd(WarmUpCode(50, false)), "WRM 050");
    EXPECT_EQ(WarmUpCmd(WarmUpCode(100, false)), "WRM 100");
    EXPECT_EQ(WarmUpCmd(WarmUpCode(242, false)), "WRM 242");
    EXPECT_EQ(WarmUpCmd(WarmUpCode(247, false)), "WRM 247");
}

// The limits sit on hundredths: 3.08 still uses the seconds list, 1.08 is the first version with a
// setup block, and below 1.08 the date/time mode is a bare RST.
TEST(FirmwareRules, BoundariesInHundredths) {
    EXPECT_TRUE(UsesSecondsWarmUpList(3.08));
    EXPECT_FALSE(UsesSecondsWarmUpList(3.09));
    EXPECT_FALSE(UsesSecondsWarmUpList(3.16));
    EXPECT_FALSE(HasSetupBlock(1.07));
    EXPECT_TRUE(HasSetupBlock(1.08));
    EXPECT_EQ(DisplayModeCmd(true, 1.00), "RST T");
    EXPECT_EQ(DisplayModeCmd(false, 1.08), "RST D");
    EXPECT_EQ(DisplayModeCmd(false, 1.07), "RST");
}

// The date is written as month/day/two-digit year, and every field is zero-padded to two digits.
TEST(ClockLines, TimeAndDateFromTheComputerClock) {
    const LocalTime t{2024, 2, 3, 9, 5, 7, 34};
    EXPECT_EQ(TimeCmd(ClockTimeText(t)), "STM 09:05:07");
    EXPECT_EQ(DateCmd(ClockDateText(t)), "SDT 02/03/24");
    const LocalTime late{2009, 12, 31, 23, 59, 58, 365};
    EXPECT_EQ(ClockTimeText(late), "23:59:58");
    EXPECT_EQ(ClockDateText(late), "12/31/09");
    EXPECT_EQ(IntervalCmd("99:59:59"), "TBW 99:59:59");
}

}  // namespace
}  // namespace kv
