#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliRun.h"
#include "SimulatorProcess.h"
#include "history/PostgresCluster.h"
#include "history/Sha256.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

QJsonObject Parse(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// The sixteen hex strings of a "before"/"after" or of read-group's "coefficients", by slot.
std::vector<std::string> Slots(const QJsonArray& items) {
    std::vector<std::string> slots(16);
    for (const QJsonValue& v : items) {
        const QJsonObject o = v.toObject();
        const int slot = (o["gain"].toInt() - 1) * 4 + o["order"].toInt();
        if (slot >= 0 && slot < 16)
            slots[static_cast<size_t>(slot)] = o["hex"].toString().toStdString();
    }
    return slots;
}

class HistoryCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
        // The journal and the default history go to a folder of the test's own.
        ::setenv("XDG_DATA_HOME", folder.name("data").c_str(), 1);
        ::unsetenv("KELDERVOX_DATABASE");
        folder.write("points.csv", "100,0\n300,100\n200,40\n500,180\n");
    }
    std::vector<std::string> calibrate(const std::vector<std::string>& more) const {
        return with(
            {"calibrate", "2", "--gain", "1", folder.name("points.csv"), "--order", "1", "--json"},
            more);
    }
    TempFolder folder;
    const std::string database = folder.name("lab.sqlite");
};

// The logger served on a pseudo-terminal keeps its memory from one command to the next: the
// group read before and after the calibration is what the history says.
TEST_F(HistoryCliTest, ACalibrationIsListedWithTheLoggersMemoryBeforeAndAfter) {
    if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
    SimulatorProcess simulator({});
    ASSERT_TRUE(simulator.device.starts_with("/dev/")) << simulator.device;
    const std::vector<std::string> port{"--port", simulator.device};

    const RunResult before = cli(with({"read-group", "2", "--json"}, port));
    ASSERT_EQ(before.exitCode, 0) << before.err;
    const RunResult cal = cli(with(calibrate({"--database", database}), port));
    ASSERT_EQ(cal.exitCode, 0) << cal.err;
    const RunResult after = cli(with({"read-group", "2", "--json"}, port));
    ASSERT_EQ(after.exitCode, 0) << after.err;

    const RunResult listed = cli({"history", "--json", "--database", database});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const QJsonArray entries = Parse(listed.out)["entries"].toArray();
    ASSERT_EQ(entries.size(), 1) << listed.out;
    const QJsonObject e = entries[0].toObject();
    for (const char* key :
         {"id", "time", "serial", "firmware", "operator", "group", "gain", "method", "order",
          "forced", "complete", "points", "r2", "before", "after"}) {
        EXPECT_TRUE(e.contains(key)) << key;
    }
    EXPECT_EQ(e["method"].toString(), "calibrate");
    EXPECT_EQ(e["group"].toInt(), 2);
    EXPECT_EQ(e["gain"].toInt(), 1);
    EXPECT_TRUE(e["complete"].toBool());
    EXPECT_EQ(e["points"].toArray().size(), 4);
    EXPECT_TRUE(e["points"].toArray()[0].toObject().contains("residual"));
    EXPECT_TRUE(e["r2"].isDouble());
    EXPECT_EQ(e["before"].toArray().size(), 16);
    EXPECT_EQ(Slots(e["before"].toArray()), Slots(Parse(before.out)["coefficients"].toArray()));
    EXPECT_EQ(Slots(e["after"].toArray()), Slots(Parse(after.out)["coefficients"].toArray()));
    EXPECT_NE(Slots(e["before"].toArray()), Slots(e["after"].toArray()));

    // The filters.
    struct Case {
        std::vector<std::string> flags;
        int count;
    };
    const std::string serial = e["serial"].toString().toStdString();
    EXPECT_EQ(serial, "2900000");
    for (const Case& c :
         {Case{{"--group", "2"}, 1}, Case{{"--group", "3"}, 0}, Case{{"--kind", "download"}, 0},
          Case{{"--serial", serial}, 1}, Case{{"--serial", "nobody"}, 0}}) {
        const RunResult r = cli(with({"history", "--json", "--database", database}, c.flags));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Parse(r.out)["entries"].toArray().size(), c.count) << c.flags[1];
    }
    const RunResult csv = cli({"history", "--csv", "--database", database});
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_TRUE(csv.out.starts_with("id,time,kind,serial")) << csv.out;
    EXPECT_EQ(cli({"history", "--kind", "party", "--database", database}).exitCode, 2);

    // Its certificate, without a display.
    const std::string id = e["id"].toString().toStdString();
    const std::string pdf = folder.name("certificate.pdf");
    const RunResult cert = cli({"history", "certificate", id, pdf, "--database", database});
    EXPECT_EQ(cert.exitCode, 0) << cert.err;
    EXPECT_TRUE(folder.read("certificate.pdf").starts_with("%PDF")) << cert.err;
    EXPECT_EQ(cli({"history", "certificate", "no-such-id", pdf, "--database", database}).exitCode,
              1);
    EXPECT_EQ(cli({"history", "certificate", id, "--database", database}).exitCode, 2);
}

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
    EXPECT_EQ(e["sha256"].toString().toStdString(), history::Sha256OfFile(file).value_or("?"));
    EXPECT_GT(e["records"].toInt(), 0);
}

TEST_F(HistoryCliTest, ABadDatabaseIsAWrongUse) {
    EXPECT_EQ(cli({"history", "--database", "postgresql://tech@db.lab:x/h"}).exitCode, 2);
    EXPECT_EQ(
        cli({"identify", "--simulate", "--database", "postgresql://x@h/d?sslmod=require"}).exitCode,
        2);
}

// A laptop away from the lab: the server is down while it calibrates, the entry waits in the
// journal, and reaches the server once it is back; a push repeated sends nothing twice.
TEST_F(HistoryCliTest, AnOfflineCalibrationWaitsInTheJournalAndReachesTheServer) {
    if (!PostgresCluster::Available()) {
        GTEST_SKIP() << "\n\n*** PostgreSQL IS NOT INSTALLED: THE SERVER TEST DID NOT RUN ***\n";
    }
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.Start()) << cluster.Log();
    const std::string server = cluster.Address();
    cluster.Stop();

    const RunResult cal = cli(calibrate({"--simulate", "--database", server}));
    ASSERT_EQ(cal.exitCode, 0) << cal.err;
    EXPECT_NE(cal.err.find("History: "), std::string::npos) << cal.err;
    EXPECT_NE(cal.err.find("history-journal-"), std::string::npos) << cal.err;
    EXPECT_EQ(Parse(cal.out)["history"].toString(), "journal") << cal.out;
    EXPECT_EQ(cli({"history", "--database", server}).exitCode, 4);

    // A listing does not replay the journal; it says the entry waits.
    ASSERT_TRUE(cluster.Resume()) << cluster.Log();
    const RunResult listed = cli({"history", "--json", "--database", server});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(Parse(listed.out)["entries"].toArray().size(), 0) << listed.out;
    EXPECT_NE(listed.err.find("1 entry recorded while the database could not be written"),
              std::string::npos)
        << listed.err;

    // Local calibrations pushed with the journal's entry, twice: the second sends nothing.
    const std::string local = folder.name("local.sqlite");
    ASSERT_EQ(cli(calibrate({"--simulate", "--database", local})).exitCode, 0);
    ASSERT_EQ(cli(calibrate({"--simulate", "--database", local})).exitCode, 0);
    const RunResult push =
        cli({"history", "push", "--local", local, "--database", server, "--json"});
    ASSERT_EQ(push.exitCode, 0) << push.err;
    EXPECT_EQ(Parse(push.out)["sent"].toInt(), 3) << push.out;
    const RunResult again =
        cli({"history", "push", "--local", local, "--database", server, "--json"});
    EXPECT_EQ(Parse(again.out)["sent"].toInt(), 0) << again.out;
    const RunResult all = cli({"history", "--json", "--database", server});
    EXPECT_EQ(Parse(all.out)["entries"].toArray().size(), 3) << all.out;
}

}  // namespace
}  // namespace kv::test
