#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "HistoryTestUtil.h"
#include "history/EntryHash.h"
#include "qthistory/HistoryJournal.h"
#include "qthistory/SqlHistoryStore.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

namespace fs = std::filesystem;

// The largest file this process may write, as a full disk would stop it: a write past it fails
// (EFBIG) instead of raising SIGXFSZ. The soft limit goes back up to the hard one at the end.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

DatabaseAddress SqliteFile(const std::string& file) {
    DatabaseAddress a;
    a.file = file;
    return a;
}

// What SQLite itself says of the file, as another program would ask.
std::string IntegrityOf(const std::string& file) {
    std::string result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "integrity");
        db.setDatabaseName(QString::fromStdString(file));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("PRAGMA integrity_check") && q.next())
                result = q.value(0).toString().toStdString();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase("integrity");
    return result;
}

// The ids in the file, and whether every entry still meets its hash and its chain.
struct Evidence {
    std::set<std::string> ids;
    std::vector<std::string> failing;
};

Evidence EvidenceOf(const std::string& file) {
    Evidence found;
    SqlHistoryStore store(SqliteFile(file), false);
    const auto hashes = store.chainHashes("KV1234");
    EXPECT_TRUE(hashes.has_value()) << store.lastError();
    store.forEachWritten([&](const history::Entry& e) {
        found.ids.insert(e.id);
        if (history::EntryFailure(e, [&](const std::string& h) { return hashes->contains(h); }))
            found.failing.push_back(e.id);
        return true;
    });
    return found;
}

class DiskFaultsTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApplication(); }
    std::unique_ptr<JournalledStore> journalled() const {
        return std::make_unique<JournalledStore>(
            std::make_unique<SqlHistoryStore>(SqliteFile(database)), journal, "lab.sqlite");
    }
    TempFolder folder;
    std::string database = folder.name("history.sqlite");
    std::string journal = folder.name("journal.jsonl");
};

// The disk fills under the database: each entry the file cannot take waits in the journal, the
// file keeps every entry it had, whole and chained, and the next write once there is room
// delivers what waited.
TEST_F(DiskFaultsTest, AFullDiskUnderTheDatabaseKeepsTheEntryInTheJournal) {
    auto store = journalled();
    for (int n = 1; n <= 5; ++n) ASSERT_EQ(store->keep(SampleCalibration(n)), Kept::Database);
    const auto full = static_cast<rlim_t>(fs::file_size(database));

    std::set<std::string> inDatabase;
    std::set<std::string> waiting;
    {
        const FileSizeLimit disk(full);
        // An entry may still fit into the file's free room; the disk is full once one does not.
        for (int n = 6; n <= 200 && waiting.size() < 2; ++n) {
            const history::Entry e = SampleCalibration(n);
            const Kept kept = store->keep(e);
            ASSERT_NE(kept, Kept::Nowhere) << store->lastError();
            (kept == Kept::Database ? inDatabase : waiting).insert(e.id);
        }
    }
    ASSERT_EQ(waiting.size(), 2u) << "the file never filled";
    EXPECT_NE(store->lastError().find(journal), std::string::npos) << store->lastError();
    EXPECT_EQ(store->journalled(), 2);

    EXPECT_EQ(IntegrityOf(database), "ok");
    Evidence before = EvidenceOf(database);
    EXPECT_TRUE(before.failing.empty());
    for (const auto& id : waiting) EXPECT_FALSE(before.ids.contains(id)) << id;
    EXPECT_EQ(before.ids.size(), 5 + inDatabase.size());

    ASSERT_EQ(store->keep(SampleCalibration(500)), Kept::Database) << store->lastError();
    EXPECT_FALSE(fs::exists(journal));
    const Evidence after = EvidenceOf(database);
    EXPECT_TRUE(after.failing.empty());
    for (const auto& id : waiting) EXPECT_TRUE(after.ids.contains(id)) << id;
    EXPECT_EQ(after.ids.size(), before.ids.size() + 3);
}

// The database is out of reach and the disk under the journal fills in the middle of a line:
// the journal is cut back to the lines it had, byte for byte, and the entry is said to be lost,
// never left as half a line.
TEST_F(DiskFaultsTest, AFullDiskUnderTheJournalCutsTheLineBackAndSaysTheEntryIsLost) {
    auto inner = std::make_unique<MemoryStore>();
    MemoryStore* server = inner.get();
    server->up = false;
    JournalledStore store(std::move(inner), journal, "lab.sqlite");
    ASSERT_EQ(store.keep(SampleCalibration(1)), Kept::Journal);
    ASSERT_EQ(store.keep(SampleCalibration(2)), Kept::Journal);
    const std::string lines = folder.read("journal.jsonl");
    {
        const FileSizeLimit disk(lines.size() + 100);
        EXPECT_EQ(store.keep(SampleCalibration(3)), Kept::Nowhere);
    }
    EXPECT_NE(store.lastError().find("it is lost"), std::string::npos) << store.lastError();
    EXPECT_EQ(folder.read("journal.jsonl"), lines);

    server->up = true;
    ASSERT_EQ(store.flushJournal(), 2) << store.lastError();
    EXPECT_EQ(server->entries.size(), 2u);
    EXPECT_FALSE(fs::exists(store.damagedPath()));
}

// A program killed in the middle of its writes (SIGKILL, a power cut of the process) leaves a
// file SQLite brings back whole: every entry it reported kept is there, the chain unbroken, and
// a later program goes on writing to it. Three kills at different moments.
TEST_F(DiskFaultsTest, AWriterKilledMidWriteLeavesAWholeChainedFile) {
    std::set<std::string> reported;
    int next = 1;
    for (int round = 0; round < 3; ++round) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KV_KILLED_WRITER_DATABASE", QString::fromStdString(database));
        env.insert("KV_KILLED_WRITER_FIRST", QString::number(next));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start("/proc/self/exe", {"--gtest_filter=KilledWriter.DISABLED_WritesUntilKilled",
                                       "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(child.waitForStarted());
        // Killed after a different number of entries each round, while it goes on writing.
        const size_t killAfter = reported.size() + 3 + 4 * static_cast<size_t>(round);
        while (reported.size() < killAfter) {
            if (!child.canReadLine()) {
                ASSERT_TRUE(child.waitForReadyRead(30000)) << "the writer stopped writing";
                continue;
            }
            const std::string line = child.readLine().trimmed().toStdString();
            if (line.starts_with("kept ")) reported.insert(line.substr(5));
        }
        ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(30000));
        while (child.canReadLine()) {
            const std::string line = child.readLine().trimmed().toStdString();
            if (line.starts_with("kept ")) reported.insert(line.substr(5));
        }

        EXPECT_EQ(IntegrityOf(database), "ok") << "round " << round;
        const Evidence found = EvidenceOf(database);
        EXPECT_TRUE(found.failing.empty()) << "round " << round;
        for (const auto& id : reported) EXPECT_TRUE(found.ids.contains(id)) << id;
        // At most the entry in flight when the kill came arrived unreported.
        EXPECT_LE(found.ids.size(), reported.size() + 1);
        next += 1000;
    }
    EXPECT_FALSE(fs::exists(journal + ".damaged"));
}

// The writer of the test above, run as a process of its own (it leaves no folder behind when
// killed); not run by itself.
TEST(KilledWriter, DISABLED_WritesUntilKilled) {
    EnsureQtApplication();
    const char* file = std::getenv("KV_KILLED_WRITER_DATABASE");
    const char* first = std::getenv("KV_KILLED_WRITER_FIRST");
    ASSERT_TRUE(file != nullptr && first != nullptr);
    JournalledStore store(std::make_unique<SqlHistoryStore>(SqliteFile(file)),
                          (fs::path(file).parent_path() / "journal.jsonl").string(), "lab.sqlite");
    for (int n = std::atoi(first);; ++n) {
        const history::Entry e = SampleCalibration(n);
        ASSERT_EQ(store.keep(e), Kept::Database) << store.lastError();
        std::printf("kept %s\n", e.id.c_str());
        std::fflush(stdout);
    }
}

}  // namespace
}  // namespace kv::test
