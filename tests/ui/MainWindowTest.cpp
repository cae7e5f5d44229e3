/*
 * Checks that MainWindow mirrors the engine's Form. The tests cover its fixed caption, size,
 * colour and tabs, one widget per Form control with its caption, and rendering that never calls
 * back into the engine. They also check how clicks, key presses, list choices, wheel events,
 * timers and port events reach the engine. Each test gets a fresh Engine on a fake port, fake
 * dialogs and a virtual clock, plus a shown window. Most tests call load() first, which runs the
 * window's start-up and the logger search against the fake port. The type and pressEnter helpers
 * send real key events, so a box's own signals fire as they would for a user.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QWheelEvent>
#include <cstdlib>
#include <memory>

#include "QtApp.h"
#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/VirtualClock.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        engine.Form_Initialize();
        window = std::make_unique<MainWindow>(engine);
        window->show();
    }

    template <typename W = QWidget>
    W* find(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }

    // Types into a box as the user does: one key event per character.
    void type(QLineEdit* box, const QString& text) {
        box->setFocus();
        for (const QChar ch : text) {
            // Each press carries text but no key code, so the box inserts the character through
            // its normal editing.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(box, &press);
        }
    }
    void pressEnter(QLineEdit* box) {
        // Only the press is sent; QLineEdit raises returnPressed on the press of Return.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
    }

    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, WindowHasTheFormsCaptionSizeAndTabs) {
    EXPECT_EQ(window->objectName(), "MainForm");
    EXPECT_EQ(window->windowTitle(), "Keldervox GUI  Ver. 3.16");
    // The minimum and maximum sizes are equal, so the window has a fixed size.
    EXPECT_EQ(window->minimumSize(), QSize(658, 560));
    EXPECT_EQ(window->maximumSize(), QSize(658, 560));
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0xC0));

    auto* tabs = find<QTabWidget>("tabControl");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 4);
    // Tab texts keep their given spaces and '&' mnemonic marks.
    EXPECT_EQ(tabs->tabText(0), " &SETUP  OPTIONS");
    EXPECT_EQ(tabs->tabText(1), "SAVE KELDERVOX &RECORDS ");
    EXPECT_EQ(tabs->tabText(2), "&CALIBRATION");
    EXPECT_EQ(tabs->tabText(3), "&AUTO-GAIN");
}

TEST_F(MainWindowTest, EverySetupControlHasItsWidgetAndCaption) {
    const struct {
        const char* name;
        const char* caption;  // nullptr: no caption to check
    } controls[] = {
        {"Label2", "Talking with Keldervox..."},
        {"lblKeldervox", nullptr},
        {"fraDateTime", "Date and Time"},
        {"optPCTime", "PC Time"},
        {"optManualTime", "Manual Entry"},
        {"timeLabel", nullptr},
        {"dateLabel", nullptr},
        {"txtTime", nullptr},
        {"txtDate", nullptr},
        {"butSendDateTime", "Send"},
        {"fraDisplayMode", "Display Mode"},
        {"optDateTime", "Date && Time"},
        {"optTitle", "Title"},
        {"fraBacklight", "Backlight Operation"},
        {"optBkLghtMan", "Manual"},
        {"optSetInterval", "Auto Shut-Off"},
        {"cmbBLTime", nullptr},
        {"fraBackLightPower", "Back Light Power"},
        {"optLow", "Low"},
        {"optHigh", "High"},
        {"fraVoltage", "Sensor Voltage"},
        {"cmbVoltage", nullptr},
        {"lblVoltageAccuracy", "+/- 2 %"},
        {"fraWarmUp", "Sensor Warm Up Time"},
        {"cmbWarmUp", nullptr},
        {"fraLogInterval", "Logging Interval"},
        {"txtLogInterval", nullptr},
        {"lblIntervalRange", "00:00:01 to 99:59:59 (hh:mm:ss)"},
        {"Command5", "Send"},
        {"lblHitEnter", "When done typing: hit the \"Enter\" key  or click \"Send\""},
        {"btnSendAll", "SAVE Settings to a FILE"},
        {"Command6", "SET Keldervox from a FILE"},
        {"Command4", "UPDATE  Displays"},
        {"frmUpgrade", "Upgrade Notice"},
        {"lblUpgrade", nullptr},
        {"txtHexFilename", nullptr},
        {"butContinueUpgrade", "OK"},
        {"butAbortUpgrade", "CANCEL"},
        {"Browse", "BROWSE"},
        {"UpLdWindow", nullptr},
        {"DebugWindow", nullptr},
        {"btnView", "v i e w"},
        {"frmCurveNum", "Group Number"},
        {"cmbCurveNum", nullptr},
        {"lblSetMeFirst", "SET ME FIRST"},
        {"txtTitle", nullptr},
        {"txtEngUnits", nullptr},
        {"txtOrder3", nullptr},
        {"txtOrder0", nullptr},
        {"optmV", "mV"},
        {"optmA", "mA"},
        {"optDec", "Dec."},
        {"optSN", "S.N."},
        {"fraSamples", "Samples"},
        {"lblSamplesFormula", " Readings/Burst * Bursts/Sample = Readings/Sample"},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget* w = find(c.name);
        ASSERT_NE(w, nullptr);
        if (c.caption == nullptr) continue;
        QString shown;
        // Each widget is read as a label, a button or a group box; any other kind leaves shown
        // empty and fails against a non-null caption.
        if (auto* l = qobject_cast<QLabel*>(w)) shown = l->text();
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // Without the mnemonic's mark ("&U"); a shown "&" stays written "&&".
            shown = b->text();
            // The '&&' pairs are parked as 0x1 so removing the single marks spares them: "&Send"
            // becomes "Send", while "Date && Time" stays as it is.
            shown.replace(QLatin1String("&&"), QString(QChar(0x1)));
            shown.remove(QLatin1Char('&'));
            shown.replace(QChar(0x1), QLatin1String("&&"));
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) shown = g->title();
        EXPECT_EQ(shown, QString::fromLatin1(c.caption));
    }
}

TEST_F(MainWindowTest, HiddenControlsStartHidden) {
    for (const char* name :
         {"Label2", "DebugWindow", "btnView", "frmUpgrade", "lblHitEnter", "txtTime", "txtDate"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(find(name)->isHidden());
    }
    // Command4 is the contrast case, visible from the start.
    EXPECT_FALSE(find("Command4")->isHidden());
}

TEST_F(MainWindowTest, FormChangesAreRendered) {
    Form& f = engine.form;
    f.lblKeldervox.caption = "Keldervox:  S/N 2900000  Ver. 3.16";
    f.txtLogInterval.text = "01:02:03";
    f.txtLogInterval.back = kInStep;
    f.cmbVoltage.clear();
    f.cmbVoltage.addItem("Min./Off", 0);
    f.cmbVoltage.addItem("3 Volts", 3);
    f.cmbVoltage.listIndex = 1;
    f.cmbVoltage.enabled = false;
    f.optTitle.value = true;
    f.optDateTime.value = false;
    f.Label2.visible = true;
    f.lblHitEnter.visible = true;
    f.Command4.back = kUpdateReady;
    f.frmCurveNum.border = kBlack;
    // A single render has to carry every field changed above.
    window->render();

    EXPECT_EQ(find<QLabel>("lblKeldervox")->text(), "Keldervox:  S/N 2900000  Ver. 3.16");
    auto* interval = find<QLineEdit>("txtLogInterval");
    EXPECT_EQ(interval->text(), "01:02:03");
    // This is the in-step back colour as drawn in the box's Base role.
    EXPECT_EQ(interval->palette().color(QPalette::Base), QColor(0xE8, 0xFF, 0xFF));
    auto* voltage = find<QComboBox>("cmbVoltage");
    ASSERT_EQ(voltage->count(), 2);
    EXPECT_EQ(voltage->currentText(), "3 Volts");
    EXPECT_FALSE(voltage->isEnabled());
    EXPECT_TRUE(find<QRadioButton>("optTitle")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("optDateTime")->isChecked());
    EXPECT_FALSE(find("Label2")->isHidden());
    EXPECT_FALSE(find("lblHitEnter")->isHidden());
    EXPECT_EQ(find("lblHitEnter")->palette().color(QPalette::WindowText), QColor(0xFF, 0, 0));
    EXPECT_EQ(find("Command4")->palette().color(QPalette::Button), QColor(0xFF, 0xE0, 0xC0));
    // The group box border comes from a style sheet, so its colour is checked as hex text.
    EXPECT_TRUE(find("frmCurveNum")->styleSheet().contains("#000000"));

    // Rendering is quiet: nothing reached the engine's handlers.
    EXPECT_EQ(f.cmbVoltage.listIndex, 1);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, BothOptionsOfAPairMayBeClear) {
    engine.form.optDateTime.value = false;
    engine.form.optTitle.value = false;
    window->render();
    // Auto-exclusive radio buttons normally keep one checked; the window must still show both
    // clear when the Form says so.
    EXPECT_FALSE(find<QRadioButton>("optTitle")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("optDateTime")->isChecked());
}

TEST_F(MainWindowTest, ColoursConvertFromBlueGreenRed) {
    // Form colours are 0x00BBGGRR: 0x00C0FFFF is blue C0, green FF and red FF, which gives
    // QColor(FF, FF, C0).
    EXPECT_EQ(FormBinder::colour(0x00C0FFFF), QColor(0xFF, 0xFF, 0xC0));
    EXPECT_EQ(FormBinder::colour(0x00000080), QColor(0x80, 0, 0));
    EXPECT_EQ(FormBinder::colour(0x00FF0000), QColor(0, 0, 0xFF));
}

TEST_F(MainWindowTest, DebugWindowShowsControlCharactersVisibly) {
    engine.form.DebugWindow.visible = true;
    engine.form.DebugWindow.text = "echo: \rRST\r*";
    window->render();
    // Each carriage return is shown as ^M.
    EXPECT_EQ(find<QLineEdit>("DebugWindow")->text(), "echo: ^MRST^M*");
}

TEST_F(MainWindowTest, TypingAHiddenCommandWithEnterReachesTheEngine) {
    window->load();
    auto* box = find<QLineEdit>("txtLogInterval");
    box->clear();
    // Both the box and the Form are emptied, so only the typed word is there.
    engine.form.txtLogInterval.text.clear();
    type(box, "DebugOn");
    // Typing alone updates the Form's text; only Enter submits it to the handler.
    EXPECT_EQ(engine.form.txtLogInterval.text, "DebugOn");
    pressEnter(box);

    EXPECT_TRUE(engine.DebugMode);
    EXPECT_FALSE(find("DebugWindow")->isHidden());
    EXPECT_FALSE(find("btnView")->isHidden());
    // The word is replaced by the interval last known.
    EXPECT_EQ(box->text(), QString::fromStdString(engine.setup.LastInterval));
}

TEST_F(MainWindowTest, SendButtonSubmitsTheIntervalBox) {
    window->load();
    // A '?' in the interval box, sent with the button, brings up the list of hidden commands as a
    // dialog.
    engine.form.txtLogInterval.text = "?";
    window->render();
    find<QPushButton>("Command5")->click();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_NE(dialogs.last().text.find("HIDDEN COMMANDS:"), std::string::npos);
}

TEST_F(MainWindowTest, ClickingAnOptionChoosesItAndClearsItsPartner) {
    window->load();
    engine.form.optDateTime.value = true;
    engine.form.optTitle.value = false;
    window->render();
    // A real click, so Qt's exclusive-group behaviour and the window's handler both run.
    find<QRadioButton>("optTitle")->click();
    EXPECT_TRUE(engine.form.optTitle.value);
    EXPECT_FALSE(engine.form.optDateTime.value);
    EXPECT_TRUE(find<QRadioButton>("optTitle")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("optDateTime")->isChecked());
}

TEST_F(MainWindowTest, ClickingTheChosenOptionAgainCallsNoHandler) {
    window->load();
    // With FlagLoad cleared, any handler that ran would act; port.written and dialogs show whether
    // one did.
    engine.FlagLoad = false;
    engine.form.optHigh.value = true;
    engine.form.optLow.value = false;
    window->render();
    // A snapshot of what has gone out so far, to compare after the click.
    const std::string before = port.written;
    find<QRadioButton>("optHigh")->click();
    EXPECT_EQ(port.written, before) << "nothing sent";
    EXPECT_TRUE(dialogs.shown.empty()) << "no busy message either";
    EXPECT_TRUE(find<QRadioButton>("optHigh")->isChecked());
    // The other option does reach the engine (the line in flight makes it busy).
    find<QRadioButton>("optLow")->click();
    EXPECT_TRUE(engine.form.optLow.value);
    EXPECT_FALSE(dialogs.shown.empty());
}

TEST_F(MainWindowTest, ChoosingAListEntrySetsTheFormsIndex) {
    window->load();
    auto* warmUp = find<QComboBox>("cmbWarmUp");
    ASSERT_GT(warmUp->count(), 4);
    warmUp->setCurrentIndex(4);
    // As with the group list, activated is emitted by hand because setCurrentIndex does not raise
    // it.
    Q_EMIT warmUp->activated(4);
    EXPECT_EQ(engine.form.cmbWarmUp.listIndex, 4);
}

TEST_F(MainWindowTest, TabChosenBeforeIdentificationIsTurnedBackByTheMainTick) {
    window->load();
    auto* tabs = find<QTabWidget>("tabControl");
    // A tab set from code still reaches the engine's tab field.
    tabs->setCurrentIndex(2);
    EXPECT_EQ(engine.form.tabControl.tab, 2);
    // One step of the main timer; with no logger identified it turns the tabs back to 0 and warns.
    window->tick1();
    EXPECT_EQ(tabs->currentIndex(), 0);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().title, "Communications Warning:");
}

TEST_F(MainWindowTest, Timer1FollowsTheEnginesInterval) {
    // Intervals are in milliseconds.
    EXPECT_EQ(window->timer1().interval(), 100);
    EXPECT_EQ(window->timer2().interval(), 10);
    EXPECT_EQ(window->timer2().timerType(), Qt::PreciseTimer);
    engine.timer1IntervalMs = 200;
    // afterEvent copies engine.timer1IntervalMs onto the timer.
    window->afterEvent();
    EXPECT_EQ(window->timer1().interval(), 200);
}

TEST_F(MainWindowTest, QuitRequestClosesTheWindow) {
    ASSERT_TRUE(window->isVisible());
    engine.quitRequested = true;
    window->afterEvent();
    // The close may wait for the event loop, so processUntil pumps events until the window is
    // hidden.
    EXPECT_TRUE(processUntil([this] { return !window->isVisible(); }));
}

TEST_F(MainWindowTest, CancelOnTheNotFoundPromptEndsTheProgram) {
    // With no ports present the search fails and the prompt appears.
    port.present.clear();
    // The fake dialogs give their queued answers in order.
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    window->load();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "COMMUNICATIONS ERROR");
    EXPECT_TRUE(processUntil([this] { return !window->isVisible(); }));
}

TEST_F(MainWindowTest, RetryOnTheNotFoundPromptSearchesAgain) {
    port.present.clear();
    // Retry and then Cancel: two prompts, and a full search after each.
    dialogs.answers = {Dialogs::Answer::Retry, Dialogs::Answer::Cancel};
    window->load();
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(port.openAttempts.size(), 16u) << "ports 1 to 8, twice";
}

TEST_F(MainWindowTest, PortEventsAreRendered) {
    window->load();
    engine.form.lblKeldervox.caption = "changed by an event";
    // raise delivers a Receive event as the real port would, and the window renders after it.
    port.raise(SerialPort::Event::Receive);
    EXPECT_EQ(find<QLabel>("lblKeldervox")->text(), "changed by an event");
}

// Scrolling over a closed list must not choose an entry: every entry sends a command.
TEST_F(MainWindowTest, WheelOverAListThatHasNoFocusChangesNothing) {
    window->load();
    engine.FlagLoad = false;
    auto* voltage = find<QComboBox>("cmbVoltage");
    ASSERT_NE(voltage, nullptr);
    const int before = voltage->currentIndex();
    engine.form.cmbVoltage.back = kInStep;
    window->render();
    // Cleared so that any command the wheel caused would be seen.
    port.written.clear();
    const QPointF at(voltage->width() / 2.0, voltage->height() / 2.0);
    // One notch downward (-120) at the list's centre, with no button or modifier held.
    QWheelEvent wheel(at, voltage->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(voltage, &wheel);
    // The wheel event alone must not give the list focus.
    EXPECT_FALSE(voltage->hasFocus());
    EXPECT_EQ(voltage->currentIndex(), before);
    EXPECT_EQ(engine.form.cmbVoltage.listIndex, before);
    EXPECT_FALSE(engine.xmt.xmtString.starts_with("SOV"));
    // StrongFocus takes focus by click or Tab, but not by wheel as WheelFocus would.
    EXPECT_EQ(voltage->focusPolicy(), Qt::StrongFocus);
}

// The in-step colour must show on a closed list as it does on a text box.
TEST_F(MainWindowTest, InStepColourShowsOnAClosedList) {
    window->load();
    auto* voltage = find<QComboBox>("cmbVoltage");
    auto* warmUp = find<QComboBox>("cmbWarmUp");
    ASSERT_NE(voltage, nullptr);
    ASSERT_NE(warmUp, nullptr);
    engine.form.cmbVoltage.back = kInStep;
    engine.form.cmbWarmUp.back = kWhite;
    window->render();
    const auto faceColour = [](QWidget* w) {
        // grab() paints the widget, so the colour read is the one actually drawn, not the palette
        // entry.
        const QImage image = w->grab().toImage();
        return image.pixelColor(image.width() / 2, 3);  // the face above the text
    };
    const QColor inStep = faceColour(voltage);
    const QColor white = faceColour(warmUp);
    // A picture to look at: KV_PICTURES=folder.
    if (const char* folder = std::getenv("KV_PICTURES")) {
        window->grab().save(QString::fromLocal8Bit(folder) + "/setup-lists-in-step.png");
    }
    EXPECT_EQ(inStep, FormBinder::colour(kInStep));
    EXPECT_EQ(white, QColor(Qt::white));
}

// Ticks and port events that leave the Form as it was draw nothing; a change draws.
TEST_F(MainWindowTest, OnlyAChangedFormIsDrawnAgain) {
    window->load();
    auto* label = find<QLabel>("lblKeldervox");
    ASSERT_NE(label, nullptr);
    // Text set on the widget directly, around the Form; a redraw would overwrite it.
    label->setText(QStringLiteral("drawn by hand"));
    // The Form has not changed since load, so afterEvent must leave the hand-set text in place.
    window->afterEvent();
    EXPECT_EQ(label->text(), "drawn by hand") << "nothing changed, nothing drawn";
    engine.form.lblKeldervox.caption = "Keldervox:  S/N 2900000  Ver. 3.16";
    // A changed caption makes the next afterEvent draw it.
    window->afterEvent();
    EXPECT_EQ(label->text(), "Keldervox:  S/N 2900000  Ver. 3.16");
}

}  // namespace
}  // namespace kv::test
