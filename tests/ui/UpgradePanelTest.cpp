/*
 * Walks the firmware upgrade panel through its pages using clicks, the Return key and replies fed
 * to a fake serial port, checking titles, visible controls and the progress bar. The fixture gives
 * the engine an older logger identity, so each test starts with the notice page open, and it turns
 * the settings backup off. Other tests cover cancelling, the panel hiding its tab's controls while
 * locking the other tabs, and the menu entry that offers the backup.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <memory>

#include "PanelWindow.h"
#include "support/ScriptedLogger.h"

namespace kv::test {
namespace {

// The upgrade panel's pages on the real widgets, driven by clicks and keys. With
// KV_SCREENSHOT_DIR set, a picture of each page is saved there.
class UpgradePanelTest : public PanelWindowTest {
protected:
    UpgradePanelTest() : PanelWindowTest("upgrade") {}
    void connectLogger() override {
        engine.firmware.backupFirst = false;  // the backup has tests of its own
        engine.SetupLoaded = true;
        // A logger with a version that recommends the upgrade.
        engine.search.srvSNstring(IdentText(kMaker, "3.05", "S/N 2900000", std::string(20, '-')));
    }
    // Sends only a key press, synchronously to the box, with no release event; that press is
    // enough for the file page to take the name and move on.
    void pressEnter(QLineEdit* box) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
    }
    // Makes the given bytes readable on the fake port, then raises a receive event followed by a
    // send event, both within this one call.
    void loader(std::string_view bytes) {
        port.feed(bytes);
        port.raise(SerialPort::Event::Receive);
        port.raise(SerialPort::Event::Send);
    }
};

TEST_F(UpgradePanelTest, EveryPageThroughTheButtons) {
    auto* panel = find<QGroupBox>("frmUpgrade");
    auto* ok = find<QPushButton>("butContinueUpgrade");
    auto* cancel = find<QPushButton>("butAbortUpgrade");
    auto* name = find<QLineEdit>("txtHexFilename");
    auto* browse = find<QPushButton>("Browse");
    auto* bar = find<QProgressBar>("UpLdProgress");
    ASSERT_TRUE(panel && ok && cancel && name && browse && bar);

    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->title(), "Upgrade Notice");
    snapshot("1-notice");

    ok->click();
    EXPECT_EQ(panel->title(), "Select New HEX file for Keldervox");
    EXPECT_TRUE(name->isVisible());
    EXPECT_TRUE(browse->isVisible());
    EXPECT_EQ(browse->text(), "BROWSE");
    // Written before Enter is pressed so the file exists when the page reads it. Its three records
    // are the same good image used by the hex image tests.
    std::ofstream(folder / "KV316.hex", std::ios::binary)
        << ":040000000200363292\r\n:10001000120024B280B290B2A0B2B012003001102F\r\n"
           ":00000001FF\r\n";
    snapshot("2-file");

    pressEnter(name);
    EXPECT_EQ(panel->title(), "Initialize Keldervox for Upgrade");
    EXPECT_FALSE(ok->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    snapshot("3-instructions");

    loader("\rADuC812 Loader V1.4\r");
    window->render();
    EXPECT_EQ(panel->title(), "Keldervox Programming Mode Successfully Entered");
    EXPECT_FALSE(cancel->isVisible());
    snapshot("4-erasing");
    // Each one-byte reply moves the progress on: after two replies the bar reads 2 of 3, and the
    // third ends the download.
    loader("\x06");
    loader("\x06");
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(bar->maximum(), 3);
    snapshot("5-sending");

    loader("\x06");
    window->render();
    EXPECT_EQ(panel->title(), "Down Load of new OS Completed");
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(dialogs.shown.empty());
    // The way out when the logger's restart is not seen.
    auto* reconnect = find<QPushButton>("butReconnectUpgrade");
    ASSERT_TRUE(reconnect);
    EXPECT_TRUE(reconnect->isVisible());
    EXPECT_EQ(reconnect->text(), "RECONNECT");
    snapshot("6-completed");
    reconnect->click();
    EXPECT_FALSE(panel->isVisible());
}

TEST_F(UpgradePanelTest, CancelClosesTheNotice) {
    auto* panel = find<QGroupBox>("frmUpgrade");
    ASSERT_TRUE(panel->isVisible());
    find<QPushButton>("butAbortUpgrade")->click();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(engine.Upgrade, 0);
    // Cancelling the notice resets Upgrade to 0 and leaves this command as the transmitter's
    // string.
    EXPECT_EQ(engine.xmt.xmtString, "\rGED XA00000");
}

// Nothing of the setup tab is left uncovered to be clicked during an upgrade, and the other tabs
// cannot be chosen.
TEST_F(UpgradePanelTest, ThePanelCoversItsTabAndTheOtherTabsAreLocked) {
    auto* panel = find<QGroupBox>("frmUpgrade");
    auto* tabs = find<QTabWidget>("tabControl");
    ASSERT_TRUE(panel && tabs);
    find<QPushButton>("butContinueUpgrade")->click();  // the file page: Upgrade 1
    window->render();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), panel->parentWidget()->rect());
    // For each setup control, its centre in the parent's coordinates must lie inside the panel.
    // The deepest widget at that point must not carry the control's name in its object name, so a
    // click there reaches the panel and not the control.
    for (const char* name : {"txtLogInterval", "optDateTime", "btnSendAll", "Command4"}) {
        QWidget* control = find(name);
        ASSERT_TRUE(control) << name;
        const QPoint centre = control->mapTo(panel->parentWidget(), control->rect().center());
        EXPECT_TRUE(panel->geometry().contains(centre)) << name;
        EXPECT_EQ(panel->parentWidget()->childAt(centre)->objectName().toStdString().find(name),
                  std::string::npos)
            << name << " can be clicked";
    }
    // Only the first tab stays selectable while the panel is up, and cancelling enables every tab
    // again.
    EXPECT_TRUE(tabs->isTabEnabled(0));
    for (int i = 1; i < tabs->count(); ++i) EXPECT_FALSE(tabs->isTabEnabled(i)) << i;

    find<QPushButton>("butAbortUpgrade")->click();
    for (int i = 0; i < tabs->count(); ++i) EXPECT_TRUE(tabs->isTabEnabled(i)) << i;
}

TEST_F(UpgradePanelTest, TheMenuOpensTheFilePageWithTheBackupOffered) {
    find<QPushButton>("butAbortUpgrade")->click();
    // Set back to true after the notice is cancelled, since the fixture turned it off.
    engine.firmware.backupFirst = true;  // as the program starts
    auto* entry = find<QAction>("mnuUpgradeFirmware");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), "Upgrade Firmware...");
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    auto* backup = find<QCheckBox>("chkBackupFirst");
    ASSERT_TRUE(backup);
    EXPECT_EQ(find<QGroupBox>("frmUpgrade")->title(), "Select New HEX file for Keldervox");
    EXPECT_TRUE(backup->isVisible());
    EXPECT_TRUE(backup->isChecked());
    // Where the settings go, before anything is erased, and the button to name another file.
    auto* where = find<QLabel>("lblBackupFile");
    auto* change = find<QPushButton>("butBackupFile");
    ASSERT_TRUE(where && change);
    EXPECT_TRUE(where->isVisible());
    EXPECT_TRUE(change->isVisible());
    EXPECT_TRUE(where->toolTip().contains("KVbackup_")) << where->toolTip().toStdString();
    EXPECT_TRUE(where->text().startsWith("Settings saved first to: "));
    snapshot("2-file-with-backup");
    // Unchecking the box turns the engine's flag off and hides both the path label and the button
    // that changes it.
    backup->click();
    EXPECT_FALSE(engine.firmware.backupFirst);
    EXPECT_FALSE(where->isVisible());
    EXPECT_FALSE(change->isVisible());
}

}  // namespace
}  // namespace kv::test
