// A whole firmware upgrade as a technician does it, in the window with the real serial adapter
// and timers, against keldervox-sim on a pseudo-terminal: the notice of old firmware, "OK", the
// image typed in and confirmed with Enter, the logger's buttons (SIGUSR1) and the transfer. The
// loader's NAKs and lost answers, and the logger coming back with its new version, are tested
// on virtual time (tests/upgrade).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "../ui/QtApp.h"
#include "LoggerImage.h"
#include "SimulatorProcess.h"
#include "engine/Engine.h"
#include "front/RealClock.h"
#include "qtport/QtSerialPort.h"
#include "support/FakeDialogs.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

class UpgradeOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
        if (!SampleImagePresent()) GTEST_SKIP() << kNoSampleImages;
        qtApp();
        simulator.emplace(std::vector<std::string>{"--firmware", "3.05"});
        device = simulator->device;
        ASSERT_TRUE(device.starts_with("/dev/")) << "device line: " << device;
        image = std::filesystem::temp_directory_path() /
                ("kv-upgrade-pty-" + std::to_string(::getpid()) + ".HEX");
        std::ofstream(image, std::ios::binary) << smallLoggerImage();
    }
    void TearDown() override { std::filesystem::remove(image); }

    std::optional<SimulatorProcess> simulator;
    std::string device;
    std::filesystem::path image;
};

TEST_F(UpgradeOverPty, NoticeToTransfer) {
    QtSerialPort port(QString::fromStdString(device));
    FakeDialogs dialogs;
    RealClock clock;
    Engine engine(port, dialogs, clock);
    engine.firmware.backupFirst = false;  // the backup has tests of its own
    engine.Form_Initialize();
    MainWindow window(engine);
    window.show();
    window.start();
    auto* panel = window.findChild<QWidget*>(QStringLiteral("frmUpgrade"));
    auto* ok = window.findChild<QPushButton*>(QStringLiteral("butContinueUpgrade"));
    auto* name = window.findChild<QLineEdit*>(QStringLiteral("txtHexFilename"));
    auto* label = window.findChild<QLabel*>(QStringLiteral("lblKeldervox"));
    ASSERT_TRUE(panel && ok && name && label);

    // The recommended-upgrade notice of firmware 3.05.
    ASSERT_TRUE(processUntil([&] { return engine.SetupLoaded && panel->isVisible(); }, 8000ms));
    ok->click();
    ASSERT_TRUE(name->isVisible());
    name->selectAll();
    name->setFocus();
    for (const QChar ch : QString::fromStdString(image.string())) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(name, &key);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(name, &enter);
    ASSERT_EQ(engine.form.frmUpgrade.caption, "Initialize Keldervox for Upgrade")
        << (dialogs.shown.empty() ? "" : dialogs.last().text);

    // The technician's buttons.
    simulator->process->signal(SIGUSR1);
    ASSERT_TRUE(processUntil([&] { return engine.loader.result != UpgradeResult::None; }, 40000ms));
    EXPECT_EQ(engine.loader.result, UpgradeResult::Completed)
        << (dialogs.shown.empty() ? "" : dialogs.last().text);
    EXPECT_EQ(engine.form.frmUpgrade.caption, "Down Load of new OS Completed");
}

}  // namespace
}  // namespace kv::test
