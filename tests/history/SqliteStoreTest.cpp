#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <filesystem>

#include "HistoryTestUtil.h"
#include "history/EntryHash.h"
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
        EXPECT_EQ(store.schemaVersion(), kHistorySchemaVersion) << store.lastError();
        ASSERT_TRUE(store.add(SampleCalibration(1))) << store.lastError();
    }
    // Opened again: no second migration, the entry read back whole.
    SqlHistoryStore again(address());
    EXPECT_EQ(again.schemaVersion(), kHistorySchemaVersion);
    auto found = again.find(SampleCalibration(1).id);
    ASSERT_TRUE(found.has_value()) << again.lastError();
    // The first entry of its logger: chained to nothing, its hash over what was written.
    EXPECT_EQ(found->previousHash, "");
    EXPECT_EQ(found->hash, history::EntryHash(*found));
    found->hash.clear();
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

TEST(DatabaseAddressTest, ServerParametersGoToTheDriverAndNoPasswordIsShown) {
    struct Case {
        std::string text;
        bool ok;
        std::vector<std::pair<std::string, std::string>> parameters;  // as libpq gets them
    };
    const Case cases[] = {
        {"lab.sqlite", true, {}},
        {"postgresql://tech@db.lab/history",
         true,
         {{"dbname", "history"}, {"user", "tech"}, {"host", "db.lab"}}},
        {"postgres://tech:s3cr%40t@10.0.0.5:6543/h",
         true,
         {{"dbname", "h"}, {"user", "tech"}, {"host", "10.0.0.5"}, {"port", "6543"}}},
        {"postgresql://tech@%2Ftmp%2Fpg/h",
         true,
         {{"dbname", "h"}, {"user", "tech"}, {"host", "/tmp/pg"}}},
        {"postgresql://tech@localhost/h?host=/run/pg",
         true,
         {{"dbname", "h"}, {"user", "tech"}, {"host", "/run/pg"}}},
        {"postgresql://tech@db.lab/h?sslmode=verify-full&sslrootcert=/etc/lab-ca.crt&"
         "sslcert=/home/t/c.crt&sslkey=/home/t/c.key&application_name=bench%201&"
         "connect_timeout=2",
         true,
         {{"dbname", "h"},
          {"user", "tech"},
          {"host", "db.lab"},
          {"sslmode", "verify-full"},
          {"sslrootcert", "/etc/lab-ca.crt"},
          {"sslcert", "/home/t/c.crt"},
          {"sslkey", "/home/t/c.key"},
          {"application_name", "bench 1"},
          {"connect_timeout", "2"}}},
        // Everything from a service file, libpq's defaults and ~/.pgpass.
        {"postgresql://?service=lab", true, {{"service", "lab"}}},
        {"postgresql://a:5432,b:5433/h?target_session_attrs=read-write",
         true,
         {{"dbname", "h"},
          {"host", "a,b"},
          {"port", "5432,5433"},
          {"target_session_attrs", "read-write"}}},
        {"postgresql://tech:pw@db.lab:x/h", false, {}},
        {"postgresql://tech:pw@db.lab/h?sslmod=require&password=pw", false, {}},
        {"postgresq://tech:pw@db.lab/h", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto address = ParseDatabaseAddress(c.text, error);
        ASSERT_EQ(address.has_value(), c.ok) << c.text << ": " << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find("pw"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(address->parameters, c.parameters) << c.text;
        EXPECT_EQ(address->describe().find("s3cr"), std::string::npos) << address->describe();
    }
    std::string error;
    EXPECT_EQ(ParseDatabaseAddress("postgres://tech:s3cr%40t@db/h", error)->password, "s3cr@t");
    EXPECT_EQ(ParseDatabaseAddress("postgres://tech@db/h?password=p%26w", error)->password, "p&w");
    EXPECT_EQ(RedactedAddress("postgresql://tech:pw@db.lab/h?sslpassword=k&sslmode=require"),
              "postgresql://tech:***@db.lab/h?sslpassword=***&sslmode=require");
    // Two spellings of one database share one journal; another database has its own.
    const auto one = ParseDatabaseAddress("postgresql://tech:a@db.lab/h?sslmode=require", error);
    const auto same = ParseDatabaseAddress("postgres://tech@db.lab/h?application_name=x", error);
    const auto other = ParseDatabaseAddress("postgresql://tech@db.lab/other", error);
    EXPECT_EQ(one->identity(), same->identity());
    EXPECT_NE(one->identity(), other->identity());
}

}  // namespace
}  // namespace kv::test
