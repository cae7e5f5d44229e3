#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "StoredRecordsTestUtil.h"
#include "qthistory/RecordStore.h"
#include "ui/QtApp.h"

// The fault table of an import: cut by SIGKILL, by a full disk, by a server that goes away, and
// two imports at once. Each ends with everything of the file or nothing of it, and the next
// import completes what a cut one left.

namespace kv::test {
namespace {

// Two batches and a half: a cut after the first batch has written records in its transaction.
constexpr long long kRecordsPerGroup = RecordStore::kBatch * 5 / 4;  // two groups

DatabaseAddress AddressOf(const std::string& text) {
    std::string error;
    const auto address = ParseDatabaseAddress(text, error);
    EXPECT_TRUE(address) << error;
    return address.value_or(DatabaseAddress{});
}

RecordImportSource Source() {
    RecordImportSource source;
    source.serial = kLoggerSerial;
    source.operatorName = "tester";
    source.host = "bench";
    source.program = "test";
    return source;
}

long long StoredCount(const std::string& database) {
    RecordStore store(AddressOf(database));
    const auto groups = store.groups(kLoggerSerial);
    EXPECT_TRUE(groups) << store.lastError();
    long long count = 0;
    for (const auto& g : groups.value_or(std::vector<RecordStore::GroupSpan>{})) count += g.count;
    return count;
}

// Runs `work` in a forked child, as another program would; its exit status.
int InChild(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(work());
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

class RecordStoreFaults : public ::testing::TestWithParam<TestDatabase> {
protected:
    void SetUp() override {
        qtApp();
        database = FreshDatabase(GetParam(), folder);
        if (database.empty()) {
            if (!PostgresCluster::Available()) GTEST_SKIP() << "PostgreSQL is not installed here";
            FAIL() << PostgresCluster::SharedLog();
        }
        folder.write("big.txt", RecordFileText(0, kRecordsPerGroup));
        file = folder.name("big.txt");
    }
    std::optional<RecordImportResult> Import(const std::string& path,
                                             const std::function<void(long long)>& after = {}) {
        RecordStore store(AddressOf(database));
        auto result = store.importFile(path, Source(), {}, after);
        error = store.lastError();
        return result;
    }

    TempFolder folder;
    std::string database;
    std::string file;
    std::string error;
};

TEST_P(RecordStoreFaults, AnImportKilledHalfWayLeavesNothingAndTheNextCompletesIt) {
    const int status = InChild([&] {
        Import(file, [](long long) { ::raise(SIGKILL); });
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    EXPECT_EQ(StoredCount(database), 0);
    const auto again = Import(file);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->added, 2 * kRecordsPerGroup);
    EXPECT_EQ(StoredCount(database), 2 * kRecordsPerGroup);
}

TEST_P(RecordStoreFaults, TwoOverlappingImportsAtOnceStoreEachRecordOnce) {
    folder.write("late.txt", RecordFileText(kRecordsPerGroup / 2, kRecordsPerGroup * 3 / 2));
    const std::string late = folder.name("late.txt");
    // Both start before either ends: each waits for the other only where the logger's records
    // are written.
    const pid_t a = ::fork();
    if (a == 0) ::_exit(Import(file) ? 0 : 1);
    const pid_t b = ::fork();
    if (b == 0) ::_exit(Import(late) ? 0 : 1);
    int statusA = 0;
    int statusB = 0;
    ::waitpid(a, &statusA, 0);
    ::waitpid(b, &statusB, 0);
    EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0) << statusA;
    EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0) << statusB;
    EXPECT_EQ(StoredCount(database), 2 * kRecordsPerGroup * 3 / 2);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordStoreFaults, ::testing::ValuesIn(BothDatabases()),
                         EngineName);

TEST(RecordStoreDiskFull, AFullDiskLeavesNothingAndTheNextImportCompletesIt) {
    qtApp();
    TempFolder folder;
    const std::string database = folder.name("records.sqlite");
    folder.write("small.txt", RecordFileText(0, 10));
    folder.write("big.txt", RecordFileText(0, kRecordsPerGroup));
    {
        RecordStore store(AddressOf(database));
        ASSERT_TRUE(store.importFile(folder.name("small.txt"), Source())) << store.lastError();
    }
    const auto size = std::filesystem::file_size(database);
    // The disk fills a little way into the import: no file of the program may grow further.
    const int status = InChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{size + 256 * 1024, size + 256 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        RecordStore store(AddressOf(database));
        const bool imported = store.importFile(folder.name("big.txt"), Source()).has_value();
        const bool said = store.lastError().find("history database") != std::string::npos;
        return !imported && said ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(StoredCount(database), 20);
    RecordStore store(AddressOf(database));
    const auto again = store.importFile(folder.name("big.txt"), Source());
    ASSERT_TRUE(again) << store.lastError();
    EXPECT_EQ(again->added, 2 * kRecordsPerGroup - 20);
    EXPECT_EQ(StoredCount(database), 2 * kRecordsPerGroup);
}

TEST(RecordStoreServerGone, AServerThatGoesAwayLeavesNothingAndTheNextImportCompletesIt) {
    qtApp();
    TempFolder folder;
    const std::string database = FreshDatabase(BothDatabases()[1], folder);
    if (database.empty()) {
        if (!PostgresCluster::Available()) GTEST_SKIP() << "PostgreSQL is not installed here";
        FAIL() << PostgresCluster::SharedLog();
    }
    PostgresCluster& cluster = *PostgresCluster::Shared();
    folder.write("big.txt", RecordFileText(0, kRecordsPerGroup));
    {
        RecordStore store(AddressOf(database));
        bool stopped = false;
        const auto cut = store.importFile(folder.name("big.txt"), Source(), {}, [&](long long) {
            if (!stopped) cluster.Stop();
            stopped = true;
        });
        EXPECT_FALSE(cut);
        EXPECT_NE(store.lastError().find("history database"), std::string::npos)
            << store.lastError();
        ASSERT_TRUE(cluster.Resume()) << cluster.Log();
        // The same store, once the server is back.
        const auto again = store.importFile(folder.name("big.txt"), Source());
        ASSERT_TRUE(again) << store.lastError();
        EXPECT_EQ(again->added, 2 * kRecordsPerGroup);
    }
    EXPECT_EQ(StoredCount(database), 2 * kRecordsPerGroup);
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The administrator's script makes the records' tables too: a technician of the recorder role
// imports and reads them with no right to create tables, and nobody changes or removes what was
// imported, not even the owner.
TEST(RecordStoreOnALabsServer, TechniciansImportAndReadAndNobodyChangesTheRecords) {
    qtApp();
    TempFolder folder;
    PostgresCluster* cluster = PostgresCluster::Shared();
    if (cluster == nullptr) {
        if (!PostgresCluster::Available()) GTEST_SKIP() << "PostgreSQL is not installed here";
        FAIL() << PostgresCluster::SharedLog();
    }
    ASSERT_TRUE(cluster->Psql("postgres", "CREATE DATABASE records_lab")) << cluster->Log();
    ASSERT_TRUE(cluster->Psql("records_lab",
                              std::string(KV_SOURCE_DIR) + "/sql/dba-setup-postgresql.sql", true))
        << cluster->Log();
    ASSERT_TRUE(cluster->Psql(
        "records_lab", "CREATE ROLE ria LOGIN PASSWORD 'ria-pw' IN ROLE keldervox_recorder"));
    const std::string ria = cluster->TlsAddress("ria:ria-pw", "localhost", "records_lab") +
                            "?sslmode=verify-full&sslrootcert=" + cluster->CaFile();
    folder.write("d.txt", RecordFileText(0, 10));
    RecordStore store(AddressOf(ria));
    const auto imported = store.importFile(folder.name("d.txt"), Source());
    ASSERT_TRUE(imported) << store.lastError();
    EXPECT_EQ(imported->added, 20);
    EXPECT_EQ(StoredCount(ria), 20);
    for (const char* change :
         {"UPDATE field_records SET reading = 0", "DELETE FROM field_records",
          "UPDATE record_imports SET file_sha256 = ''", "DELETE FROM record_imports"}) {
        EXPECT_FALSE(cluster->Psql("records_lab", change)) << change;
    }
    EXPECT_EQ(StoredCount(ria), 20);
}

}  // namespace
}  // namespace kv::test
