// The window, the real serial adapter and the real timers against keldervox-sim on a
// pseudo-terminal: everything of `keldervox --port DEVICE` but main() itself, so that the test
// can look at the window afterwards.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLabel>
#include <QLineEdit>
#include <chrono>
#include <optional>
#include <string>

#include "../ui/QtApp.h"
#include "SimulatorProcess.h"
#include "engine/Engine.h"
#include "qtport/QtSerialPort.h"
#include "support/FakeDialogs.h"
#include "ui/MainWindow.h"
#include "front/RealClock.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

class SimulatorOverPty : public ::testing::Test {
protected:
    // Starts keldervox-sim as firmware 3.16 and takes the pseudo-terminal path it prints as its
    // first line on the pipe.
    void SetUp() override {
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
        qtApp();
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        simulator.emplace(kSimulatorProgram, std::vector<std::string>{"--firmware", "3.16"},
                          fds[1]);
        ::close(fds[1]);
        device = readLine(fds[0], 5000ms);
        ::close(fds[0]);
        // readLine returns whatever it collected on a timeout or end-of-file, possibly empty, so
        // this check is what stops the test when the simulator did not start.
        ASSERT_TRUE(device.starts_with("/dev/")) << "device line: " << device;
    }

    std::optional<Process> simulator;
    std::string device;
};

TEST_F(SimulatorOverPty, WindowShowsTheIdentifiedLoggerAndItsSettings) {
    QtSerialPort port(QString::fromStdString(device));
    FakeDialogs dialogs;
    RealClock clock;
    Engine engine(port, dialogs, clock);
    engine.Form_Initialize();
    MainWindow window(engine);
    window.show();
    window.start();

    // Settled means identified with its setup block read and no load still running; on a timeout
    // the message shows how many boxes appeared meanwhile.
    ASSERT_TRUE(processUntil([&] { return engine.SetupLoaded && !engine.FlagLoad; }, 8000ms))
        << "boxes shown: " << dialogs.shown.size();

    auto* label = window.findChild<QLabel*>(QStringLiteral("lblKeldervox"));
    ASSERT_NE(label, nullptr);
    // The serial number comes from the simulator and the version from the --firmware argument
    // given in SetUp.
    EXPECT_EQ(label->text(), "Keldervox:  S/N 2900000  Ver. 3.16");
    auto* interval = window.findChild<QLineEdit*>(QStringLiteral("txtLogInterval"));
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(interval->text(), "00:10:00");
    EXPECT_EQ(interval->palette().color(QPalette::Base), FormBinder::colour(kInStep));
    // The streamed message is only built when the check fails, so front() is only reached when a
    // box was shown.
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.shown.front().text;
    window.close();
}

}  // namespace
}  // namespace kv::test
