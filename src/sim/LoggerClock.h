#pragma once

#include <cstdint>
#include <string>

namespace kv::sim {

// The logger's real-time clock. It runs on the time value the logger is driven with, so a
// test on virtual time sees it advance exactly as far as the test advances.
class LoggerClock {
public:
    struct Fields {
        int year = 2000;  // four digits
        int month = 1;
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };

    LoggerClock();  // 01/01/24 00:00:00 at time 0
    void set(const Fields& fields, int64_t nowMs);
    Fields at(int64_t nowMs) const;

    // STM and SDT change one half and keep the other.
    void setTimeOfDay(int hour, int minute, int second, int64_t nowMs);
    void setDate(int month, int day, int twoDigitYear, int64_t nowMs);

    // "MM/DD/YY HH:MM:SS", the form of the record lines.
    std::string text(int64_t nowMs) const;

    static bool validDate(int month, int day, int twoDigitYear);

private:
    int64_t baseSeconds_ = 0;  // seconds since 1970 at baseMs_
    int64_t baseMs_ = 0;
};

}  // namespace kv::sim
