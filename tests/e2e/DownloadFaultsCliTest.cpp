// keldervox-cli download cut short, against keldervox-sim on a pseudo-terminal: a signal, the
// logger going away and a data file that can no longer be written. Every case keeps the lines
// that arrived, byte for byte as the logger sent them, and says where.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "RecordFiles.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

constexpr int kRecords = 250;        // more than arrive before the fault
constexpr int kRecordPeriodMs = 20;  // the line at 9600 baud paces it to about 17 s
constexpr uint32_t kRecordsSeed = 1;
constexpr int kProgressStep = 100;  // lines between progress lines without a terminal

class DownloadFaults : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
        simulator.emplace(std::vector<std::string>{"--records", std::to_string(kRecords),
                                                   "--record-period",
                                                   std::to_string(kRecordPeriodMs)});
        ASSERT_TRUE(simulator->device.starts_with("/dev/")) << simulator->device;
    }

    // The download started; returns once it has written its first progress line.
    std::unique_ptr<Child> startDownload(const std::string& file) {
        auto child = std::make_unique<Child>(
            kCli,
            std::vector<std::string>{"download", file, "--json", "--port", simulator->device});
        // Without a terminal the first progress line comes once 100 lines are in (an event with
        // several lines may pass 100 itself).
        EXPECT_TRUE(child->waitForErr(" lines\n", 30s));
        return child;
    }

    // The number N of "the N lines received are in FILE", and that the file holds exactly the
    // logger's first N records.
    void expectKept(const RunResult& r, const std::string& file) {
        const std::string marker = "lines received are in " + file + "\n";
        const auto at = r.err.find(marker);
        ASSERT_NE(at, std::string::npos) << r.err;
        const auto start = r.err.rfind("the ", at) + 4;
        const int kept = std::stoi(r.err.substr(start, at - start));
        EXPECT_GE(kept, kProgressStep);
        EXPECT_LT(kept, kRecords);
        const auto all = sim::makeSampleRecordLines(kRecords, kRecordsSeed);
        const std::vector<std::string> first(all.begin(), all.begin() + kept);
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(text, fileOf(first));
    }

    TempFolder tmp;
    std::optional<SimulatorProcess> simulator;
};

TEST_F(DownloadFaults, SignalStopsTheStreamAndKeepsTheLinesReceived) {
    const std::string file = tmp.name("records.txt");
    auto child = startDownload(file);
    child->signal(SIGINT);
    const RunResult r = child->wait(30s);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    expectKept(r, file);
    // Ctrl-C stopped the logger's stream, so it answers again right after. On a loaded machine
    // the virtual logger may still be writing records that filled the line before it read the
    // Ctrl-C: a few tries, a second apart, are allowed for that.
    RunResult identify;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::this_thread::sleep_for(1s);
        identify = cli({"identify", "--port", simulator->device});
        if (identify.exitCode == 0) break;
    }
    EXPECT_EQ(identify.exitCode, 0) << identify.err;
}

TEST_F(DownloadFaults, LoggerGoneKeepsTheLinesReceived) {
    const std::string file = tmp.name("records.txt");
    auto child = startDownload(file);
    simulator->process->kill();
    const RunResult r = child->wait(30s);
    EXPECT_EQ(r.exitCode, 3) << r.err;
    expectKept(r, file);
}

// The folder of the data file goes (a USB stick pulled): the lines go to a partial file, and where
// that cannot be written either, to the temporary folder.
TEST_F(DownloadFaults, UnwritableFileKeepsTheLinesInAPartialFile) {
    std::filesystem::create_directory(tmp.path("usb"));
    const std::string file = tmp.name("usb/kv-fault-test.txt");
    const std::string partial =
        (std::filesystem::temp_directory_path() / "kv-fault-test.partial.txt").string();
    std::filesystem::remove(partial);
    auto child = startDownload(file);
    std::filesystem::remove_all(tmp.path("usb"));
    const RunResult r = child->wait(30s);
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find("download: " + file + " could not be written"), std::string::npos)
        << r.err;
    // The whole download arrived before the file was to be completed.
    const std::string marker =
        "the " + std::to_string(kRecords) + " lines received are in " + partial + "\n";
    EXPECT_NE(r.err.find(marker), std::string::npos) << r.err;
    // The command line has no button to press for the lines it kept.
    EXPECT_EQ(r.err.find("SAVE Downloaded Records"), std::string::npos) << r.err;
    std::ifstream in(partial, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text, fileOf(sim::makeSampleRecordLines(kRecords, kRecordsSeed)));
    std::filesystem::remove(partial);
}

// `records` refuses a folder, a device and a file over 256 MB with exit 4, and a CSV over its own
// record file with exit 2, the file left as it was.
TEST(RecordsCommand, RefusesWhatIsNoDataFileAndAnExportOverItsInput) {
    if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
    TempFolder tmp;
    const std::string text = fileOf(sim::makeSampleRecordLines(5, 1));
    tmp.write("KVdata.txt", text);
    {
        std::ofstream big(tmp.path("big.txt"), std::ios::binary);
        big << text;
    }
    std::filesystem::resize_file(tmp.path("big.txt"), 256u * 1024 * 1024 + 1);
    for (const std::string& file : {tmp.name(""), std::string("/dev/zero"), tmp.name("big.txt")}) {
        const RunResult r = cli({"records", file});
        EXPECT_EQ(r.exitCode, 4) << file << ": " << r.err;
        EXPECT_EQ(r.out, "") << file;
    }
    const RunResult same =
        cli({"records", tmp.name("KVdata.txt"), "--csv", tmp.name("KVdata.txt")});
    EXPECT_EQ(same.exitCode, 2) << same.err;
    EXPECT_EQ(tmp.read("KVdata.txt"), text);
}

}  // namespace
}  // namespace kv::test
