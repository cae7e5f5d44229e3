#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <filesystem>

#include "HistoryTestUtil.h"
#include "qthistory/EntryJson.h"
#include "qthistory/SqlHistoryStore.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureQtApplication(); }
    DatabaseAddress address(const std::string& leaf = "h/history.sqlite") const {
        DatabaseAddress s;
        s.file = folder.name(leaf);
        return s;
    }
    TempFolder folder;
};

std::vector<std::string> Ids(const std::vector<history::Entry>& entries) {
    std::vector<std::string> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    return ids;
}

TEST_F(SqliteStoreTest, AnEmptyFileIsMigratedAndKeepsItsEntries) {
    {
        SqlHistoryStore store(address());
        EXPECT_EQ(store.schemaVersion(), 1) << store.lastError();
        ASSERT_TRUE(store.add(SampleCalibration(1))) << store.lastError();
    }
    // Opened again: no second migration, the entry read back whole.
    SqlHistoryStore again(address());
    EXPECT_EQ(again.schemaVersion(), 1);
    const auto found = again.find(SampleCalibration(1).id);
    ASSERT_TRUE(found.has_value()) << again.lastError();
    EXPECT_EQ(history::ToJsonLine(*found), history::ToJsonLine(SampleCalibration(1)));
    EXPECT_FALSE(again.find("no-such-id").has_value());
}

TEST_F(SqliteStoreTest, AddingAnIdAgainKeepsOneEntry) {
    SqlHistoryStore store(address());
    history::Entry changed = SampleCalibration(7);
    ASSERT_TRUE(store.add(SampleCalibration(7)));
    std::get<history::Calibration>(changed.detail).title = "changed";
    EXPECT_TRUE(store.add(changed));
    EXPECT_TRUE(store.addAll({SampleCalibration(7), SampleCalibration(8)}));
    const auto all = store.list({});
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->size(), 2u);
    // The first write stands: an entry is history, not a record to update.
    EXPECT_EQ(std::get<history::Calibration>(store.find(changed.id)->detail).title, "Nitrate");
}

TEST_F(SqliteStoreTest, ListsNewestFirstAndFiltersBySerialGroupAndKind) {
    SqlHistoryStore store(address());
    ASSERT_TRUE(store.addAll({SampleCalibration(5, "A", 3), SampleCalibration(9, "A", 4),
                              SampleDownload(7, "A"), SampleCalibration(2, "B", 3),
                              SampleDownload(11, "B")}));
    struct Case {
        std::optional<std::string> serial;
        std::optional<int> group;
        std::optional<history::Kind> kind;
        std::vector<int> numbers;  // newest first
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, {11, 9, 7, 5, 2}},
        {"A", std::nullopt, std::nullopt, {9, 7, 5}},
        {std::nullopt, 3, std::nullopt, {5, 2}},
        {"A", 4, std::nullopt, {9}},
        {std::nullopt, std::nullopt, history::Kind::Download, {11, 7}},
        {"B", std::nullopt, history::Kind::Calibration, {2}},
        {"C", std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (const int n : c.numbers) expected.push_back(SampleCalibration(n).id);
        HistoryQuery query;
        query.serial = c.serial;
        query.group = c.group;
        query.kind = c.kind;
        const auto listed = store.list(query);
        ASSERT_TRUE(listed.has_value()) << store.lastError();
        EXPECT_EQ(Ids(*listed), expected);
    }
}

TEST_F(SqliteStoreTest, AFileThatCannotBeOpenedSaysSoAndNothingIsListed) {
    folder.write("plain", "not a folder");
    SqlHistoryStore store(address("plain/history.sqlite"));
    EXPECT_FALSE(store.add(SampleCalibration(1)));
    EXPECT_FALSE(store.list({}).has_value());
    EXPECT_NE(store.lastError().find("plain/history.sqlite"), std::string::npos)
        << store.lastError();
}

TEST_F(SqliteStoreTest, ADatabaseOfANewerProgramIsNotTouched) {
    {
        SqlHistoryStore store(address());
        ASSERT_TRUE(store.open());
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "newer");
        db.setDatabaseName(QString::fromStdString(address().file));
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("INSERT INTO schema_version (version) VALUES (99)");
        db.close();
    }
    QSqlDatabase::removeDatabase("newer");
    SqlHistoryStore store(address());
    EXPECT_FALSE(store.add(SampleCalibration(1)));
    EXPECT_NE(store.lastError().find("newer program"), std::string::npos) << store.lastError();
}

TEST(DatabaseSpecTest, ServerAddressesAndFiles) {
    struct Case {
        std::string text;
        bool ok;
        DatabaseAddress::Engine engine;
        std::string user, host, database;
        int port;
    };
    const Case cases[] = {
        {"lab.sqlite", true, DatabaseAddress::Engine::Sqlite, "", "", "", 5432},
        {"postgresql://tech@db.lab/history", true, DatabaseAddress::Engine::Postgres, "tech",
         "db.lab", "history", 5432},
        {"postgres://tech@10.0.0.5:6543/h", true, DatabaseAddress::Engine::Postgres, "tech",
         "10.0.0.5", "h", 6543},
        {"postgresql://tech@%2Ftmp%2Fpg/h", true, DatabaseAddress::Engine::Postgres, "tech",
         "/tmp/pg", "h", 5432},
        {"postgresql://tech@localhost/h?host=/run/pg", true, DatabaseAddress::Engine::Postgres,
         "tech", "/run/pg", "h", 5432},
        {"postgresql://db.lab/history", false, {}, "", "", "", 0},
        {"postgresql://tech@db.lab", false, {}, "", "", "", 0},
        {"postgresql://tech@db.lab:x/h", false, {}, "", "", "", 0},
        {"", false, {}, "", "", "", 0},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto address = ParseDatabaseAddress(c.text, error);
        ASSERT_EQ(address.has_value(), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(address->engine, c.engine) << c.text;
        if (c.engine == DatabaseAddress::Engine::Sqlite) {
            EXPECT_EQ(address->file, c.text);
            continue;
        }
        EXPECT_EQ(address->user, c.user) << c.text;
        EXPECT_EQ(address->host, c.host) << c.text;
        EXPECT_EQ(address->database, c.database) << c.text;
        EXPECT_EQ(address->port, c.port) << c.text;
    }
}

}  // namespace
}  // namespace kv::test
