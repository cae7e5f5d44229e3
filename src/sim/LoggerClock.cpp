/*
 * Simulates the logger's clock as a count of seconds since the system clock's epoch, paired with
 * the caller's millisecond timestamp at which that count held. Reading the clock adds the whole
 * seconds passed since that timestamp. Setting the clock, whole or in part, re-bases both values
 * at the given timestamp. Callers pass every timestamp, so the same nowMs always gives the same
 * fields.
 */
#include "sim/LoggerClock.h"

#include <chrono>
#include <cstdio>

namespace kv::sim {

namespace {

using namespace std::chrono;

constexpr int64_t kSecondsPerDay = 86400;

int64_t floorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    // Rounds toward minus infinity, where C++ division rounds toward zero. floorDiv(-1, 1000) is
    // -1, not 0, so 1 ms before the base reads as the previous second.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t toSeconds(const LoggerClock::Fields& f) {
    const sys_days d =
        year{f.year} / month{static_cast<unsigned>(f.month)} / day{static_cast<unsigned>(f.day)};
    return static_cast<int64_t>(d.time_since_epoch().count()) * kSecondsPerDay + f.hour * 3600 +
           f.minute * 60 + f.second;
}

}  // namespace

LoggerClock::LoggerClock() {
    set(Fields{2024, 1, 1, 0, 0, 0}, 0);
}

void LoggerClock::set(const Fields& fields, int64_t nowMs) {
    baseSeconds_ = toSeconds(fields);
    baseMs_ = nowMs;
}

LoggerClock::Fields LoggerClock::at(int64_t nowMs) const {
    const int64_t total = baseSeconds_ + floorDiv(nowMs - baseMs_, 1000);
    // Because days is floored, secs stays in 0..86399 even for totals before the epoch. A total of
    // 90061 gives day 1 and 3661 s, that is 01:01:01.
    const int64_t days = floorDiv(total, kSecondsPerDay);
    const int64_t secs = total - days * kSecondsPerDay;
    const year_month_day ymd{sys_days{std::chrono::days{days}}};
    Fields f;
    f.year = static_cast<int>(ymd.year());
    f.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    f.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    f.hour = static_cast<int>(secs / 3600);
    f.minute = static_cast<int>(secs / 60 % 60);
    f.second = static_cast<int>(secs % 60);
    return f;
}

void LoggerClock::setTimeOfDay(int hour, int minute, int second, int64_t nowMs) {
    // Reads the present date first so only the time of day changes. Re-basing at nowMs also drops
    // the part of a second already elapsed.
    Fields f = at(nowMs);
    f.hour = hour;
    f.minute = minute;
    f.second = second;
    set(f, nowMs);
}

void LoggerClock::setDate(int month, int day, int twoDigitYear, int64_t nowMs) {
    Fields f = at(nowMs);
    // A two-digit year is always placed in 2000..2099.
    f.year = 2000 + twoDigitYear;
    f.month = month;
    f.day = day;
    set(f, nowMs);
}

std::string LoggerClock::text(int64_t nowMs) const {
    const Fields f = at(nowMs);
    char buf[32];
    // year % 100 gives the same two-digit form that setDate takes.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d:%02d", f.month, f.day, f.year % 100,
                  f.hour, f.minute, f.second);
    return buf;
}

bool LoggerClock::validDate(int month, int day, int twoDigitYear) {
    // Out-of-range fields are turned away before year_month_day is built. ok() then rejects days
    // past the month's end, following Gregorian leap years.
    if (twoDigitYear < 0 || twoDigitYear > 99 || month < 1 || month > 12 || day < 1) return false;
    const year_month_day ymd{year{2000 + twoDigitYear},
                             std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    return ymd.ok();
}

}  // namespace kv::sim
