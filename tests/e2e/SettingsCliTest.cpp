// save-settings and load-settings as a script runs them, against keldervox-sim on a
// pseudo-terminal and against the built-in virtual logger.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "Run.h"
#include "SimulatorProcess.h"
#include "settingsfile/SettingsFileFormat.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

const std::string kSettingsCli = std::string(KV_BINDIR) + "/keldervox-cli";

class SettingsCli : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        struct stat st {};
        if (::stat(kSettingsCli.c_str(), &st) != 0) GTEST_SKIP() << "keldervox-cli not built";
        if (!GetParam()) return;
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
        simulator.emplace(std::vector<std::string>{});
        ASSERT_TRUE(simulator->device.starts_with("/dev/")) << simulator->device;
    }
    RunResult cli(std::vector<std::string> args) const {
        if (simulator) {
            args.insert(args.end(), {"--port", simulator->device});
        } else {
            args.push_back("--simulate");
        }
        return kv::test::Run(kSettingsCli, args, 120s);
    }

    std::optional<SimulatorProcess> simulator;
    TempFolder tmp;
};

INSTANTIATE_TEST_SUITE_P(Loggers, SettingsCli, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OverPty" : "Simulated"; });

TEST_P(SettingsCli, SaveThenLoadASelectionOfGroups) {
    const std::string name = tmp.name("kv.txt");
    RunResult r =
        cli({"save-settings", name, "--groups", "2-1", "--descriptor", "bench", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"file\": \"" + name + "\", \"groups\": [2, 1], \"lines\": 51}\n");
    EXPECT_NE(r.err.find("File Message: Done Saving Settings"), std::string::npos) << r.err;
    const std::vector<std::string> lines = SplitLines(tmp.read("kv.txt"));
    ASSERT_EQ(lines.size(), 51u);
    EXPECT_EQ(lines[0], kSettingsHeader);
    EXPECT_EQ(lines[1], "bench");
    EXPECT_EQ(lines[3], "Group # 2");
    EXPECT_EQ(lines[4], "STT 1 mV   Group 2         ");

    // The file exists now: replacing it is a question that only --yes answers.
    r = cli({"save-settings", name, "--groups", "1"});
    EXPECT_EQ(r.exitCode, 5) << r.err;
    EXPECT_NE(r.err.find("File Warning!: You are about to write over, an existing file."),
              std::string::npos)
        << r.err;

    r = cli({"load-settings", name, "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "{\"sent\": 43}\n");  // 2 x (STT, 16 SCV, SGV, NOS) and 5 setup lines
    EXPECT_NE(r.err.find("File Message: Transfer Complete"), std::string::npos) << r.err;
}

TEST_P(SettingsCli, FilesThatCannotBeUsedExitFour) {
    RunResult r = cli({"load-settings", tmp.name("none.txt")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("(file not found)"), std::string::npos) << r.err;
    tmp.write("notes.txt", "notes\r\n");
    r = cli({"load-settings", tmp.name("notes.txt")});
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_NE(r.err.find("(Not a valid Keldervox setup file)"), std::string::npos) << r.err;
    r = cli({"save-settings", tmp.name("kv.doc"), "--groups", "1"});
    EXPECT_EQ(r.exitCode, 2);
    r = cli({"save-settings", tmp.name("kv.txt"), "--groups", "0-3"});
    EXPECT_EQ(r.exitCode, 2);
}

// SIGINT or SIGTERM during a save or a load stops it after the line in flight, says how far it
// got and exits 130: a save leaves the earlier file as it was, a load says how many lines the
// logger holds.
// The command on the built-in virtual logger, given the signal once its progress shows.
RunResult interrupted(std::vector<std::string> args, int number) {
    const std::string label = args.front() + ": ";
    args.push_back("--simulate");
    Child child(kSettingsCli, args);
    if (!child.waitForErr(label, 60s)) return child.wait(0s);
    child.signal(number);
    return child.wait(60s);
}

TEST(SettingsCliInterrupt, ASignalStopsAfterTheLineInFlightAndSaysHowFarItGot) {
    struct stat st {};
    if (::stat(kSettingsCli.c_str(), &st) != 0) GTEST_SKIP() << "keldervox-cli not built";
    TempFolder tmp;
    const std::string earlier = std::string(kSettingsHeader) + "\r\nthe earlier save\r\n";
    // Six groups make a file long enough to be interrupted, and a save that reads every block
    // twice short enough for the test.
    ASSERT_EQ(test::Run(kSettingsCli,
                        {"save-settings", tmp.name("all.txt"), "--groups", "1-6", "--simulate"},
                        300s)
                  .exitCode,
              0);
    for (const int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        tmp.write("old.txt", earlier);
        const RunResult saved =
            interrupted({"save-settings", tmp.name("old.txt"), "--yes"}, number);
        EXPECT_EQ(saved.exitCode, 130) << saved.err;
        EXPECT_NE(saved.err.find("interrupted: nothing was written; the earlier file is unchanged"),
                  std::string::npos)
            << saved.err;
        EXPECT_EQ(tmp.read("old.txt"), earlier);

        const RunResult loaded = interrupted({"load-settings", tmp.name("all.txt")}, number);
        EXPECT_EQ(loaded.exitCode, 130) << loaded.err;
        EXPECT_NE(loaded.err.find(" lines of the file reached the Keldervox"),
                  std::string::npos)
            << loaded.err;
    }
}

}  // namespace
}  // namespace kv::test
