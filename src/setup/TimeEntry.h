#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv {

// Checks of the typed time, date and logging interval. Each returns the first failing rule's
// message, or the text to send.
struct EntryCheck {
    std::string error;  // empty when the entry is good
    std::string text;   // the text to send when it is good

    bool ok() const { return error.empty(); }
};

inline constexpr const char* kEntryErrorTitle = "Entry Error:";

// A two-character field counts as a number when it is two digits, or a blank or a minus sign
// before one digit (" 5", "-5"). A minus is accepted here only so the sign rule can answer
// with its own, clearer message. Anything else ("5.", "+5", "5 ") is not a number.
std::optional<int> FieldNumber(std::string_view field);

// Days in a month; a two-digit year divisible by 4 (00 included) is a leap year.
int DaysInMonth(int month, int year);

// "HH:MM:SS", 24-hour; any separators are replaced by ":".
EntryCheck CheckTimeEntry(std::string_view box);
// "MM/DD/YY"; the separators are sent as typed, the fields as two digits.
EntryCheck CheckDateEntry(std::string_view box);
// "HH:MM:SS" from 00:00:01 to 99:59:59; separators replaced by ":".
EntryCheck CheckIntervalEntry(std::string_view box);

}  // namespace kv
