#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <filesystem>
#include <sstream>

#include "cli/CommandTable.h"
#include "cli/ExitCodes.h"
#include "qthistory/EntryJson.h"
#include "qthistory/SqlHistoryStore.h"
#include "support/HistoryEntries.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

struct Ran {
    int code;
    std::string out;
    std::string err;
};

// The history commands need no logger: they run here whole, in this process.
class HistoryListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_cli";
        static char* argv[] = {name, nullptr};
        if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
    }
    Ran run(std::vector<std::string> words) {
        std::ostringstream out;
        std::ostringstream err;
        const int code = cli::RunCli(words, out, err);
        return {code, out.str(), err.str()};
    }
    // Three entries of KV-1, the second titled with the logger's bytes beyond ASCII.
    std::string filled() {
        DatabaseAddress a;
        a.file = dir.name("lab.sqlite");
        SqlHistoryStore store(a);
        history::Entry cafe = MakeCalibration("c2", "2026-02-10T10:00:00.000Z", "KV-1", 2);
        std::get<history::Calibration>(cafe.detail).title = "Caf\xE9";
        std::get<history::Calibration>(cafe.detail).units = "\xB5S/cm";
        EXPECT_TRUE(store.addAll({MakeCalibration("c1", "2026-01-10T10:00:00.000Z", "KV-1", 1),
                                  cafe, MakeDownload("d3", "2026-03-10T10:00:00.000Z", "KV-1")}))
            << store.lastError();
        return a.file;
    }
    TempFolder dir;
};

TEST_F(HistoryListingTest, TheJsonListingIsEachEntrysOneJsonFormWithTitlesAsText) {
    const std::string db = filled();
    const Ran r = run({"history", "--json", "--database", db});
    ASSERT_EQ(r.code, 0) << r.err;
    const QJsonArray entries =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object()["entries"].toArray();
    ASSERT_EQ(entries.size(), 3) << r.out;
    DatabaseAddress a;
    a.file = db;
    SqlHistoryStore store(a);
    for (const QJsonValue& v : entries) {
        const auto stored = store.find(v.toObject()["id"].toString().toStdString());
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(v.toObject(), history::ToJson(*stored))
            << v.toObject()["id"].toString().toStdString();
    }
    EXPECT_EQ(entries[1].toObject()["title"].toString(), QStringLiteral("Caf\u00E9"));
    EXPECT_EQ(entries[1].toObject()["units"].toString(), QStringLiteral("\u00B5S/cm"));
}

TEST_F(HistoryListingTest, SinceUntilAndTheCsvWithItsCoefficients) {
    const std::string db = filled();
    struct Case {
        std::vector<std::string> flags;
        size_t lines;  // with the header
    };
    for (const Case& c :
         {Case{{}, 4}, Case{{"--since", "2026-02-10"}, 3}, Case{{"--until", "2026-02-10"}, 3},
          Case{{"--until", "2026-02-09"}, 2}, Case{{"--since", "2026-02-10T10:00:00.001Z"}, 2}}) {
        std::vector<std::string> words{"history", "--csv", "--database", db};
        words.insert(words.end(), c.flags.begin(), c.flags.end());
        const Ran r = run(words);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), c.lines)
            << (c.flags.empty() ? "" : c.flags[1]) << "\n"
            << r.out;
    }
    const Ran csv = run({"history", "--csv", "--database", db, "--kind", "calibration"});
    EXPECT_NE(csv.out.find("before_g1_o0_hex,before_g1_o0_value"), std::string::npos);
    EXPECT_NE(csv.out.find("after_g4_o3_hex,after_g4_o3_value"), std::string::npos);
    EXPECT_NE(csv.out.find(",Caf\xC3\xA9,"), std::string::npos) << csv.out;
    EXPECT_EQ(run({"history", "--since", "March", "--database", db}).code, cli::kExitUsage);
}

TEST_F(HistoryListingTest, VerifyNamesTheEntryEditedBehindTheProgramsBack) {
    const std::string db = filled();
    const Ran clean = run({"history", "verify", "--json", "--database", db});
    ASSERT_EQ(clean.code, 0) << clean.err;
    EXPECT_NE(clean.out.find("\"failed\": 0"), std::string::npos) << clean.out;
    {
        QSqlDatabase sql = QSqlDatabase::addDatabase("QSQLITE", "edit");
        sql.setDatabaseName(QString::fromStdString(db));
        ASSERT_TRUE(sql.open());
        ASSERT_TRUE(QSqlQuery(sql).exec("UPDATE history_entries SET r2 = 1 WHERE id = 'c2'"));
        sql.close();
    }
    QSqlDatabase::removeDatabase("edit");
    const Ran edited = run({"history", "verify", "--json", "--database", db});
    EXPECT_EQ(edited.code, cli::kExitAttention);
    EXPECT_NE(edited.err.find("entry c2 "), std::string::npos) << edited.err;
    EXPECT_NE(edited.out.find("\"failed\": 1"), std::string::npos) << edited.out;
    const Ran cert = run({"history", "certificate", "c2", dir.name("c2.pdf"), "--database", db});
    EXPECT_EQ(cert.code, cli::kExitUsage);
    EXPECT_NE(cert.err.find("fails verification"), std::string::npos) << cert.err;
    EXPECT_FALSE(std::filesystem::exists(dir.name("c2.pdf")));
}

TEST_F(HistoryListingTest, AFileThatDoesNotExistIsReportedAndNotCreated) {
    const std::string typo = dir.name("typo.sqlite");
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"history", "--database", typo},
          std::vector<std::string>{"history", "verify", "--database", typo}}) {
        const Ran r = run(words);
        EXPECT_EQ(r.code, cli::kExitFile) << r.err;
        EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
    }
    EXPECT_FALSE(std::filesystem::exists(typo));
}

// A server that refuses: the JSON error holds the whole message, the driver's reason with it,
// and never the password.
TEST_F(HistoryListingTest, AJsonErrorCarriesTheWholeMessageAndNoPassword) {
    const Ran r = run({"history", "--json", "--database",
                       "postgresql://tech:Sup3rS3cret@127.0.0.1:1/history?connect_timeout=2"});
    EXPECT_EQ(r.code, cli::kExitFile);
    const QJsonObject error =
        QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object()["error"].toObject();
    const std::string message = error["message"].toString().toStdString();
    EXPECT_NE(message.find("refused the connection"), std::string::npos) << message;
    EXPECT_NE(message.find("Connection refused"), std::string::npos) << message;
    EXPECT_EQ((r.out + r.err).find("Sup3rS3cret"), std::string::npos) << r.out << r.err;
    const Ran typo = run({"history", "--json", "--database", "postgresq://tech:Sup3rS3cret@h/d"});
    EXPECT_EQ(typo.code, cli::kExitUsage);
    EXPECT_EQ((typo.out + typo.err).find("Sup3rS3cret"), std::string::npos) << typo.err;
}

}  // namespace
}  // namespace kv::test
