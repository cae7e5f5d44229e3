// keldervox-cli in-process on virtual time, a technician's week with the history: a calibration
// listed with the logger's memory before and after, filtered, exported and certified; an offline
// calibration that waits in the journal and reaches the lab's server, pushed once.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <string>
#include <vector>

#include "CliHarness.h"
#include "history/PostgresCluster.h"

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

std::vector<std::string> With(std::vector<std::string> words,
                              const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

class HistoryWeek : public ::testing::Test {
protected:
    void SetUp() override {
        const char* data = std::getenv("XDG_DATA_HOME");
        dataHome_ = data != nullptr ? data : "";
        // The journal and the default history go to a folder of the test's own.
        ::setenv("XDG_DATA_HOME", vcli.folder.name("data").c_str(), 1);
        vcli.folder.write("points.csv", "100,0\n300,100\n200,40\n500,180\n");
    }
    void TearDown() override { ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1); }
    std::vector<std::string> calibrate(const std::vector<std::string>& more) const {
        return With({"calibrate", "2", "--gain", "1", vcli.folder.name("points.csv"), "--order",
                     "1", "--json"},
                    more);
    }
    CliResult cli(const std::vector<std::string>& words) { return vcli.run(words); }
    VirtualCli vcli;
    const std::string database = vcli.folder.name("lab.sqlite");
    std::string dataHome_;
};

// The logger keeps its memory from one command to the next: the group read before and after the
// calibration is what the history says.
TEST_F(HistoryWeek, ACalibrationIsListedWithTheLoggersMemoryBeforeAndAfter) {
    const CliResult before = cli({"read-group", "2", "--json"});
    ASSERT_EQ(before.exitCode, 0) << before.err;
    const CliResult cal = cli(calibrate({"--database", database}));
    ASSERT_EQ(cal.exitCode, 0) << cal.err;
    const CliResult after = cli({"read-group", "2", "--json"});
    ASSERT_EQ(after.exitCode, 0) << after.err;

    const CliResult listed = cli({"history", "--json", "--database", database});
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
        const CliResult r = cli(With({"history", "--json", "--database", database}, c.flags));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Parse(r.out)["entries"].toArray().size(), c.count) << c.flags[1];
    }
    const CliResult csv = cli({"history", "--csv", "--database", database});
    EXPECT_EQ(csv.exitCode, 0);
    EXPECT_TRUE(csv.out.starts_with("id,time,kind,serial")) << csv.out;
    EXPECT_EQ(cli({"history", "--kind", "party", "--database", database}).exitCode, 2);

    // Its certificate, without a display.
    const std::string id = e["id"].toString().toStdString();
    const std::string pdf = vcli.folder.name("certificate.pdf");
    const CliResult cert = cli({"history", "certificate", id, pdf, "--database", database});
    EXPECT_EQ(cert.exitCode, 0) << cert.err;
    EXPECT_TRUE(vcli.folder.read("certificate.pdf").starts_with("%PDF")) << cert.err;
    EXPECT_EQ(cli({"history", "certificate", "no-such-id", pdf, "--database", database}).exitCode,
              1);
    EXPECT_EQ(cli({"history", "certificate", id, "--database", database}).exitCode, 2);
}

// A laptop away from the lab: the server is down while it calibrates, the entry waits in the
// journal, and reaches the server once it is back; a push repeated sends nothing twice.
TEST_F(HistoryWeek, AnOfflineCalibrationWaitsInTheJournalAndReachesTheServer) {
    if (!PostgresCluster::Available()) {
        GTEST_SKIP() << "\n\n*** PostgreSQL IS NOT INSTALLED: THE SERVER TEST DID NOT RUN ***\n";
    }
    PostgresCluster cluster;
    ASSERT_TRUE(cluster.Start()) << cluster.Log();
    const std::string server = cluster.Address();
    cluster.Stop();

    const CliResult cal = cli(calibrate({"--database", server}));
    ASSERT_EQ(cal.exitCode, 0) << cal.err;
    EXPECT_NE(cal.err.find("History: "), std::string::npos) << cal.err;
    EXPECT_NE(cal.err.find("history-journal-"), std::string::npos) << cal.err;
    EXPECT_EQ(Parse(cal.out)["history"].toString(), "journal") << cal.out;
    EXPECT_EQ(cli({"history", "--database", server}).exitCode, 4);

    // A listing does not replay the journal; it says the entry waits.
    ASSERT_TRUE(cluster.Resume()) << cluster.Log();
    const CliResult listed = cli({"history", "--json", "--database", server});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(Parse(listed.out)["entries"].toArray().size(), 0) << listed.out;
    EXPECT_NE(listed.err.find("1 entry recorded while the database could not be written"),
              std::string::npos)
        << listed.err;

    // Local calibrations pushed with the journal's entry, twice: the second sends nothing.
    const std::string local = vcli.folder.name("local.sqlite");
    ASSERT_EQ(cli(calibrate({"--database", local})).exitCode, 0);
    ASSERT_EQ(cli(calibrate({"--database", local})).exitCode, 0);
    const CliResult push =
        cli({"history", "push", "--local", local, "--database", server, "--json"});
    ASSERT_EQ(push.exitCode, 0) << push.err;
    EXPECT_EQ(Parse(push.out)["sent"].toInt(), 3) << push.out;
    const CliResult again =
        cli({"history", "push", "--local", local, "--database", server, "--json"});
    EXPECT_EQ(Parse(again.out)["sent"].toInt(), 0) << again.out;
    const CliResult all = cli({"history", "--json", "--database", server});
    EXPECT_EQ(Parse(all.out)["entries"].toArray().size(), 3) << all.out;
}

}  // namespace
}  // namespace kv::test
