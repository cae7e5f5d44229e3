/*
 * Checks the entry checks used by the setup screens. Each box text goes through its check
 * function, and the test compares either the text to send (on success) or the error message (on
 * failure). The cases hit each rule in turn, and extra cases pin which rule reports first when
 * several fail. Two helpers are also tested alone: the two-character field reader and the
 * month-length table with its two-digit years.
 */
#include <gtest/gtest.h>

#include "setup/TimeEntry.h"

namespace kv {
namespace {

// One row of a table: a box text and what its check must give.
struct Case {
    const char* box;
    const char* expected;  // message, or the text to send
};

// Runs each case through the given check and compares the one string that matters: r.text when
// r.ok(), otherwise r.error. The box text goes into the failure message so a failing row can be
// found in the table.
void ExpectChecks(EntryCheck (*check)(std::string_view), std::initializer_list<Case> cases) {
    for (const auto& c : cases) {
        const EntryCheck r = check(c.box);
        EXPECT_EQ(r.ok() ? r.text : r.error, c.expected) << "box \"" << c.box << "\"";
    }
}

// Messages shared by several tables below. CheckIntervalEntry reuses the time messages, so any
// change of wording must hold for both.
constexpr const char* kTimeNumeric = "Illegal format: Numeric values for HH:MM:SS is expected";
constexpr const char* kTimeMinus =
    "Illegal Format: No '-' characters allowed; Only positive values for HH:MM:SS";
constexpr const char* kMinutes = "Illegal Format: Minutes range is 00 through 59";
constexpr const char* kSeconds = "Illegal Format: Seconds range is 00 through 59";
constexpr const char* kNoSuchDay = "Illegal Format: No such day in that month";

// A field is exactly two characters: two digits, or a blank or minus followed by one digit. That
// gives 7 for "07", 5 for " 5" and -5 for "-5". Any other length or shape gives no number,
// including a trailing blank or a plus sign.
TEST(FieldNumber, DigitsOrOneDigitAfterABlankOrMinus) {
    EXPECT_EQ(FieldNumber("07"), 7);
    EXPECT_EQ(FieldNumber("99"), 99);
    EXPECT_EQ(FieldNumber(" 5"), 5);
    EXPECT_EQ(FieldNumber("-5"), -5);
    for (const char* bad : {"5.", "+5", "5 ", ".5", "  ", "ab", "1", "123", "5-"}) {
        EXPECT_FALSE(FieldNumber(bad)) << bad;
    }
}

// The time box must be eight characters in HH:MM:SS shape. '.' separators are rewritten to ':' in
// the text sent, and a blank-led field is padded to two digits, so " 9:05:07" is sent as
// "09:05:07".
TEST(CheckTimeEntry, EachRuleInOrder) {
    ExpectChecks(CheckTimeEntry, {
                                     {"12:30:45", "12:30:45"},
                                     {"12.30.45", "12:30:45"},  // separators replaced
                                     {" 9:05:07", "09:05:07"},  // a blank before a digit
                                     {"00:00:00", "00:00:00"},
                                     {"23:59:59", "23:59:59"},
                                     {"1:23:45", kTimeNumeric},  // 7 characters
                                     {"12:30:4x", kTimeNumeric},
                                     {"12.5:3:4", kTimeNumeric},
                                     {"", kTimeNumeric},
                                     {"-1:30:45", kTimeMinus},
                                     {"12-30-45", kTimeMinus},  // a minus as separator
                                     {"24:00:00", "Illegal Format: Hours range is 00 through 23"},
                                     {"12:60:00", kMinutes},
                                     {"12:00:60", kSeconds},
                                 });
}

// Rule order: numeric shape, then no minus, then hours, minutes, seconds.
TEST(CheckTimeEntry, FirstFailingRuleWins) {
    // Hours, minutes and seconds all wrong: the hours message.
    EXPECT_EQ(CheckTimeEntry("24:60:60").error, "Illegal Format: Hours range is 00 through 23");
    // A minus and a bad hour: the minus rule comes first.
    EXPECT_EQ(CheckTimeEntry("-1:60:00").error, kTimeMinus);
    // Not numeric and a minus: the numeric rule comes first.
    EXPECT_EQ(CheckTimeEntry("-x:00:00").error, kTimeNumeric);
}

// Unlike a time, a valid date is sent exactly as typed, except that a blank-led field becomes two
// digits, so "05.21.03" keeps its dots. The day-in-month rule uses the two-digit year for leap
// years: 00 and 04 allow 29 February, 01 does not.
TEST(CheckDateEntry, EachRuleInOrder) {
    ExpectChecks(
        CheckDateEntry,
        {
            {"05/21/03", "05/21/03"},
            {"05.21.03", "05.21.03"},  // sent as typed
            {" 5/21/03", "05/21/03"},
            {"02/29/00", "02/29/00"},  // 2000 is a leap year
            {"02/29/04", "02/29/04"},
            {"12/31/99", "12/31/99"},
            {"02/29/01", kNoSuchDay},
            {"04/31/03", kNoSuchDay},
            {"02/30/00", kNoSuchDay},
            {"5/21/03", "Illegal format: Numeric values for MM/DD/YY is expected"},
            {"05/21/0a", "Illegal format: Numeric values for MM/DD/YY is expected"},
            {"05-21-03",
             "Illegal Format: No '-' characters allowed; Only positive values for MM/DD/YY"},
            {"13/01/03", "Illegal Format: Month range is 01 through 12"},
            {"00/01/03", "Illegal Format: Month range is 01 through 12"},
            {"01/00/03", "Illegal Format: Days range is 01 through 31"},
            {"01/32/03", "Illegal Format: Days range is 01 through 31"},
        });
    // The month rule wins over the day rule.
    EXPECT_EQ(CheckDateEntry("13/32/03").error, "Illegal Format: Month range is 01 through 12");
}

// The second argument is the two-digit year: 0 and 96 count as leap years and 99 does not. Months
// other than February ignore the year.
TEST(DaysInMonth, TableAndLeapYears) {
    const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int m = 1; m <= 12; ++m) EXPECT_EQ(DaysInMonth(m, 3), days[m - 1]) << m;
    EXPECT_EQ(DaysInMonth(2, 0), 29);
    EXPECT_EQ(DaysInMonth(2, 96), 29);
    EXPECT_EQ(DaysInMonth(2, 99), 28);
    EXPECT_EQ(DaysInMonth(1, 0), 31);
}

// Intervals use the same shape and messages as times, but they allow hours up to 99 and reject
// 00:00:00 as below one second.
TEST(CheckIntervalEntry, EachRuleInOrder) {
    ExpectChecks(CheckIntervalEntry,
                 {
                     {"00:00:01", "00:00:01"},
                     {"99:59:59", "99:59:59"},
                     {"01.30.00", "01:30:00"},
                     {"00:10: 5", "00:10:05"},
                     {"00:00:00", "Illegal Format: The minimum time allowed is one second"},
                     {"0:10:00", kTimeNumeric},
                     {"debugon", kTimeNumeric},  // a service word in the wrong case
                     {"00:-1:00", kTimeMinus},
                     {"00:60:00", kMinutes},
                     {"00:00:60", kSeconds},
                 });
    // Hours may go up to 99 here, not 23.
    EXPECT_TRUE(CheckIntervalEntry("48:00:00").ok());
    // The minimum rule is last: bad seconds report seconds, not the minimum.
    EXPECT_EQ(CheckIntervalEntry("00:60:60").error, kMinutes);
}

}  // namespace
}  // namespace kv
