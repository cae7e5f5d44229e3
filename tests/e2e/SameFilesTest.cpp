// The window and keldervox-cli write the same files for the same logger: one logger served by
// keldervox-sim on a pseudo-terminal, the window's download first, then the command line's.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <optional>
#include <string>

#include "../ui/QtApp.h"
#include "CliRun.h"
#include "engine/Engine.h"
#include "front/RealClock.h"
#include "qtport/QtSerialPort.h"
#include "support/FakeDialogs.h"
#include "support/TempFolder.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

class SameFiles : public ::testing::Test {
protected:
    void SetUp() override {
        if (!cliBuilt()) GTEST_SKIP() << "keldervox-cli not built";
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
        qtApp();
        // Twelve stored records ensure that both the whole download and the group 2 download are
        // non-empty, which the checks below require.
        simulator.emplace(std::vector<std::string>{"--records", "12"});
        device = simulator->device;
        ASSERT_TRUE(device.starts_with("/dev/")) << "device line: " << device;
    }

    std::optional<SimulatorProcess> simulator;
    std::string device;
    TempFolder tmp;
};

TEST_F(SameFiles, DownloadIsByteIdentical) {
    {
        // The window, its port closed again before the command line opens the same device.
        QtSerialPort port(QString::fromStdString(device));
        FakeDialogs dialogs;
        RealClock clock;
        Engine engine(port, dialogs, clock);
        engine.Form_Initialize();
        MainWindow window(engine);
        window.show();
        window.start();
        // Up to 8 s for the window to identify the logger and load its setup block before any
        // download is started.
        ASSERT_TRUE(processUntil([&] { return engine.SetupLoaded && !engine.FlagLoad; }, 8000ms));
        using State = RecordDownload::State;
        // Sets the target file, picks the mode, waits for the transmitter to go idle, then clicks
        // DOWNLOAD and waits up to 20 s for the file to be saved. It returns false on either
        // timeout, so the ASSERT stops the test.
        const auto downloadInto = [&](const char* mode, const std::string& leaf) {
            engine.form.txtfilename.text = tmp.name(leaf);
            window.findChild<QRadioButton*>(QString::fromLatin1(mode))->click();
            // The group mode first reads the group's title.
            if (!processUntil([&] { return !engine.xmt.busy(); }, 10000ms)) return false;
            window.findChild<QPushButton*>(QStringLiteral("DOWNLOAD"))->click();
            return processUntil([&] { return engine.records.download.state() == State::Saved; },
                                20000ms);
        };
        ASSERT_TRUE(downloadInto("ALLRECORDS", "window-all.txt"));
        // Set only after the whole download and before the group mode is picked, so the group
        // title read uses group 2.
        engine.form.cmbCURVE.listIndex = 1;  // group 2
        ASSERT_TRUE(downloadInto("SELECTEDCURVE", "window-group2.txt"));
        window.close();
    }

    // Runs after the block has ended, so the window's serial port has been destroyed and the CLI
    // can open the same device on the same simulator.
    const RunResult all = cli({"download", tmp.name("cli-all.txt"), "--port", device});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    const RunResult group2 =
        cli({"download", tmp.name("cli-group2.txt"), "--group", "2", "--port", device});
    ASSERT_EQ(group2.exitCode, 0) << group2.err;

    // Each emptiness check comes before its comparison, so two files that are both empty cannot
    // pass as identical.
    EXPECT_FALSE(tmp.read("window-all.txt").empty());
    EXPECT_EQ(tmp.read("cli-all.txt"), tmp.read("window-all.txt"));
    EXPECT_FALSE(tmp.read("window-group2.txt").empty());
    EXPECT_EQ(tmp.read("cli-group2.txt"), tmp.read("window-group2.txt"));
}

}  // namespace
}  // namespace kv::test
