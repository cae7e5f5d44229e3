// Record download and deletion through the window, the real serial adapter and the real timers
// against keldervox-sim on a pseudo-terminal, at the logger's own pace; and the same download
// from keldervox-cli, byte for byte.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "CliRun.h"
#include "RecordFiles.h"
#include "SimulatorProcess.h"
#include "WindowOnDevice.h"
#include "support/TempFolder.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

constexpr int kRecords = 12;

class RecordsOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
        qtApp();
        simulator.emplace(std::vector<std::string>{"--records", std::to_string(kRecords)});
        device = simulator->device;
        ASSERT_TRUE(device.starts_with("/dev/")) << "device line: " << device;
    }

    std::optional<SimulatorProcess> simulator;
    std::string device;
    TempFolder tmp;
};

TEST_F(RecordsOverPty, DownloadsInEachModeThenDeletes) {
    WindowOnDevice w(device);
    Engine& engine = w.engine;
    MainWindow& window = w.window;
    ASSERT_TRUE(w.waitUntilSettled());

    const auto stored = sim::makeSampleRecordLines(kRecords, 1);
    const auto sorted = sortedByGroup(stored);
    const auto group2 = ofGroup(stored, 2);

    const auto downloadInto = [&](const char* mode, const std::string& name) {
        return w.download(mode, tmp.name(name));
    };
    engine.form.cmbCURVE.listIndex = 1;
    ASSERT_TRUE(downloadInto("ALLRECORDS", "all.txt"));
    EXPECT_EQ(tmp.read("all.txt"), fileOf(stored));
    ASSERT_TRUE(downloadInto("SEQUENTIALLY", "sorted.txt"));
    EXPECT_EQ(tmp.read("sorted.txt"), fileOf(sorted));
    ASSERT_TRUE(downloadInto("SELECTEDCURVE", "group2.txt"));
    EXPECT_EQ(tmp.read("group2.txt"), fileOf(group2));

    window.findChild<QPushButton*>(QStringLiteral("CLEAR"))->click();
    window.findChild<QPushButton*>(QStringLiteral("butDoClrRec"))->click();
    ASSERT_TRUE(processUntil([&] { return !engine.xmt.busy(); }, 10000ms));
    ASSERT_TRUE(downloadInto("ALLRECORDS", "none.txt"));
    EXPECT_EQ(tmp.read("none.txt"), "");
    window.close();
}

// The window and keldervox-cli write the same file for the same logger: the window's downloads
// first, its port closed again, then the command line's on the same device.
TEST_F(RecordsOverPty, WindowAndCommandLineWriteTheSameFile) {
    if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
    {
        WindowOnDevice w(device);
        ASSERT_TRUE(w.waitUntilSettled());
        ASSERT_TRUE(w.download("ALLRECORDS", tmp.name("window-all.txt")));
        w.engine.form.cmbCURVE.listIndex = 1;  // group 2
        ASSERT_TRUE(w.download("SELECTEDCURVE", tmp.name("window-group2.txt")));
        w.window.close();
    }

    const RunResult all = cli({"download", tmp.name("cli-all.txt"), "--port", device});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const RunResult group2 =
        cli({"download", tmp.name("cli-group2.txt"), "--group", "2", "--port", device});
    ASSERT_EQ(group2.exitCode, 0) << group2.err;

    EXPECT_FALSE(tmp.read("window-all.txt").empty());
    EXPECT_EQ(tmp.read("cli-all.txt"), tmp.read("window-all.txt"));
    EXPECT_FALSE(tmp.read("window-group2.txt").empty());
    EXPECT_EQ(tmp.read("cli-group2.txt"), tmp.read("window-group2.txt"));
}

}  // namespace
}  // namespace kv::test
