/*
 * Runs download with and without --import on the virtual logger and checks what reaches the
 * history database. Records are compared as sets of (time, group, reading) keys read back from the
 * store and from the downloaded file. A download's history entry is found by the logger's serial
 * together with the SHA-256 digest of its file. Each VirtualCli keeps its logger and database
 * across its runs, so later commands in a test see what earlier ones stored.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "CliHarness.h"
#include "StoredRecordsTestUtil.h"
#include "history/Sha256.h"
#include "qthistory/RecordStore.h"

namespace kv::test {
namespace {

using Key = RecordKey;

// Reads every record stored for kLoggerSerial into a set, so any duplicate collapses and the
// result can be compared with KeysOfFile. The callback returns true to keep iterating, and a
// failed forEach reports the store's last error.
std::set<Key> StoredKeys(const std::string& database) {
    std::string error;
    RecordStore store(*ParseDatabaseAddress(database, error));
    std::set<Key> keys;
    EXPECT_TRUE(store.forEach({.serial = kLoggerSerial}, [&](const StoredRecord& s) {
        keys.emplace(isoTime(s.record.time), s.record.group, s.record.reading);
        return true;
    })) << store.lastError();
    return keys;
}

TEST(DownloadImport, EachDownloadIsImportedOnceWithItsHistoryEntry) {
    VirtualCli cli;
    const std::string database = cli.folder.name("history.sqlite");
    const std::string first = cli.folder.name("first.txt");
    // The fresh virtual logger holds 20 records, and all 20 are new in an empty database.
    const CliResult r = cli.run({"download", first, "--import", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\"imported\": {\"records\": 20, \"added\": 20, \"alreadyStored\": 0"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.err.find("download: 20 records imported into " + database + " (20 new)\n"),
              std::string::npos)
        << r.err;
    // The download's own history entry, found by its file's digest.
    std::string error;
    // If the file's digest cannot be computed, "-" is passed, no entry matches, and the size
    // assertion below fails.
    const std::string entry =
        KnownDownloadEntry(*ParseDatabaseAddress(database, error), kLoggerSerial,
                           history::Sha256OfFile(first).value_or("-"));
    // The entry must be a 36-character id, and the JSON result must name that same id.
    ASSERT_EQ(entry.size(), 36u);
    EXPECT_NE(r.out.find("\"historyEntry\": \"" + entry + "\""), std::string::npos) << r.out;

    // The same records again: nothing new.
    const CliResult again = cli.run({"download", cli.folder.name("second.txt"), "--import"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.err.find("(0 new)"), std::string::npos) << again.err;
    EXPECT_EQ(StoredKeys(database), KeysOfFile(first));

    // The logger's setup came with the download: its logging interval judges the gaps.
    const CliResult gaps = cli.run({"records", "--serial", kLoggerSerial, "--gaps"});
    ASSERT_EQ(gaps.exitCode, 0) << gaps.err;
    EXPECT_NE(gaps.out.find("(logger's setup)"), std::string::npos) << gaps.out;
}

TEST(DownloadImport, WithoutTheFlagNothingIsImportedAndALaterImportFindsTheDownload) {
    VirtualCli cli;
    const std::string file = cli.folder.name("d.txt");
    const CliResult r = cli.run({"download", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const CliResult query = cli.run({"records", "--serial", kLoggerSerial});
    // Nothing has been stored for this serial yet, so the query exits with 1.
    EXPECT_EQ(query.exitCode, 1) << query.err;
    // Imported later by hand, the file is still linked to its download by its digest.
    const CliResult later =
        cli.run({"records", "import", file, "--serial", kLoggerSerial, "--json"});
    ASSERT_EQ(later.exitCode, 0) << later.err;
    std::string error;
    const std::string entry =
        KnownDownloadEntry(*ParseDatabaseAddress(cli.folder.name("history.sqlite"), error),
                           kLoggerSerial, history::Sha256OfFile(file).value_or("-"));
    ASSERT_EQ(entry.size(), 36u);
    EXPECT_NE(later.out.find("\"historyEntry\": \"" + entry + "\""), std::string::npos)
        << later.out;
    // Another logger's download is not this file's.
    const CliResult other = cli.run({"records", "import", file, "--serial", "2900001", "--json"});
    EXPECT_NE(other.out.find("\"historyEntry\": null"), std::string::npos) << other.out;
}

TEST(DownloadImport, ACutDownloadImportsWhatItReceivedMarkedAsCut) {
    sim::LoggerConfig config;
    config.recordPeriodMs = 20;  // the line at 9600 baud paces it
    constexpr int kRecords = 250;
    VirtualCli cli(config, kRecords);
    const std::string file = cli.folder.name("cut.txt");
    // A signal once the download has written its first progress line.
    cli.everyStep = [done = false](VirtualCli& c) mutable {
        if (done || c.errSoFar().find(" lines\n") == std::string::npos) return;
        done = true;
        c.raiseSignal();
    };
    const CliResult r = cli.run({"download", file, "--import"});
    // 130 is the interrupted exit code, and the records received before the cut are still
    // imported.
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find(", marked as cut\n"), std::string::npos) << r.err;
    const auto kept = KeysOfFile(file);
    // With 250 records paced at 20 ms each, the cut lands partway through: at least 100 lines were
    // kept but not all, and the database holds exactly those.
    EXPECT_GE(kept.size(), 100u);
    EXPECT_LT(kept.size(), static_cast<std::size_t>(kRecords));
    EXPECT_EQ(StoredKeys(cli.folder.name("history.sqlite")), kept);
}

}  // namespace
}  // namespace kv::test
