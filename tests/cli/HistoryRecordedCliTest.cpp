// keldervox-cli in-process on virtual time: a command that records in the calibration history
// says where its entry went, and a logger's work that could be recorded nowhere is exit 6.

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>

#include "CliHarness.h"
#include "cli/ExitCodes.h"

namespace kv::test {
namespace {

class HistoryRecordedCli : public ::testing::Test {
protected:
    void SetUp() override {
        const char* data = std::getenv("XDG_DATA_HOME");
        dataHome_ = data != nullptr ? data : "";
        vcli.folder.write("points.csv", "100,0\n300,100\n200,40\n500,180\n");
    }
    void TearDown() override { ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1); }
    CliResult calibrate(const std::string& database) {
        return vcli.run({"calibrate", "2", "--gain", "1", vcli.folder.name("points.csv"), "--order",
                         "1", "--json", "--database", database});
    }
    static QJsonObject Json(const std::string& out) {
        return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
    }
    VirtualCli vcli;
    std::string dataHome_;
};

TEST_F(HistoryRecordedCli, TheResultSaysWhereTheEntryWent) {
    ::setenv("XDG_DATA_HOME", vcli.folder.name("data").c_str(), 1);
    const CliResult kept = calibrate(vcli.folder.name("lab.sqlite"));
    ASSERT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_EQ(Json(kept.out)["history"].toString(), QStringLiteral("database")) << kept.out;

    // A server out of reach: the logger's work is done, the entry waits in that server's journal.
    const std::string server = "postgresql://tech:Secret-1@127.0.0.1:1/h?connect_timeout=1";
    const CliResult waiting = calibrate(server);
    ASSERT_EQ(waiting.exitCode, 0) << waiting.err;
    EXPECT_EQ(Json(waiting.out)["history"].toString(), QStringLiteral("journal")) << waiting.out;
    EXPECT_NE(waiting.err.find("history-journal-"), std::string::npos) << waiting.err;
    EXPECT_EQ(waiting.err.find("Secret-1"), std::string::npos) << waiting.err;
    // Not replayed by a listing of another database: the local file still has one entry.
    const CliResult listed =
        vcli.run({"history", "--json", "--database", vcli.folder.name("lab.sqlite")});
    EXPECT_EQ(listed.out.find("\"id\"", listed.out.find("\"id\"") + 1), std::string::npos)
        << listed.out;
}

TEST_F(HistoryRecordedCli, AnEntryKeptNowhereIsDoneOnTheLoggerButNotRecorded) {
    // Neither the server nor a journal: the data folder is a file.
    vcli.folder.write("not-a-folder", "x");
    ::setenv("XDG_DATA_HOME", vcli.folder.name("not-a-folder").c_str(), 1);
    const CliResult r = calibrate("postgresql://tech@127.0.0.1:1/h?connect_timeout=1");
    EXPECT_EQ(r.exitCode, cli::kExitAttention) << r.err;
    EXPECT_EQ(Json(r.out)["history"].toString(), QStringLiteral("nowhere")) << r.out;
    EXPECT_FALSE(Json(r.out)["coefficients"].isUndefined()) << r.out;
    EXPECT_NE(r.err.find("done on the logger, but not recorded"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("it is lost"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kv::test
