/*
 * Checks the records tab of the main window: the captions and starting state of its controls, the
 * group mode enabling the group list, the deletion caution panel opening and closing, and the
 * download panel's place. The fixture ties an engine to a fake port, fake dialogs and a virtual
 * clock, initialises the form and its lists, builds the window and shows tab 1; tests then find
 * widgets by object name and click them, reading the result from the widgets and from the engine's
 * form. A second group of tests checks that the "Read twice and compare" tick is stored in
 * settings, redirected to a temporary folder, and read back by a new window.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

#include "QtApp.h"
#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/VirtualClock.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

class RecordsTabWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        // The form and its lists are set up before the window is built, so the window renders from
        // an initialised form.
        engine.Form_Initialize();
        engine.records.InitialiseLists();
        engine.form.cmbCURVE.listIndex = 0;
        window = std::make_unique<MainWindow>(engine);
        window->show();
        // Tab 1 is shown and rendered, so the records tab's widgets are visible and their
        // isVisible checks mean something.
        engine.form.tabControl.tab = 1;
        window->render();
    }

    // Finds a child widget by object name; null if there is none of that name and type.
    template <typename W = QWidget>
    W* find(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }

    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    // The port, dialogs and clock are declared before the engine, so they are built before the
    // engine takes them.
    Engine engine{port, dialogs, clock};
    Form& f = engine.form;
    std::unique_ptr<MainWindow> window;
};

TEST_F(RecordsTabWidgetTest, ControlsCarryTheirCaptions) {
    EXPECT_EQ(find<QLabel>("fileLabel")->text(),
              "Save Keldervox's 'Field Collected Data' to this File:");
    EXPECT_EQ(find<QPushButton>("butDLDbrowse")->text(), "BROWSE");
    EXPECT_EQ(find<QRadioButton>("OptReplace")->text(), "Replace");
    EXPECT_TRUE(find<QRadioButton>("OptReplace")->isChecked());
    EXPECT_EQ(find<QRadioButton>("OptAppend")->text(), " Append");
    EXPECT_EQ(find<QRadioButton>("ALLRECORDS")->text(), "All Records, as Stored");
    EXPECT_EQ(find<QRadioButton>("SEQUENTIALLY")->text(), "All Records, Sequentially");
    EXPECT_EQ(find<QRadioButton>("SELECTEDCURVE")->text(), "Selected Group Only -->");
    // The group list holds 16 entries, disabled until the group mode is chosen.
    EXPECT_EQ(find<QComboBox>("cmbCURVE")->count(), 16);
    EXPECT_FALSE(find<QComboBox>("cmbCURVE")->isEnabled());
    EXPECT_EQ(find<QPushButton>("DOWNLOAD")->text(), "&DOWNLOAD Keldervox's Records");
    EXPECT_EQ(find<QPushButton>("CLEAR")->text(), "DELETE Keldervox's Records");
    EXPECT_FALSE(find<QGroupBox>("frmDLDrunning")->isVisible());
    EXPECT_FALSE(find<QGroupBox>("frmClrCaution")->isVisible());
    EXPECT_FALSE(find<QPushButton>("butDLDsave")->isVisible());
}

TEST_F(RecordsTabWidgetTest, ChoosingTheGroupModeEnablesTheGroupList) {
    engine.FlagLoad = false;  // the setup block is in
    find<QRadioButton>("SELECTEDCURVE")->click();
    EXPECT_TRUE(f.SELECTEDCURVE.value);
    EXPECT_FALSE(f.ALLRECORDS.value);
    EXPECT_TRUE(find<QComboBox>("cmbCURVE")->isEnabled());
    // Choosing the group mode sets the engine's TitleOnlyFetch flag.
    EXPECT_TRUE(engine.TitleOnlyFetch);
    find<QRadioButton>("ALLRECORDS")->click();
    EXPECT_FALSE(find<QComboBox>("cmbCURVE")->isEnabled());
}

TEST_F(RecordsTabWidgetTest, DeletionPanelOpensAndCloses) {
    // Clicking DELETE only opens the caution panel; nothing is sent yet.
    find<QPushButton>("CLEAR")->click();
    ASSERT_TRUE(find<QGroupBox>("frmClrCaution")->isVisible());
    EXPECT_EQ(find<QLabel>("txtClrCaution")->text(),
              "CAUTION\nAll records in the Keldervox will be permanently lost.\n"
              "Be sure you have downloaded all the records that you wish to retain.\n"
              "No download has been made since the program started.\n");
    find<QPushButton>("butCancelClrRec")->click();
    EXPECT_FALSE(find<QGroupBox>("frmClrCaution")->isVisible());
    // Cancelling after the caution sends nothing to the logger.
    EXPECT_TRUE(port.written.empty());
}

TEST_F(RecordsTabWidgetTest, DownloadPanelLeavesTheFileNameInReach) {
    // A download is begun on the engine directly; the window shows it only after the next render.
    engine.records.download.BeginDownload();
    window->render();
    auto* panel = find<QGroupBox>("frmDLDrunning");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(find<QPushButton>("DOWNLOAD")->isEnabled());
    const QRect name = find<QLineEdit>("txtfilename")->geometry();
    // The running panel must not cover the file name box, which stays enabled during the download.
    EXPECT_FALSE(panel->geometry().intersects(name));
    EXPECT_TRUE(find<QLineEdit>("txtfilename")->isEnabled());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// "Read twice and compare" is off until the user ticks it; the tick shows what it costs and is
// remembered for the next start of the program.
TEST(RecordsTabReadTwice, OffUntilTickedThenSaysTheCostAndIsRemembered) {
    qtApp();
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    // Settings go to a temporary folder, so the box starts unticked and the user's settings are
    // untouched.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    // Builds, shows and renders the records tab of a window on the given engine.
    auto windowOn = [](Engine& engine) {
        engine.Form_Initialize();
        auto window = std::make_unique<MainWindow>(engine);
        window->show();
        engine.form.tabControl.tab = 1;
        window->render();
        return window;
    };
    {
        // Inside a block so this engine and window are gone before the second pair is built; only
        // the settings carry the tick across.
        FakePort port;
        FakeDialogs dialogs;
        VirtualClock clock;
        Engine engine{port, dialogs, clock};
        const auto window = windowOn(engine);
        auto* box = window->findChild<QCheckBox*>(QStringLiteral("chkDLDverify"));
        auto* note = window->findChild<QLabel*>(QStringLiteral("lblDLDverifyNote"));
        ASSERT_TRUE(box && note);
        EXPECT_EQ(box->text(), "Read twice and compare");
        EXPECT_FALSE(box->isChecked());
        // The note saying what the check costs is hidden while the box is unticked.
        EXPECT_FALSE(note->isVisible());
        box->click();
        EXPECT_TRUE(engine.form.chkDLDverify.value);
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().startsWith("Takes about twice as long"));
    }
    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    const auto window = windowOn(engine);
    // A new engine and window start ticked, with the note shown, from the remembered setting.
    EXPECT_TRUE(engine.form.chkDLDverify.value);
    EXPECT_TRUE(window->findChild<QCheckBox*>(QStringLiteral("chkDLDverify"))->isChecked());
    EXPECT_TRUE(window->findChild<QLabel*>(QStringLiteral("lblDLDverifyNote"))->isVisible());
}

}  // namespace
}  // namespace kv::test
