#pragma once

// Record files of a logger for the database's tests: groups logging every ten minutes, and the
// databases they go into (a SQLite file, or a fresh database on the throwaway server).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../history/PostgresCluster.h"
#include "records/RecordFileReader.h"
#include "sim/RecordLines.h"
#include "support/TempFolder.h"

namespace kv::test {

inline constexpr const char* kLoggerSerial = "2900000";
inline constexpr int kTenMinutesS = 600;

// The logger's "MM/DD/YY HH:MM:SS" of a moment `seconds` after 2026-03-01 00:00:00.
inline std::string LoggerClock(long long seconds) {
    using namespace std::chrono;
    const auto t = local_days{year{2026} / 3 / 1} + std::chrono::seconds(seconds);
    const auto day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss clock{t - day};
    char text[32];
    std::snprintf(text, sizeof text, "%02u/%02u/%02d %02d:%02d:%02d",
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(date.year()) % 100, static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

// The reading a group's record number `n` has: distinct per group and record, with decimals
// that a float would not keep.
inline double ReadingOf(int group, long long n) {
    return group * 1000 + static_cast<double>(n % 9973) / 7.0;
}

// Records `from` to `to` - 1 of each group, ten minutes apart, in the order the logger stores
// them (by time, then group); every fifth record with a position.
inline std::string RecordFileText(long long from, long long to, std::vector<int> groups = {1, 2}) {
    std::string text;
    int number = 1;
    for (long long n = from; n < to; ++n) {
        for (const int group : groups) {
            sim::LoggerRecord r;
            r.number = number++ % 10000;
            r.group = group;
            r.dateTime = LoggerClock(n * kTenMinutesS);
            r.units = "mg/L";
            r.value = ReadingOf(group, n);
            if (n % 5 == 0) {
                r.position = sim::LoggerRecord::Position{'N', 47, 12.5, 'W', 122, 30.25};
            }
            text += sim::formatRecordLine(r) + "\r\n";
        }
    }
    return text;
}

// A record as the files and the database both give it back: time, group, reading.
using RecordKey = std::tuple<std::string, int, double>;

inline std::set<RecordKey> KeysOfFile(const std::string& path) {
    std::string error;
    const auto file = readRecordFile(path, error);
    EXPECT_TRUE(file) << error;
    std::set<RecordKey> keys;
    if (!file) return keys;
    for (const Record& r : file->records) keys.emplace(isoTime(r.time), r.group, r.reading);
    return keys;
}

// A database for one test: a SQLite file in the test's folder, or a fresh database on the
// program's throwaway PostgreSQL server.
struct TestDatabase {
    enum class Engine { Sqlite, Postgres };
    Engine engine = Engine::Sqlite;
    const char* name = "sqlite";
};

inline std::string EngineName(const ::testing::TestParamInfo<TestDatabase>& info) {
    return info.param.name;
}

inline const std::vector<TestDatabase>& BothDatabases() {
    static const std::vector<TestDatabase> both{{TestDatabase::Engine::Sqlite, "sqlite"},
                                                {TestDatabase::Engine::Postgres, "postgresql"}};
    return both;
}

inline int databasesMade = 0;

// The address of a new, empty database of the engine; skips the test when no PostgreSQL server
// can be run here.
inline std::string FreshDatabase(const TestDatabase& db, const TempFolder& folder) {
    if (db.engine == TestDatabase::Engine::Sqlite) return folder.name("records.sqlite");
    PostgresCluster* cluster = PostgresCluster::Shared();
    if (cluster == nullptr) return {};
    const std::string name = "records_" + std::to_string(++databasesMade);
    if (!cluster->Psql("postgres", "CREATE DATABASE " + name)) return {};
    return cluster->Address(name);
}

}  // namespace kv::test
