/*
 * Drives the main window's CALIBRATION and AUTO-GAIN widgets against a real Engine built on a fake
 * port, fake dialogs and a virtual clock. The tests check that the widgets exist, that they mirror
 * the engine's Form after render(), and that user actions on them reach the engine's form and xmt
 * fields. SetUp gives each test a fresh engine and window. Tests that need a live logger call
 * loggerReady(), which sets the engine's connection flags by hand instead of running a handshake.
 * Any direct change to the Form needs a render() before the widgets can show it.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

#include "QtApp.h"
#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/VirtualClock.h"
#include "ui/FormBinder.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

// The CALIBRATION tab's group editor and the AUTO-GAIN tab as widgets.
class GroupTabsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A QApplication has to exist before any widget is constructed.
        qtApp();
        engine.Form_Initialize();
        // The window keeps a reference to engine; engine is declared before window, so members are
        // destroyed in reverse order and the window goes first.
        window = std::make_unique<MainWindow>(engine);
        window->show();
    }

    template <typename W = QWidget>
    W* find(const char* name) {
        // Searches all of the window's descendants by object name; the result is nullptr when no
        // widget has that name or the widget is not a W.
        return window->findChild<W*>(QString::fromLatin1(name));
    }

    // An identified logger, the setup block read: group choices start fetches.
    void loggerReady() {
        // The flags are set directly as if identification and the setup read had finished; nothing
        // is exchanged over the fake port to get there.
        port.open();
        engine.PortFound = true;
        engine.SNstring = "known";
        engine.FirmwareVersion = 3.16;
        engine.SetupLoaded = true;
        engine.FlagLoad = false;
        engine.CtsPresent = true;
        // This fills the group lists; the list test below expects cmbCurveNum to hold 16 entries
        // after it.
        engine.groups.InitialiseLists();
        window->render();
    }

    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    std::unique_ptr<MainWindow> window;
};

TEST_F(GroupTabsTest, EveryGroupControlHasItsWidget) {
    for (const char* name : {"frmCurveNum",
                             "cmbCurveNum",
                             "lblSetMeFirst",
                             "txtTitle",
                             "txtEngUnits",
                             "PgmDate",
                             "txtOrder3",
                             "txtOrder2",
                             "txtOrder1",
                             "txtOrder0",
                             "O3Label",
                             "O2Label",
                             "O1Label",
                             "Label5",
                             "cmbGain",
                             "optmV",
                             "optmA",
                             "optDec",
                             "optSN",
                             "lblHitEnter3",
                             "Command1",
                             "cmbTGains",
                             "OptionNormGain",
                             "OptionRvrsGain",
                             "LabelGain1",
                             "LabelGain4",
                             "TextG1",
                             "TextG4",
                             "Label21",
                             "LabelAGMode",
                             "btnOrbelinDefault",
                             "btnHQuarnDefault"}) {
        // Only existence is checked here, so any widget type carrying the name passes.
        EXPECT_NE(find(name), nullptr) << name;
    }
    EXPECT_EQ(find<QRadioButton>("OptionRvrsGain")->text(), "Reverse");
    EXPECT_TRUE(find("btnHQuarnDefault")->isHidden());
}

TEST_F(GroupTabsTest, ALockedFieldLooksLocked) {
    window->load();
    auto* title = find<QLineEdit>("txtTitle");
    ASSERT_FALSE(title->isEnabled());
    // The disabled Base colour has to differ from both Form colours, so a locked box cannot pass
    // for an editable white or in-step one.
    const QColor field = title->palette().color(QPalette::Disabled, QPalette::Base);
    EXPECT_NE(field, FormBinder::colour(kWhite));
    EXPECT_NE(field, FormBinder::colour(kInStep));
    // Enabled, the box shows the Form's colour.
    engine.form.txtTitle.enabled = true;
    engine.form.txtTitle.back = kInStep;
    window->render();
    EXPECT_EQ(title->palette().color(QPalette::Active, QPalette::Base),
              FormBinder::colour(kInStep));
}

TEST_F(GroupTabsTest, NoGroupIsShownBeforeOneIsChosen) {
    window->load();
    // An index of -1 means the combo box has no current entry.
    EXPECT_EQ(find<QComboBox>("cmbCurveNum")->currentIndex(), -1);
    EXPECT_EQ(engine.form.frmCurveNum.border, kRed);
}

TEST_F(GroupTabsTest, ChoosingAGroupInTheListStartsItsFetch) {
    loggerReady();
    auto* list = find<QComboBox>("cmbCurveNum");
    ASSERT_EQ(list->count(), 16);
    // setCurrentIndex does not emit activated, which Qt raises only for user choices, so the test
    // emits it as a click would.
    list->setCurrentIndex(2);
    Q_EMIT list->activated(2);
    // The fetch command queued for the third group; the string is checked exactly as given.
    EXPECT_EQ(engine.xmt.xmtString, "GED XA6FB54");
    EXPECT_EQ(find<QPushButton>("Command1")->text(), "LOADING... PLEASE WAIT");
}

TEST_F(GroupTabsTest, EnterInTheTitleBoxSendsTheTitleLine) {
    loggerReady();
    // Choosing group 0 directly in the Form stands in for a list choice.
    engine.form.cmbCurveNum.listIndex = 0;
    engine.groups.ModifyCurves(true);
    engine.groups.unitsKnown = true;  // read from the logger with the group
    window->render();
    auto* title = find<QLineEdit>("txtTitle");
    title->setText(QStringLiteral("Lake"));
    // textEdited, not textChanged, is the signal a user edit raises; the hint to press Enter must
    // show after it.
    Q_EMIT title->textEdited(QStringLiteral("Lake"));
    EXPECT_FALSE(find<QLabel>("lblHitEnter3")->isHidden());
    Q_EMIT title->returnPressed();
    // The title is padded with spaces to a fixed width in the line that is sent.
    EXPECT_EQ(engine.xmt.xmtString, "STT 0      Lake            ");
}

TEST_F(GroupTabsTest, DefaultButtonFillsTheAutoGainTab) {
    loggerReady();
    find<QPushButton>("btnOrbelinDefault")->click();
    EXPECT_EQ(find<QComboBox>("cmbTGains")->currentIndex(), 2);
    // TextG3 is not in the earlier list of required widgets, but the default fills it as well.
    EXPECT_EQ(find<QLineEdit>("TextG3")->text(), "100");
    EXPECT_FALSE(find<QLineEdit>("TextG4")->isEnabled());
    EXPECT_EQ(find<QLabel>("LabelAGMode")->text(), "Varsko Designs Orbelin-7");
    EXPECT_TRUE(find<QRadioButton>("OptionRvrsGain")->isChecked());
}

// The title and units boxes show the logger's Latin-1 bytes as their characters, and typed
// text goes back as Latin-1 bytes (a character Latin-1 lacks as "?"); other boxes stay UTF-8.
TEST_F(GroupTabsTest, TitleAndUnitsAreTheLoggersLatin1Bytes) {
    // Raw single bytes go into the Form strings, as the logger sends them; they are not UTF-8
    // sequences.
    engine.form.txtTitle.text = "Caf\xE9 \xB5";
    engine.form.txtEngUnits.text = "\xB5g/l";
    engine.form.Label5.caption = "\xB5g/l =";
    window->render();
    auto* title = find<QLineEdit>("txtTitle");
    auto* units = find<QLineEdit>("txtEngUnits");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(title->text(), QString::fromUtf8("Caf\u00E9 \u00B5"));
    EXPECT_EQ(units->text(), QString::fromUtf8("\u00B5g/l"));
    EXPECT_EQ(find<QLabel>("Label5")->text(), QString::fromUtf8("\u00B5g/l ="));

    // Typed: the box's own edit, which the window hears as the user's.
    title->selectAll();
    // insert() edits through the box itself, so the window hears it as typing; the euro sign has
    // no Latin-1 byte and comes back as '?'.
    title->insert(QString::fromUtf8("M\u00FCnster \u20AC"));
    EXPECT_EQ(engine.form.txtTitle.text, "M\xFCnster ?");

    // A file name stays UTF-8.
    engine.form.txtfilename.text = "M\xC3\xBCnster.txt";
    window->render();
    EXPECT_EQ(find<QLineEdit>("txtfilename")->text(), QString::fromUtf8("M\u00FCnster.txt"));
}

}  // namespace
}  // namespace kv::test
