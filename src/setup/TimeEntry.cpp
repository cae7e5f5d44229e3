/*
 * Checks the typed time, date and logging interval, and returns either the first failing rule's
 * message or the text to send. All three checks follow one path. ThreeFields demands exactly eight
 * characters and reads the two-character fields at offsets 0, 3 and 6 through FieldNumber. A minus
 * anywhere is then refused, and the ranges are checked one at a time. The characters at offsets 2
 * and 5 are never checked: time and interval rewrite them as ":", while the date keeps them as
 * typed.
 */
#include "setup/TimeEntry.h"

#include <array>

namespace kv {

namespace {

constexpr size_t kEntryLength = 8;  // "HH:MM:SS", "MM/DD/YY"
// Two digits per month, January first. DaysInMonth reads month m at offsets 2m-2 and 2m-1.
constexpr std::string_view kDaysOfMonths = "312831303130313130313031";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The three fields at positions 1-2, 4-5 and 7-8, if the text has the right length and all
// three are numbers.
std::optional<std::array<int, 3>> ThreeFields(std::string_view box) {
    if (box.size() != kEntryLength) return std::nullopt;
    std::array<int, 3> values{};
    for (size_t i = 0; i < 3; ++i) {
        // i * 3 gives offsets 0, 3 and 6, so the separators between fields are skipped.
        const auto value = FieldNumber(box.substr(i * 3, 2));
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    return values;
}

bool HasMinus(std::string_view box) {
    // Scans the whole text, so a minus used as a separator, as in "12-30-45", is refused as well
    // as a negative field.
    return box.find('-') != std::string_view::npos;
}

std::string TwoDigits(int n) {
    // Only called on fields already held to 0..99, so each gives two digits.
    return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

std::string JoinFields(const std::array<int, 3>& f, char sep1, char sep2) {
    return TwoDigits(f[0]) + sep1 + TwoDigits(f[1]) + sep2 + TwoDigits(f[2]);
}

EntryCheck Fail(const char* message) {
    // The message goes with an empty text; ok() looks only at the message.
    return {message, {}};
}

}  // namespace

std::optional<int> FieldNumber(std::string_view field) {
    // The second character must be a digit, so "5 " fails here.
    if (field.size() != 2 || !IsDigit(field[1])) return std::nullopt;
    const int last = field[1] - '0';
    if (IsDigit(field[0])) return (field[0] - '0') * 10 + last;
    // A leading blank counts as zero: " 5:30:00" gives hour 5.
    if (field[0] == ' ') return last;
    if (field[0] == '-') return -last;
    return std::nullopt;
}

int DaysInMonth(int month, int year) {
    // The leap test runs before the range test, so month 2 gives 29 for years 0, 4 ... 96.
    if (month == 2 && year % 4 == 0) return 29;
    // An out-of-range month gives 0 instead of reading past the table.
    if (month < 1 || month > 12) return 0;
    const auto pos = static_cast<size_t>(month * 2 - 2);
    return (kDaysOfMonths[pos] - '0') * 10 + (kDaysOfMonths[pos + 1] - '0');
}

EntryCheck CheckTimeEntry(std::string_view box) {
    const auto f = ThreeFields(box);
    if (!f) return Fail("Illegal format: Numeric values for HH:MM:SS is expected");
    // This runs after ThreeFields, so a field like "-5", which FieldNumber passes as -5, gets this
    // message rather than the format one.
    if (HasMinus(box)) {
        return Fail("Illegal Format: No '-' characters allowed; Only positive values for HH:MM:SS");
    }
    if ((*f)[0] < 0 || (*f)[0] > 23) return Fail("Illegal Format: Hours range is 00 through 23");
    if ((*f)[1] < 0 || (*f)[1] > 59) return Fail("Illegal Format: Minutes range is 00 through 59");
    if ((*f)[2] < 0 || (*f)[2] > 59) return Fail("Illegal Format: Seconds range is 00 through 59");
    // " 9.05.07" becomes "09:05:07".
    return {{}, JoinFields(*f, ':', ':')};
}

EntryCheck CheckDateEntry(std::string_view box) {
    const auto f = ThreeFields(box);
    if (!f) return Fail("Illegal format: Numeric values for MM/DD/YY is expected");
    if (HasMinus(box)) {
        return Fail("Illegal Format: No '-' characters allowed; Only positive values for MM/DD/YY");
    }
    const int month = (*f)[0], day = (*f)[1], year = (*f)[2];
    if (month < 1 || month > 12) return Fail("Illegal Format: Month range is 01 through 12");
    if (day < 1 || day > 31) return Fail("Illegal Format: Days range is 01 through 31");
    if (year < 0 || year > 99) return Fail("Illegal Format: Years range is 00 through 99");
    // The bound of 31 is checked first, then the month's own length. "02/29/24" passes because 24
    // divides by 4.
    if (day > DaysInMonth(month, year)) return Fail("Illegal Format: No such day in that month");
    // The logger has always been given the date with the separators the user typed.
    return {{}, JoinFields(*f, box[2], box[5])};
}

EntryCheck CheckIntervalEntry(std::string_view box) {
    const auto f = ThreeFields(box);
    if (!f) return Fail("Illegal format: Numeric values for HH:MM:SS is expected");
    if (HasMinus(box)) {
        return Fail("Illegal Format: No '-' characters allowed; Only positive values for HH:MM:SS");
    }
    // Hours reach 99 here, against the 23 allowed for a time of day.
    if ((*f)[0] < 0 || (*f)[0] > 99) return Fail("Illegal Format: Hours range is 00 through 99");
    if ((*f)[1] < 0 || (*f)[1] > 59) return Fail("Illegal Format: Minutes range is 00 through 59");
    if ((*f)[2] < 0 || (*f)[2] > 59) return Fail("Illegal Format: Seconds range is 00 through 59");
    // This is the only in-range value refused, which makes 00:00:01 the shortest interval.
    if ((*f)[0] == 0 && (*f)[1] == 0 && (*f)[2] == 0) {
        return Fail("Illegal Format: The minimum time allowed is one second");
    }
    return {{}, JoinFields(*f, ':', ':')};
}

}  // namespace kv
