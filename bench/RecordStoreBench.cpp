// Field records in the database: a record file of N records (default 1,000,000: four groups of
// one logger every ten minutes, about 4.75 years) imported by `records import` into SQLite and
// into PostgreSQL (a throwaway server of its own, as the tests run), each import in a process of
// its own (wall clock, CPU and peak memory); beside them the same records as CSV loaded by
// `sqlite3 .import` and by `psql \copy` into a table with the same key. Then the query of one
// group over one year (about 52,000 records) as `records --serial S --group N --since --until`
// reads it, beside `sqlite3` and `psql` selecting the same rows; and the records viewer's read of
// all of them (the file viewer's goal: shown in under 1.5 s and 150 MB at 1,000,000).
// Goals: the import under 5 s into SQLite and under 10 s into PostgreSQL with flat memory; the
// query under 0.2 s.
//
//   bench_record_store [RECORDS]
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "RecordBenchProcess.h"
#include "engine/TextNumbers.h"
#include "history/PostgresCluster.h"
#include "qthistory/RecordStore.h"
#include "qthistory/StoredRecordTable.h"
#include "records/RecordCsv.h"

namespace {

constexpr int kDefaultRecords = 1000000;
constexpr int kGroups = 4;
constexpr int kIntervalS = 600;
constexpr const char* kSerial = "2900000";
constexpr double kSqliteGoalS = 5.0;
constexpr double kPostgresGoalS = 10.0;
constexpr double kQueryGoalS = 0.2;
constexpr int kQueryRepeats = 5;

// The logger's record file, and the same records as CSV in the table's columns for the tools.
void writeFiles(const std::string& records, const std::string& csv, int count) {
    using namespace std::chrono;
    std::ofstream out(records, std::ios::binary | std::ios::trunc);
    std::ofstream table(csv, std::ios::binary | std::ios::trunc);
    table << "serial,logged_at,group_number,reading,latitude,longitude,units,title,import_id\n";
    const local_days start{year(2020) / 1 / 1};
    for (int n = 0; n < count; ++n) {
        const auto at = start + seconds(static_cast<long long>(n / kGroups) * kIntervalS);
        kv::sim::LoggerRecord r;
        r.number = n % 10000;
        r.group = 1 + n % kGroups;
        r.dateTime = kv::bench::loggerMinuteText(at);
        r.units = "mg/L";
        r.value = 100 + 50 * ((n * 7919) % 1000) / 1000.0;
        if (n % 4 == 3)
            r.position = kv::sim::LoggerRecord::Position{'N', 45, 30.125, 'W', 122, 15.5};
        const std::string line = kv::sim::formatRecordLine(r);
        out << line << "\r\n";
        const auto read = kv::readRecordLine(line);
        table << kSerial << ',' << kv::isoTime(read.record->time) << ',' << r.group << ','
              << kv::ShortestNumber(read.record->reading) << ',';
        if (read.record->position) {
            table << kv::ShortestNumber(read.record->position->latitude) << ','
                  << kv::ShortestNumber(read.record->position->longitude);
        } else {
            table << ',';
        }
        table << ",mg/L,,1\n";
    }
}

kv::DatabaseAddress addressOf(const std::string& text) {
    std::string error;
    const auto address = kv::ParseDatabaseAddress(text, error);
    if (!address) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(1);
    }
    return *address;
}

int importInto(const std::string& database, const std::string& file) {
    kv::RecordStore store(addressOf(database));
    kv::RecordImportSource source;
    source.serial = kSerial;
    source.operatorName = "bench";
    source.host = "bench";
    source.program = "bench";
    const auto imported = store.importFile(file, source);
    if (!imported) {
        std::fprintf(stderr, "import failed: %s\n", store.lastError().c_str());
        return 1;
    }
    return 0;
}

// The best of a few runs of the year's query of group 2, in this process: seconds, records.
std::pair<double, long long> query(const std::string& database) {
    kv::RecordStore store(addressOf(database));
    kv::StoredRecordQuery q;
    q.serial = kSerial;
    q.group = 2;
    q.since = kv::loggerTimeBound("2021-01-01", false);
    q.until = kv::loggerTimeBound("2021-12-31", true);
    double best = 1e9;
    long long rows = 0;
    for (int i = 0; i < kQueryRepeats; ++i) {
        rows = 0;
        const auto started = std::chrono::steady_clock::now();
        if (!store.forEach(q, [&](const kv::StoredRecord&) {
                ++rows;
                return true;
            })) {
            std::fprintf(stderr, "query failed: %s\n", store.lastError().c_str());
            return {-1, 0};
        }
        best = std::min(
            best,
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    return {best, rows};
}

// What the records viewer reads before it draws: every record of the logger, into its table.
int readForViewer(const std::string& database, long long expected) {
    kv::RecordStore store(addressOf(database), true);
    kv::StoredRecordQuery q;
    q.serial = kSerial;
    kv::GroupTitles titles;
    std::string error;
    const auto file = kv::ReadStoredRecordTable(store, q, {}, titles, error);
    if (!file || static_cast<long long>(file->records.size()) != expected) {
        std::fprintf(stderr, "viewer's read failed: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

double wallOf(const std::function<bool()>& work) {
    const auto started = std::chrono::steady_clock::now();
    if (!work()) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void line(const char* what, const kv::bench::ProcessFigures& f, double goal = 0) {
    std::printf("%-44s %7.2f s wall %7.2f s CPU %7.1f MB peak%s\n", what, f.wallSeconds,
                f.cpuSeconds, f.peakMb,
                goal > 0 ? (f.wallSeconds < goal ? "  (goal met)" : "  (GOAL MISSED)") : "");
}

const char* kSelectSqlite =
    "SELECT logged_at, group_number, reading, latitude, longitude, units, title FROM "
    "field_records WHERE serial = '2900000' AND group_number = 2 AND logged_at >= "
    "'2021-01-01T00:00:00' AND logged_at < '2022-01-01T00:00:00' ORDER BY logged_at, "
    "group_number, reading";

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultRecords;
    kv::test::TempFolder folder;
    const std::string records = folder.name("records.txt");
    const std::string csv = folder.name("records.csv");
    writeFiles(records, csv, count);
    std::printf("%d records of one logger, %d groups, every %d s\n\n", count, kGroups, kIntervalS);

    // SQLite.
    const std::string sqlite = folder.name("records.sqlite");
    line("records import into SQLite",
         kv::bench::inChild([&] { return importInto(sqlite, records); }), kSqliteGoalS);
    const std::string plain = folder.name("plain.sqlite");
    kv::bench::inChild([&] { return kv::RecordStore(addressOf(plain)).open() ? 0 : 1; });
    line("sqlite3 .import of the same CSV (same key)",
         kv::bench::program(
             {"/usr/bin/sqlite3", plain, ".import --csv --skip 1 " + csv + " field_records"}));
    const auto [sqliteQuery, sqliteRows] = query(sqlite);
    std::printf("%-44s %7.3f s (%lld records)%s\n", "query of one group over a year, SQLite",
                sqliteQuery, sqliteRows,
                sqliteQuery < kQueryGoalS ? "  (goal met)" : "  (GOAL MISSED)");
    line("sqlite3 selecting the same rows",
         kv::bench::program({"/usr/bin/sqlite3", sqlite, kSelectSqlite}));
    line("the viewer's read of all records, SQLite",
         kv::bench::inChild([&] { return readForViewer(sqlite, count); }));

    // PostgreSQL: a throwaway server of its own.
    if (!kv::test::PostgresCluster::Available()) {
        std::printf("\nPostgreSQL is not installed here: its figures are left out.\n");
        return 0;
    }
    kv::test::PostgresCluster cluster;
    if (!cluster.Start() || !cluster.Psql("postgres", "CREATE DATABASE plain")) {
        std::fprintf(stderr, "the PostgreSQL server did not start:\n%s\n", cluster.Log().c_str());
        return 1;
    }
    std::printf("\n");
    const std::string server = cluster.Address("history");
    line("records import into PostgreSQL",
         kv::bench::inChild([&] { return importInto(server, records); }), kPostgresGoalS);
    kv::bench::inChild(
        [&] { return kv::RecordStore(addressOf(cluster.Address("plain"))).open() ? 0 : 1; });
    // The import the CSV's records name.
    cluster.Psql("plain",
                 "INSERT INTO record_imports (id, serial, file, file_sha256, cut, records_read, "
                 "records_added, unreadable_lines, operator, host, program) VALUES (1, '2900000', "
                 "'records.csv', '', false, 0, 0, 0, 'bench', 'bench', 'bench')");
    const double copy = wallOf([&] {
        return cluster.Psql("plain", "\\copy field_records FROM '" + csv + "' CSV HEADER");
    });
    std::printf("%-44s %7.2f s wall\n", "psql \\copy of the same CSV (same key)", copy);
    const auto [pgQuery, pgRows] = query(server);
    std::printf("%-44s %7.3f s (%lld records)%s\n", "query of one group over a year, PostgreSQL",
                pgQuery, pgRows, pgQuery < kQueryGoalS ? "  (goal met)" : "  (GOAL MISSED)");
    const double select = wallOf([&] { return cluster.Psql("history", kSelectSqlite); });
    std::printf("%-44s %7.3f s wall (with psql's start)\n", "psql selecting the same rows", select);
    line("the viewer's read of all records, PostgreSQL",
         kv::bench::inChild([&] { return readForViewer(server, count); }));
    return 0;
}
