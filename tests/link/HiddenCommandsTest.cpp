/*
 * Tests for the words the interval box takes as hidden commands instead of an interval. The
 * fixture fills the lists, sets the program folder, the logger's last interval and a visible
 * typing hint, and `typed` puts text in the box with a white background before handing it to
 * `engine.hidden.Handle`. Each test then checks what that handler, or the interval entry that
 * calls it, changed: the box, its colour, the hint, the debug window, the upgrade panel, the
 * dialogs and the bytes written to the port.
 */
#include <string>
#include <vector>

#include "support/EngineFixture.h"

namespace kv::test {
namespace {

// The exact text of the "?" box: lines are joined with CR, and the last has none.
const std::string kHelp =
    "HIDDEN COMMANDS:\r"
    "----------------\r"
    "NewKVOS   Send 'New Keldervox Operating System' to Keldervox.\r"
    "Reset     Resets Keldervox and GUI program.\r"
    "DebugOn   Opens communications debug window.\r"
    "DebugOff  Closes communications debug window.";

class HiddenCommandsTest : public EngineFixture {
protected:
    // Runs before every test, so each starts from the same box state.
    void SetUp() override {
        engine.setup.InitialiseLists();
        // The upgrade panel builds its image path from this folder: "/opt/kv" gives
        // "/opt/kv/KV316.hex".
        engine.AppFolder = "/opt/kv";
        // Every accepted command writes this back into the box, so the tests expect "01:02:03"
        // after one.
        engine.setup.LastInterval = "01:02:03";
        // Starts visible so a test can see which commands hide it.
        engine.form.lblHitEnter.visible = true;
    }
    // The user has typed `text` into the interval box; true when it was a hidden command.
    bool typed(const std::string& text) {
        engine.form.txtLogInterval.text = text;
        // White before the call, so `kInStep` afterwards can only come from the handler.
        engine.form.txtLogInterval.back = kWhite;
        return engine.hidden.Handle(text);
    }
};

TEST_F(HiddenCommandsTest, OtherWordsAreLeftToTheIntervalEntry) {
    // Matching is case-sensitive and rejects a leading or trailing blank, a shortened word, the
    // empty string and a real interval. Text, colour, debug mode and panel must all stay as typed.
    for (const std::string text :
         {"debugon", "DEBUGON", "debugoff", "reset", "RESET", "newkvos", "NewKVO", " Reset",
          "Reset ", "DebugOn ", "??", "", "00:10:00", "  NewKVOS", "xNewKVOS"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(typed(text));
        EXPECT_EQ(engine.form.txtLogInterval.text, text);
        EXPECT_EQ(engine.form.txtLogInterval.back, kWhite);
        EXPECT_FALSE(engine.DebugMode);
        EXPECT_FALSE(engine.form.frmUpgrade.visible);
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(HiddenCommandsTest, EveryCommandPutsTheLoggersIntervalBack) {
    for (const std::string text : {"?", "DebugOn", "DebugOff", "Reset", "NewKVOS"}) {
        SCOPED_TRACE(text);
        // Shown again on each pass, because the command before hid it.
        engine.form.lblHitEnter.visible = true;
        EXPECT_TRUE(typed(text));
        EXPECT_EQ(engine.form.txtLogInterval.text, "01:02:03");
        EXPECT_EQ(engine.form.txtLogInterval.back, kInStep);
        // All but the help leave no typing hint behind.
        EXPECT_EQ(engine.form.lblHitEnter.visible, text == "?");
    }
}

TEST_F(HiddenCommandsTest, QuestionMarkShowsTheHelp) {
    EXPECT_TRUE(typed("?"));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, kHelp);
    // The help box has no title and only an OK button.
    EXPECT_EQ(dialogs.last().title, "");
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::Ok);
}

TEST_F(HiddenCommandsTest, DebugOnAndOffShowAndHideTheDebugWindow) {
    EXPECT_TRUE(typed("DebugOn"));
    EXPECT_TRUE(engine.DebugMode);
    EXPECT_TRUE(engine.form.DebugWindow.visible);
    EXPECT_TRUE(engine.form.btnView.visible);

    EXPECT_TRUE(typed("DebugOff"));
    EXPECT_FALSE(engine.DebugMode);
    EXPECT_FALSE(engine.form.DebugWindow.visible);
    EXPECT_FALSE(engine.form.btnView.visible);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(HiddenCommandsTest, ResetForgetsTheLoggerAndIdentifiesItAgain) {
    loggerIdentified();
    // The setup block has confirmed these.
    ASSERT_EQ(engine.form.cmbBLTime.back, kInStep);
    ASSERT_EQ(engine.form.cmbWarmUp.back, kInStep);
    ASSERT_EQ(engine.form.cmbVoltage.back, kInStep);

    // Reset clears what the identification and setup block set: SetupLoaded, firmware version,
    // label and the in-step colours.
    EXPECT_TRUE(typed("Reset"));

    EXPECT_FALSE(engine.SetupLoaded);
    EXPECT_EQ(engine.FirmwareVersion, 0.0);
    EXPECT_TRUE(engine.form.lblKeldervox.caption.empty());
    EXPECT_EQ(engine.form.cmbBLTime.back, kWhite);
    EXPECT_EQ(engine.form.cmbWarmUp.back, kWhite);
    EXPECT_EQ(engine.form.cmbVoltage.back, kWhite);
    EXPECT_EQ(port.written, "\x03\r");  // Ctrl-C and its CR; the identification is queued
    EXPECT_TRUE(dialogs.shown.empty());
    // Five ticks of the sending timer push out the queued identification line after the Ctrl-C.
    tick2(5);
    EXPECT_EQ(port.written, "\x03\r\rRST\r");
    // The other tabs wait for the logger to be found again.
    engine.form.tabControl.tab = 1;
    tick1();
    EXPECT_EQ(dialogs.texts(),
              std::vector<std::string>{"Please wait until the Keldervox is found.\rPress 'UPDATE "
                                       "Displays' if neccessary."});
}

TEST_F(HiddenCommandsTest, ResetInDemoModeSendsNothing) {
    // In demo mode the port stays silent even after fifty ticks of the sending timer.
    startUpInDemoMode();
    EXPECT_TRUE(typed("Reset"));
    tick2(50);
    EXPECT_TRUE(port.written.empty());
}

TEST_F(HiddenCommandsTest, NewKvosOpensTheUpgradePanel) {
    // Trailing characters or a single leading blank still open the panel, while two blanks or a
    // leading letter do not.
    for (const std::string text : {"NewKVOS", "NewKVOSx", " NewKVOS"}) {
        SCOPED_TRACE(text);
        Form& f = engine.form;
        f.frmUpgrade.visible = false;
        f.txtHexFilename.visible = true;
        f.txtHexFilename.text.clear();
        f.butContinueUpgrade.visible = false;
        f.butAbortUpgrade.visible = false;
        f.Browse.visible = true;
        f.UpLdWindow.visible = true;
        // The port in the loader's binary mode, RTS low.
        engine.xmt.EnterBinaryMode();
        port.rts = false;

        EXPECT_TRUE(typed(text));

        // The panel opens on the image file page, as its "OK" would from the notice.
        EXPECT_TRUE(f.frmUpgrade.visible);
        EXPECT_EQ(f.frmUpgrade.caption, "Select New HEX file for Keldervox");
        EXPECT_TRUE(f.txtHexFilename.visible);
        EXPECT_EQ(f.txtHexFilename.text, "/opt/kv/KV316.hex");
        EXPECT_TRUE(f.butContinueUpgrade.visible);
        EXPECT_TRUE(f.butAbortUpgrade.visible);
        EXPECT_TRUE(f.Browse.visible);
        EXPECT_FALSE(f.UpLdWindow.visible);
        // Opening the panel takes the port out of binary mode and raises RTS again.
        EXPECT_EQ(port.mode, SerialPort::InputMode::Text);
        EXPECT_TRUE(port.rts);
        // The main tick updates the connection caption.
        tick1();
        EXPECT_EQ(engine.form.lblConnection.caption, "Upgrading firmware");
    }
}

TEST_F(HiddenCommandsTest, IntervalEntryTriesTheHiddenCommandsFirst) {
    engine.form.txtLogInterval.text = "DebugOn";
    // The entry passes the text to the hidden commands before it checks it as an interval, so
    // "DebugOn" gives no error box.
    engine.setup.IntervalEntered(true);
    EXPECT_TRUE(engine.DebugMode);
    EXPECT_EQ(engine.form.txtLogInterval.text, "01:02:03");
    EXPECT_TRUE(dialogs.shown.empty());

    // Another case is an interval, and not a valid one.
    engine.form.txtLogInterval.text = "debugoff";
    // Lower case is not a command: the text fails as an interval, and debug mode stays on from the
    // line before.
    engine.setup.IntervalEntered(true);
    EXPECT_TRUE(engine.DebugMode);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Illegal format: Numeric values for HH:MM:SS is expected");
    EXPECT_EQ(dialogs.last().title, "Entry Error:");
}

// The logger found on port 1 echoes the backlight line without accepting it; the view is
// opened three ticks into the resend.
TEST_F(HiddenCommandsTest, ViewButtonShowsTheTransmitterState) {
    loggerIdentified();
    ScriptedLogger logger{port};
    // An empty string after each line means the echo comes back but the line is never accepted, so
    // the transmitter resends it.
    logger.afterLine = [](const std::string&) { return std::string(); };
    engine.form.cmbBLTime.listIndex = 0;
    engine.setup.cmbBLTime_Click();
    tick2(8);  // seven characters and the CR
    // The reply is read; the resend goes out from the next tick on.
    for (int t = 0; t < 100 && port.written.size() == 8; ++t) tick2();
    // One more tick, so two characters of the resend are out when the view opens.
    tick2();

    engine.hidden.btnView_Click();

    ASSERT_EQ(port.written, "BLT 010\rBL");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "");
    EXPECT_EQ(dialogs.last().text,
              "xmtString: BLT 010\r"
              "lastCommand: BLT 010\r"
              "ChrIndex: 3\r"
              "EchoString: \r"
              "FlagLoad: False\r"
              "CruveLoad: False\r"
              "FetchNum: 0\r"
              "Upgrade: 0\r"
              "RetryErrCtr: 0\r"
              "CommErrCtr: 1\r"
              "TimerCount: 20\r"
              "iCurrentPort: 1\r"
              "PortFound: True\r"
              "SNstring: " +
                  replies.logger.identificationText() +
                  "\r\r"
                  "StringVerified:False  ValidCommand:False\r"
                  "SSechoLength:10  SSdoubler:2\r");
}

TEST_F(HiddenCommandsTest, DebugWindowIsWrittenAndExtended) {
    // DebugSet replaces the window's text and DebugAppend adds to its end.
    engine.hidden.DebugSet("echo: BLT 010");
    engine.hidden.DebugAppend(" (Verified)");
    EXPECT_EQ(engine.form.DebugWindow.text, "echo: BLT 010 (Verified)");
    engine.hidden.DebugSet("Ctrl-C sent");
    EXPECT_EQ(engine.form.DebugWindow.text, "Ctrl-C sent");
}

}  // namespace
}  // namespace kv::test
