/*
 * Parses and checks the text forms the records code takes: logger serials, ISO-style timestamps,
 * date-or-timestamp bounds and HH:MM:SS logging intervals. Each parser checks the fixed separator
 * positions first and then reads each numeric field with wholeField, so short text or any
 * non-digit yields nothing rather than a partial value.
 */
#include "records/StoredRecords.h"

#include <charconv>

#include "link/PortSearch.h"

namespace kv {

namespace {

bool isAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Reads exactly `length` decimal digits from `at`; nothing if the field runs past the end or holds
// any non-digit, so signs and blanks are refused.
std::optional<int> wholeField(std::string_view text, std::size_t at, std::size_t length) {
    if (at + length > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

constexpr std::size_t kDateLength = 10;  // "2026-03-01"
constexpr std::size_t kTimeLength = 19;  // "2026-03-01T10:00:00"

}  // namespace

bool IsLoggerSerial(std::string_view serial) {
    if (serial.empty() || serial.size() > kLongestSerial) return false;
    for (const char c : serial) {
        if (!isAlphanumeric(c)) return false;
    }
    // The lower length bound comes from SerialLength of the first two characters; a one-character
    // serial passes just its one character.
    return serial.size() >= SerialLength(serial.substr(0, 2));
}

std::optional<LoggerTime> parseIsoTime(std::string_view text) {
    // Separator positions are checked before any digit is read; whether month, day and the rest
    // are in range is left to makeLoggerTime.
    if (text.size() != kTimeLength || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const auto year = wholeField(text, 0, 4);
    const auto month = wholeField(text, 5, 2);
    const auto day = wholeField(text, 8, 2);
    const auto hour = wholeField(text, 11, 2);
    const auto minute = wholeField(text, 14, 2);
    const auto second = wholeField(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    return makeLoggerTime(*year, *month, *day, *hour, *minute, *second);
}

std::optional<LoggerTime> loggerTimeBound(std::string_view text, bool endOfDay) {
    if (text.size() == kDateLength) {
        const auto start = parseIsoTime(std::string(text) + "T00:00:00");
        if (!start) return std::nullopt;
        // A date alone covers a whole day: with endOfDay, "2026-03-01" becomes
        // 2026-03-02T00:00:00, the excluded end of a [since, until) range.
        return endOfDay ? *start + std::chrono::days{1} : *start;
    }
    return parseIsoTime(text);
}

std::optional<std::chrono::seconds> intervalOf(std::string_view text) {
    if (text.size() != 8 || text[2] != ':' || text[5] != ':') return std::nullopt;
    const auto hours = wholeField(text, 0, 2);
    const auto minutes = wholeField(text, 3, 2);
    const auto seconds = wholeField(text, 6, 2);
    // Hours may run to 99, but minutes and seconds stop at 59; "01:30:05" gives 3600 + 1800 + 5 =
    // 5405 seconds.
    if (!hours || !minutes || !seconds || *minutes > 59 || *seconds > 59) return std::nullopt;
    const std::chrono::seconds interval{*hours * 3600 + *minutes * 60 + *seconds};
    // "00:00:00" is refused, so a returned interval is always positive.
    if (interval.count() == 0) return std::nullopt;
    return interval;
}

}  // namespace kv
