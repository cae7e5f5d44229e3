/*
 * Runs keldervox-cli against a history database kept in the test's own temp folder. A simulated
 * download must appear in `history --json` with its file path, the file's SHA-256 and a record
 * count. Database arguments the CLI rejects must end with exit code 2, the code for wrong use.
 * SetUp points XDG_DATA_HOME into the folder and removes KELDERVOX_DATABASE, so the user's
 * environment does not affect the runs.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <string>

#include "CliRun.h"
#include "history/Sha256.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

// Output that is not valid JSON gives an empty object, so the entries lookup yields an empty array
// and the size assertion fails with the output shown.
QJsonObject Parse(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

class HistoryCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
        // The journal and the default history go to a folder of the test's own.
        ::setenv("XDG_DATA_HOME", folder.name("data").c_str(), 1);
        ::unsetenv("KELDERVOX_DATABASE");
    }
    TempFolder folder;
    // Relies on declaration order: folder is constructed before this member uses it.
    const std::string database = folder.name("lab.sqlite");
};

TEST_F(HistoryCliTest, ADownloadIsListedWithTheDigestOfItsFile) {
    const std::string file = folder.name("records.txt");
    const RunResult down = cli({"download", file, "--simulate", "--yes", "--database", database});
    ASSERT_EQ(down.exitCode, 0) << down.err;
    const RunResult listed =
        cli({"history", "--json", "--kind", "download", "--database", database});
    const QJsonArray entries = Parse(listed.out)["entries"].toArray();
    ASSERT_EQ(entries.size(), 1) << listed.out;
    const QJsonObject e = entries[0].toObject();
    EXPECT_EQ(e["file"].toString().toStdString(), file);
    // value_or("?") makes a failed digest read fail the comparison instead of throwing.
    EXPECT_EQ(e["sha256"].toString().toStdString(), history::Sha256OfFile(file).value_or("?"));
    EXPECT_GT(e["records"].toInt(), 0);
}

TEST_F(HistoryCliTest, ABadDatabaseIsAWrongUse) {
    // The rejection must happen for history itself and also for another command given the same
    // option.
    EXPECT_EQ(cli({"history", "--database", "postgresql://tech@db.lab:x/h"}).exitCode, 2);
    EXPECT_EQ(
        cli({"identify", "--simulate", "--database", "postgresql://x@h/d?sslmod=require"}).exitCode,
        2);
}

}  // namespace
}  // namespace kv::test
