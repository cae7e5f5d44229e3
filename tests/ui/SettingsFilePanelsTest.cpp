/*
 * Drives the settings save and load panels through their buttons and checks what they show. The
 * fixture tests give the engine a logger identity directly and take their widgets by object name.
 * The last test builds its own engine, window and simulated serial port and advances them in 10 ms
 * steps of virtual time. In that test the save writes the file that the load then sends back, so
 * the two halves must run in that order.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "PanelWindow.h"
#include "QtApp.h"
#include "engine/Engine.h"
#include "files/DefaultNames.h"
#include "settingsfile/SettingsFileFormat.h"
#include "sim/SimDefaults.h"
#include "sim/SimSerialPort.h"
#include "sim/VirtualLogger.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/ScriptedLogger.h"
#include "support/TempFolder.h"
#include "support/VirtualClock.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

// The two settings-file panels on the real widgets, opened by their buttons. With
// KV_SCREENSHOT_DIR set, a picture of each is saved there.
class SettingsFilePanelsTest : public PanelWindowTest {
protected:
    SettingsFilePanelsTest() : PanelWindowTest("settings") {}
    // Stands in for a connected logger: the identity text supplies the serial number that later
    // appears in the save descriptor, the transmitter starts idle, and SetupLoaded lets the panels
    // open without any reply being exchanged.
    void connectLogger() override {
        engine.search.srvSNstring(IdentText(kMaker, "3.16", "S/N 2900000", std::string(20, '-')));
        engine.xmt.ResetTransmitter();
        engine.SetupLoaded = true;
    }
};

TEST_F(SettingsFilePanelsTest, SavePanelOpensAndMovesTheDescriptorForSelectedSettings) {
    auto* panel = find<QGroupBox>("frmSS");
    auto* open = find<QPushButton>("btnSendAll");
    auto* selected = find<QRadioButton>("Option6");
    auto* all = find<QRadioButton>("Option5");
    auto* range = find<QGroupBox>("frmSSRange");
    auto* descriptor = find<QLineEdit>("txtSSwindow");
    auto* first = find<QComboBox>("Combo1");
    ASSERT_TRUE(panel && open && selected && all && range && descriptor && first);
    EXPECT_FALSE(panel->isVisible());

    open->click();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->title(), "SAVE Keldervox's Settings to a File");
    EXPECT_EQ(find<QLineEdit>("txtSSfilename")->text().toStdString(),
              DefaultSettingsFileName(engine.AppFolder, engine.form.lblKeldervox.caption));
    EXPECT_TRUE(descriptor->text().startsWith("Settings from Keldervox S/N 2900000"));
    EXPECT_FALSE(range->isVisible());
    const int upper = descriptor->y();
    snapshot("save-all");

    selected->click();
    EXPECT_TRUE(range->isVisible());
    EXPECT_EQ(first->count(), 16);
    // range->y() + height - 1 is the range box's last row, so the descriptor must start strictly
    // below it: for a y of 40 and a height of 30, the descriptor's y must be greater than 69.
    EXPECT_GT(descriptor->y(), range->y() + range->height() - 1);
    snapshot("save-selected");
    all->click();
    EXPECT_FALSE(range->isVisible());
    EXPECT_EQ(descriptor->y(), upper);

    find<QPushButton>("butSScancel")->click();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(SettingsFilePanelsTest, LoadPanelShowsTheFilesDescription) {
    const std::string name =
        DefaultSettingsFileName(engine.AppFolder, engine.form.lblKeldervox.caption);
    // Binary mode keeps the CRLF line ends byte for byte, and the label is expected to show the
    // second line without its line end.
    std::ofstream(name, std::ios::binary)
        << kSettingsHeader << "\r\nSettings from Keldervox S/N 2900000  02/03/24\r\n";
    auto* panel = find<QGroupBox>("frmSUF");
    ASSERT_TRUE(panel);
    find<QPushButton>("Command6")->click();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(find<QPushButton>("butContinueSUF")->isVisible());
    EXPECT_EQ(find<QLabel>("Label19")->text(), "File Description:");
    EXPECT_EQ(find<QLabel>("lblSUFxfer")->text(), "Settings from Keldervox S/N 2900000  02/03/24");
    snapshot("load");
    find<QPushButton>("butCancelSUF")->click();
    EXPECT_FALSE(panel->isVisible());
}

// Save and load through the window's buttons, on the window's own timers, against the virtual
// logger of `keldervox --simulate`.
// The window's clockwork on virtual time: the same ticks as its timers give, the virtual logger's
// bytes arriving as the line paces them.
class WindowOnVirtualTime {
public:
    // Runs after every member is built, so the simulated logger is reset to its fresh state at the
    // current virtual time before the form is initialised.
    WindowOnVirtualTime() {
        sim::setUpFreshLogger(logger, nowMs);
        engine.Form_Initialize();
    }
    // 10 ms steps until `done`; false when it did not come within `limitMs` of virtual time.
    bool runUntil(const std::function<bool()>& done, int64_t limitMs) {
        // A condition that is already true costs no time, and a limit of 0 runs no pass and just
        // reports done(). Timer1's next due time uses the interval read when it fires. From 100 it
        // fires at 100 and then 200; if the interval has become 200 by then, the next firing comes
        // 200 ms later.
        for (int64_t until = nowMs + limitMs; nowMs < until;) {
            if (done()) return true;
            nowMs += 10;
            clock.steadyNow = std::chrono::milliseconds(nowMs);
            port.pump();
            window.tick2();
            if (nowMs >= nextTimer1Ms) {
                nextTimer1Ms = nowMs + window.timer1().interval();
                window.tick1();
            }
        }
        return done();
    }

    int64_t nowMs = 0;
    int64_t nextTimer1Ms = 100;
    sim::VirtualLogger logger;
    // The time source captures this, so the object must stay where it was built, because a copy or
    // move would read the original's nowMs. Members are built in declaration order, so the engine
    // follows the port, dialogs and clock, and the window follows the engine.
    sim::SimSerialPort port{logger, [this] { return nowMs; }};
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    MainWindow window{engine};
};

TEST(SettingsFilesInTheWindow, SaveThenLoadOnTheVirtualLogger) {
    qtApp();
    const TempFolder tmp;
    const std::string name = tmp.name("bench.txt");
    WindowOnVirtualTime w;
    Engine& engine = w.engine;
    MainWindow& window = w.window;
    window.show();
    window.load();
    ASSERT_TRUE(w.runUntil([&] { return engine.SetupLoaded && !engine.xmt.busy(); }, 20000));
    Form& f = engine.form;
    auto button = [&](const char* n) { return window.findChild<QPushButton*>(n); };
    auto snapshot = [&](const char* page) {
        const QByteArray dir = qgetenv("KV_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            window.grab().save(QString::fromUtf8(dir) + "/settings-" + page + ".png");
    };

    button("btnSendAll")->click();
    window.findChild<QRadioButton*>("Option6")->click();
    // The file name and both range choices are set on the form model rather than typed into the
    // widgets, and render() then refreshes the window from the model before the save is started.
    f.txtSSfilename.text = name;  // typed
    f.Combo1.listIndex = 2;
    f.Combo2.listIndex = 1;
    window.render();
    button("Command3")->click();
    ASSERT_TRUE(engine.settingsSave.running());
    ASSERT_TRUE(w.runUntil([&] { return f.txtSSwindow.text.starts_with("SCV 2B"); }, 20000));
    snapshot("saving");
    ASSERT_TRUE(w.runUntil([&] { return !engine.settingsSave.running(); }, 60000));
    EXPECT_EQ(w.dialogs.last().text, "Done Saving Settings");
    EXPECT_EQ(engine.settingsSave.groupsSaved(), (std::vector<int>{3, 2}));
    const std::vector<std::string> saved = SplitLines(tmp.read("bench.txt"));
    EXPECT_EQ(saved.size(), 51u);

    button("Command6")->click();
    f.txtSUFfilename.text = name;
    window.render();
    button("butContinueSUF")->click();
    ASSERT_TRUE(engine.LoadingFile);
    // Holds the logger's accepted-line count from before the load, so the difference counts only
    // lines accepted since then. That difference may exceed the 43 file lines, which is why the
    // check is at least rather than equal.
    const size_t mark = w.logger.acceptedLines().size();
    ASSERT_TRUE(w.runUntil([&] { return engine.settingsLoad.linesSent() >= 20; }, 20000));
    // The main tick slows down while a file is sent.
    EXPECT_EQ(window.timer1().interval(), 200);
    snapshot("loading");
    ASSERT_TRUE(w.runUntil([&] { return !engine.LoadingFile; }, 60000));
    EXPECT_EQ(w.dialogs.last().text, "Transfer Complete");
    EXPECT_EQ(engine.settingsLoad.linesSent(), 43);
    EXPECT_GE(w.logger.acceptedLines().size() - mark, 43u);
    ASSERT_TRUE(w.runUntil([&] { return window.timer1().interval() == 100; }, 1000));
}

}  // namespace
}  // namespace kv::test
