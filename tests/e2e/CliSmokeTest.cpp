// keldervox-cli as a real process, one command of each family, against keldervox-sim on a
// pseudo-terminal (the Qt serial adapter end to end) or the built-in logger of --simulate, and
// the signals a shell sends. What each command does in detail is tested in-process on virtual
// time (tests/cli); these show that the program itself, its port and its signal handling work.
// They wait on events (a line seen, a program ended), never on fixed sleeps.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "CliRun.h"
#include "LoggerImage.h"
#include "RecordFiles.h"
#include "settingsfile/SettingsFileFormat.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

class CliSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
    }
    void serve(const std::vector<std::string>& args = {}) {
        simulator.emplace(args);
        ASSERT_TRUE(simulator->device.starts_with("/dev/")) << "device line: " << simulator->device;
    }
    std::vector<std::string> onPort(const std::vector<std::string>& args) const {
        return with(args, {"--port", simulator->device});
    }

    std::optional<SimulatorProcess> simulator;
    TempFolder tmp;
};

TEST_F(CliSmoke, IdentifyAndSetupOverAPseudoTerminal) {
    serve();
    const RunResult id = cli(onPort({"identify", "--json"}));
    EXPECT_EQ(id.exitCode, 0) << id.err;
    EXPECT_EQ(id.out, R"({"label": "Keldervox:  S/N 2900000  Ver. 3.16", "serial": "2900000", )"
                      R"("firmware": "3.16", "maker": "Varsko Designs, Inc."})"
                      "\n");
    const RunResult set = cli(onPort({"set-interval", "01:02:03", "--json"}));
    EXPECT_EQ(set.exitCode, 0) << set.err;
    const RunResult get = cli(onPort({"get-setup", "--json"}));
    EXPECT_NE(get.out.find(R"("interval": "01:02:03")"), std::string::npos) << get.out;
}

// A calibration reaches the logger and the history of a real process.
TEST_F(CliSmoke, CalibrateOverAPseudoTerminal) {
    serve();
    tmp.write("points.csv", "reading,ppm\n100,0\n300,100\n200,40\n");
    const std::string database = tmp.name("history.sqlite");
    const RunResult cal = cli(onPort({"calibrate", "4", "--gain", "1", tmp.name("points.csv"),
                                      "--order", "1", "--json", "--database", database}));
    ASSERT_EQ(cal.exitCode, 0) << cal.err;
    EXPECT_NE(cal.out.find(R"("SCV 31 )"), std::string::npos) << cal.out;
    const RunResult listed = cli({"history", "--json", "--database", database});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find(R"("method": "calibrate")"), std::string::npos) << listed.out;
}

TEST_F(CliSmoke, DownloadOverAPseudoTerminal) {
    constexpr int kRecords = 12;
    serve({"--records", std::to_string(kRecords)});
    const std::string file = tmp.name("records.txt");
    const RunResult r = cli(onPort({"download", file, "--json"}));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(tmp.read("records.txt"), fileOf(sim::makeSampleRecordLines(kRecords, 1)));
}

TEST_F(CliSmoke, SaveSettingsOverAPseudoTerminal) {
    serve();
    const std::string name = tmp.name("kv.txt");
    const RunResult r = cli(onPort({"save-settings", name, "--groups", "2", "--json"}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("{\"file\": \"" + name + "\", \"groups\": [2], ")) << r.out;
    EXPECT_NE(tmp.read("kv.txt").find("STT 1 mV   Group 2         "), std::string::npos);
}

// The instructions put the user at the logger's buttons; keldervox-sim has them pressed by a
// signal once they are shown.
TEST_F(CliSmoke, FlashOverAPseudoTerminal) {
    if (!SampleImagePresent()) GTEST_SKIP() << kNoSampleImages;
    serve();
    const std::string path = tmp.name("KV316.HEX");
    std::ofstream(path, std::ios::binary) << smallLoggerImage();
    Child child(kCli, onPort({"flash", path, "--yes", "--json"}));
    ASSERT_TRUE(child.waitForErr("REPEAT IF NECESSARY... UNTIL THIS SCREEN CHANGES.\n", 30s));
    simulator->process->signal(SIGUSR1);
    const RunResult r = child.wait(kCliRunLimit);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("Down Load of new OS Completed"), std::string::npos) << r.err;
}

// The commands that need no logger: a record file summed up, a fit.
TEST_F(CliSmoke, RecordsAndFitWithoutALogger) {
    tmp.write("KVdata.txt", fileOf(sim::makeSampleRecordLines(5, 1)));
    const RunResult records = cli({"records", tmp.name("KVdata.txt"), "--json"});
    EXPECT_EQ(records.exitCode, 0) << records.err;
    EXPECT_EQ(records.out.front(), '{') << records.out;
    tmp.write("points.csv", "100,0\n200,52\n300,100\n400,150\n");
    const RunResult fit = cli({"fit", tmp.name("points.csv"), "--order", "1", "--json"});
    EXPECT_EQ(fit.exitCode, 0) << fit.err;
    EXPECT_TRUE(fit.out.starts_with(R"({"order": 1, "forced": true, )")) << fit.out;
    const RunResult version = cli({"--version"});
    EXPECT_EQ(version.out, "keldervox-cli 3.16\n");
}

// Ctrl-C during a download: the logger's stream is stopped and the lines received are written.
TEST_F(CliSmoke, SigintDuringADownloadKeepsTheLinesReceived) {
    constexpr int kRecords = 250;
    serve({"--records", std::to_string(kRecords), "--record-period", "20"});
    const std::string file = tmp.name("records.txt");
    Child child(kCli, onPort({"download", file, "--json"}));
    // The first progress line comes once 100 lines are in.
    ASSERT_TRUE(child.waitForErr(" lines\n", 30s));
    child.signal(SIGINT);
    const RunResult r = child.wait(30s);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    std::smatch m;
    const std::regex kept("the (\\d+) lines received are in " + file + "\n");
    ASSERT_TRUE(std::regex_search(r.err, m, kept)) << r.err;
    const int lines = std::stoi(m[1].str());
    const auto all = sim::makeSampleRecordLines(kRecords, 1);
    ASSERT_LT(lines, kRecords);
    EXPECT_EQ(tmp.read("records.txt"), fileOf({all.begin(), all.begin() + lines}));
}

// SIGINT during a save and SIGTERM during a load: each stops after the line in flight, says how
// far it got and exits 130; the save leaves the earlier file as it was.
TEST_F(CliSmoke, SignalsDuringASaveAndALoad) {
    const std::string earlier = std::string(kSettingsHeader) + "\r\nthe earlier save\r\n";
    tmp.write("old.txt", earlier);
    Child save(kCli, {"save-settings", tmp.name("old.txt"), "--yes", "--simulate"});
    ASSERT_TRUE(save.waitForErr("save-settings: ", 60s));
    save.signal(SIGINT);
    const RunResult saved = save.wait(60s);
    EXPECT_EQ(saved.exitCode, 130) << saved.err;
    EXPECT_NE(saved.err.find("the earlier file is unchanged"), std::string::npos) << saved.err;
    EXPECT_EQ(tmp.read("old.txt"), earlier);

    std::string file = std::string(kSettingsHeader) + "\r\n";
    for (int i = 0; i < 20; ++i) file += "TBW 00:10:00\r\n";
    tmp.write("load.txt", file);
    Child load(kCli, {"load-settings", tmp.name("load.txt"), "--simulate"});
    ASSERT_TRUE(load.waitForErr("load-settings: ", 60s));
    load.signal(SIGTERM);
    const RunResult loaded = load.wait(60s);
    EXPECT_EQ(loaded.exitCode, 130) << loaded.err;
    EXPECT_NE(loaded.err.find(" of 20 lines of the file reached the Keldervox"), std::string::npos)
        << loaded.err;
}

// During a transfer the first signal only warns; the second abandons it and says how to recover.
TEST_F(CliSmoke, TwoSignalsAbandonAFirmwareTransfer) {
    if (!SampleImagePresent("aduc842_uart_shell_sdcc.hex")) GTEST_SKIP() << kNoSampleImages;
    const std::string path = tmp.name("KV316.HEX");
    std::ofstream(path, std::ios::binary) << smallLoggerImage("aduc842_uart_shell_sdcc.hex");
    Child child(kCli, {"flash", path, "--yes", "--simulate"});
    ASSERT_TRUE(child.waitForErr("flash: 20%", 60s));
    child.signal(SIGTERM);
    ASSERT_TRUE(child.waitForErr("the firmware transfer goes on", 10s));
    child.signal(SIGINT);
    const RunResult r = child.wait(kCliRunLimit);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("keldervox-cli flash " + path + " --recover --yes --port"),
              std::string::npos)
        << r.err;
}

}  // namespace
}  // namespace kv::test
