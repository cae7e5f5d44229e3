/*
 * Checks the setup tab's click, change and Enter handlers. Each test reads offered(), the line the
 * transmitter offered to the logger, and the remembered Saved lines. The fixture's controls start
 * as the example block set them, with the interval at 00:10:00. The cases cover the display,
 * backlight, voltage and warm-up lines, manual or computer time entry with its date checks, and
 * the log interval with its hidden command. They also cover demo mode, where nothing is sent and
 * controls are marked in step at once, and a busy transmitter refusing a second change. Tests
 * outside the fixture build their own SetupWindow for another firmware or mode.
 */
#include <functional>

#include "SetupTestUtil.h"

namespace kv::test {
namespace {

class SetupHandlersTest : public SetupFixture {
protected:
    // Sets one option on and its partner off without running handlers; each test then calls the
    // handler it means to check.
    void choose(OptionButton& on, OptionButton& off) {
        on.value = true;
        off.value = false;
    }
};

TEST_F(SetupHandlersTest, DisplayModeLines) {
    setup.optTitle_Click();
    // The display line is offered with a leading carriage return, while the backlight lines below
    // have none.
    EXPECT_EQ(offered(), "\rRST T");
    EXPECT_EQ(setup.SavedDisplayCmd, "RST T");

    setup.optDateTime_Click();
    EXPECT_EQ(offered(), "\rRST D");
    EXPECT_EQ(setup.SavedDisplayCmd, "RST D");

    // After re-identifying as 1.05, choosing date/time gives a bare RST.
    identified("1.05");
    setup.optDateTime_Click();
    EXPECT_EQ(offered(), "\rRST");
    EXPECT_EQ(setup.SavedDisplayCmd, "RST");
}

TEST_F(SetupHandlersTest, BacklightLines) {
    // Auto shut-off, list entry 11 and low power together give BLT 120L.
    choose(f.optSetInterval, f.optBkLghtMan);
    f.cmbBLTime.listIndex = 11;
    choose(f.optLow, f.optHigh);
    ASSERT_EQ(f.cmbBLTime.back, kInStep);
    setup.optLow_Click();
    EXPECT_EQ(f.cmbBLTime.back, kWhite);  // until the logger confirms the line
    EXPECT_EQ(offered(), "BLT 120L");
    EXPECT_EQ(setup.SavedBacklightCmd, "BLT 120L");

    // Manual at high power disables the time list and sends 000 with no L.
    choose(f.optBkLghtMan, f.optSetInterval);
    choose(f.optHigh, f.optLow);
    setup.optBkLghtMan_Click();
    EXPECT_FALSE(f.cmbBLTime.enabled);
    EXPECT_EQ(offered(), "BLT 000");

    choose(f.optSetInterval, f.optBkLghtMan);
    // Going back to auto re-enables the list, whose entry 11 still gives 120 seconds.
    setup.optSetInterval_Click();
    EXPECT_TRUE(f.cmbBLTime.enabled);
    EXPECT_EQ(offered(), "BLT 120");

    f.cmbBLTime.listIndex = 0;
    setup.cmbBLTime_Click();
    EXPECT_EQ(offered(), "BLT 010");

    choose(f.optLow, f.optHigh);
    setup.optLow_Click();
    EXPECT_EQ(offered(), "BLT 010L");
    choose(f.optHigh, f.optLow);
    setup.optHigh_Click();
    EXPECT_EQ(offered(), "BLT 010");
}

TEST_F(SetupHandlersTest, ManualOrAutoEnablesTheTimeListEvenWhileLoading) {
    // The time list is enabled or disabled even with FlagLoad set, yet nothing is queued in
    // xmtString.
    engine.FlagLoad = true;
    choose(f.optSetInterval, f.optBkLghtMan);
    f.cmbBLTime.enabled = false;
    setup.optSetInterval_Click();
    EXPECT_TRUE(f.cmbBLTime.enabled);
    choose(f.optBkLghtMan, f.optSetInterval);
    setup.optBkLghtMan_Click();
    EXPECT_FALSE(f.cmbBLTime.enabled);
    EXPECT_TRUE(engine.xmt.xmtString.empty());
}

TEST_F(SetupHandlersTest, VoltageForEveryEntry) {
    const char* lines[] = {"SOV FF", "SOV F7", "SOV DD", "SOV C2", "SOV A8", "SOV 8D",
                           "SOV 72", "SOV 58", "SOV 3D", "SOV 23", "SOV 08"};
    ASSERT_EQ(f.cmbVoltage.listCount(), 11);
    for (int i = 0; i < 11; ++i) {
        f.cmbVoltage.listIndex = i;
        // The colour is reset to in step each time, so the whitening by this click can be seen.
        f.cmbVoltage.back = kInStep;
        setup.cmbVoltage_Click();
        EXPECT_EQ(f.cmbVoltage.back, kWhite);
        EXPECT_EQ(offered(), lines[i]) << f.cmbVoltage.text();
        EXPECT_EQ(setup.SavedVoltageCmd, lines[i]);
    }
}

TEST_F(SetupHandlersTest, MinOffReadsBackAsThreeVolts) {
    // Entry 0 sends FF, which decoding reads back as 3 Volts rather than Min./Off, so this choice
    // does not survive a read-back.
    f.cmbVoltage.listIndex = 0;
    setup.cmbVoltage_Click();
    const std::string line = offered();
    ASSERT_EQ(line, "SOV FF");
    // substr(4) takes the two hex digits after "SOV ".
    decode(BlockBytes{}.set(3, line.substr(4)).reply());
    EXPECT_EQ(f.cmbVoltage.text(), "3 Volts");
}

TEST_F(SetupHandlersTest, WarmUpByFirmware) {
    // Firmware 3.16: the code is the item value.
    const struct {
        int entry;
        const char* line;
    } newer[] = {{0, "WRM 010"}, {1, "WRM 050"}, {2, "WRM 100"},
                 {3, "WRM 241"}, {4, "WRM 242"}, {9, "WRM 247"}};
    for (const auto& c : newer) {
        f.cmbWarmUp.listIndex = c.entry;
        setup.cmbWarmUp_Click();
        EXPECT_EQ(offered(), c.line) << f.cmbWarmUp.text();
        EXPECT_EQ(setup.SavedWarmUpCmd, c.line);
    }

    // Firmware 3.00: seconds times ten.
    decode(BlockBytes{}.reply(), "3.00");
    f.cmbWarmUp.listIndex = 25;
    setup.cmbWarmUp_Click();
    EXPECT_EQ(offered(), "WRM 250");
    f.cmbWarmUp.listIndex = 0;
    setup.cmbWarmUp_Click();
    EXPECT_EQ(offered(), "WRM 000");
    f.cmbWarmUp.listIndex = 1;
    setup.cmbWarmUp_Click();
    EXPECT_EQ(offered(), "WRM 010");
}

TEST(SetupStartUpListTest, WarmUpWithoutASetupBlockKeepsTheStartUpCodes) {
    // Firmware 1.05 sends no setup block, so the start-up list stays; its values are tenths.
    SetupWindow w;
    // With no setup block, entry 1 of the start-up list gives 50 tenths.
    w.identified("1.05");
    w.f.cmbWarmUp.listIndex = 1;
    w.setup.cmbWarmUp_Click();
    EXPECT_EQ(w.offered(), "WRM 050");
}

// The setup block is still to come (the logger sends it damaged): the list turns white, nothing
// is sent.
TEST(SetupLoadingTest, WarmUpTurnsWhiteEvenWhileLoading) {
    SetupWindow w;
    w.block = "\rGED XA00000\r*\n0000\r";
    w.identified();
    ASSERT_TRUE(w.engine.FlagLoad);
    w.f.cmbWarmUp.back = kInStep;
    // The list turns white even with FlagLoad set, yet sends nothing.
    w.setup.cmbWarmUp_Click();
    EXPECT_EQ(w.f.cmbWarmUp.back, kWhite);
    EXPECT_EQ(w.sentWithin(20), "");
}

TEST(SetupDemoTest, DemoModeMarksListsInStepAtOnce) {
    SetupWindow w;
    // In demo mode the handlers remember the line and mark their control in step at once, without
    // transmitting.
    w.startUpInDemoMode();
    Form& f = w.f;
    SetupOptions& setup = w.setup;
    setup.cmbVoltage_Click();
    setup.cmbWarmUp_Click();
    f.optSetInterval.value = true;
    f.optBkLghtMan.value = false;
    setup.optSetInterval_Click();
    EXPECT_EQ(f.cmbVoltage.back, kInStep);
    EXPECT_EQ(f.cmbWarmUp.back, kInStep);
    EXPECT_EQ(f.cmbBLTime.back, kInStep);
    EXPECT_EQ(setup.SavedVoltageCmd, "SOV 8D");  // entry 5, "7 Volts"
    EXPECT_EQ(setup.SavedWarmUpCmd, "WRM 241");
    // The demo logger switches its backlight off by itself at low power.
    EXPECT_EQ(setup.SavedBacklightCmd, "BLT 030L");
    EXPECT_EQ(w.sentWithin(20), "");
}

TEST_F(SetupHandlersTest, PcTimeSendsTheClockThenKeepsTheDate) {
    // The computer-clock option is the default choice.
    ASSERT_TRUE(f.optPCTime.value);
    setup.SendDateTimeNow();
    // Only the time goes now; the date waits in PendingDateCmd until the time is accepted.
    EXPECT_EQ(offered(), "STM 09:05:07");
    EXPECT_EQ(setup.PendingDateCmd, "SDT 02/03/24");
}

TEST_F(SetupHandlersTest, ManualEntryTakesTheLabelsAndSwitchesBack) {
    f.timeLabel.caption = "09:05:07";
    f.dateLabel.caption = "02/03/24";
    choose(f.optManualTime, f.optPCTime);
    // Manual entry hides the time label and disables the date label, shows and enables the boxes,
    // and fills them with the labels' captions.
    setup.optManualTime_Click();
    EXPECT_FALSE(f.timeLabel.visible);
    EXPECT_FALSE(f.dateLabel.enabled);
    EXPECT_TRUE(f.txtTime.visible);
    EXPECT_TRUE(f.txtDate.enabled);
    EXPECT_EQ(f.txtTime.text, "09:05:07");
    EXPECT_EQ(f.txtDate.text, "02/03/24");

    f.lblHitEnter.visible = true;
    choose(f.optPCTime, f.optManualTime);
    // Switching back reverses each of these changes and also hides the hint.
    setup.optPCTime_Click();
    EXPECT_TRUE(f.timeLabel.visible);
    EXPECT_TRUE(f.dateLabel.enabled);
    EXPECT_FALSE(f.txtTime.visible);
    EXPECT_FALSE(f.txtDate.enabled);
    EXPECT_FALSE(f.lblHitEnter.visible);
}

TEST_F(SetupHandlersTest, ManualEntrySendsTimeAndKeepsDateAsTyped) {
    choose(f.optManualTime, f.optPCTime);
    setup.optManualTime_Click();
    // Dots become colons in the time line, but the date line keeps the dots as typed.
    f.txtTime.text = "12.30.45";
    f.txtDate.text = "05.21.03";
    f.lblHitEnter.visible = true;
    setup.SendDateTimeNow();
    EXPECT_EQ(offered(), "STM 12:30:45");
    EXPECT_EQ(setup.PendingDateCmd, "SDT 05.21.03");
    EXPECT_FALSE(f.lblHitEnter.visible);
    EXPECT_NE(f.txtTime.back, kInStep);  // only the logger's date line could confirm it
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(SetupHandlersTest, BadDateShowsItsMessageAndSendsNothing) {
    // A date sent before.
    f.txtTime.text = "12:30:45";
    f.txtDate.text = "01/01/01";
    // Enter in the date box sends the time line and stores the date as pending.
    setup.txtDate_Enter();
    ASSERT_EQ(offered(), "STM 12:30:45");
    ASSERT_EQ(setup.PendingDateCmd, "SDT 01/01/01");
    const struct {
        const char* date;
        const char* message;
    } cases[] = {
        {"02/29/01", "Illegal Format: No such day in that month"},
        {"04/31/03", "Illegal Format: No such day in that month"},
        {"13/01/03", "Illegal Format: Month range is 01 through 12"},
    };
    for (const auto& c : cases) {
        f.txtDate.text = c.date;
        setup.txtDate_Enter();
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.last().text, c.message);
        EXPECT_EQ(dialogs.last().title, "Entry Error:");
        // A refused date sends nothing, not even the time line.
        EXPECT_EQ(offered(), "");
        EXPECT_EQ(f.txtDate.text, c.date);  // the box keeps what was typed
    }
    // The earlier pending date survives all three refusals.
    EXPECT_EQ(setup.PendingDateCmd, "SDT 01/01/01");

    // 02/29/00 passes, so year 00 counts as a leap year. Enter in the time box checks and sends in
    // the same way.
    f.txtDate.text = "02/29/00";
    setup.txtTime_Enter();
    EXPECT_EQ(offered(), "STM 12:30:45");
    EXPECT_EQ(setup.PendingDateCmd, "SDT 02/29/00");
}

TEST_F(SetupHandlersTest, TimeIsCheckedBeforeTheDate) {
    // Both fields are bad, but only the hours message appears.
    f.txtTime.text = "24:00:00";
    f.txtDate.text = "13/01/03";
    setup.CheckDateTime();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Illegal Format: Hours range is 00 through 23");
}

TEST(SetupDemoTest, ManualEntryInDemoModeMarksBoxesInStep) {
    SetupWindow w;
    w.startUpInDemoMode();
    Form& f = w.f;
    SetupOptions& setup = w.setup;
    f.optManualTime.value = true;
    f.optPCTime.value = false;
    f.txtTime.text = "12:30:45";
    f.txtDate.text = "05/21/03";
    setup.SendDateTimeNow();
    EXPECT_EQ(f.txtTime.back, kInStep);
    EXPECT_EQ(f.txtDate.back, kInStep);

    f.txtTime.back = kWhite;
    f.txtDate.back = kWhite;
    // February 30 is refused, and both boxes stay white.
    f.txtDate.text = "02/30/03";
    setup.SendDateTimeNow();
    EXPECT_EQ(w.dialogs.last().text, "Illegal Format: No such day in that month");
    EXPECT_EQ(f.txtTime.back, kWhite);
    EXPECT_EQ(f.txtDate.back, kWhite);
}

TEST_F(SetupHandlersTest, TypingShowsTheHintAndWhitensTheBox) {
    struct Case {
        TextBox* box;
        std::function<void()> change;
    };
    // Each box is typed into from in step; the change must turn it white and show the hint.
    const Case cases[] = {{&f.txtTime, [this] { setup.txtTime_Change(); }},
                          {&f.txtDate, [this] { setup.txtDate_Change(); }},
                          {&f.txtLogInterval, [this] { setup.txtLogInterval_Change(); }}};
    for (const Case& c : cases) {
        f.lblHitEnter.visible = false;
        c.box->back = kInStep;
        c.change();
        EXPECT_TRUE(f.lblHitEnter.visible);
        EXPECT_EQ(c.box->back, kWhite);
    }
}

TEST_F(SetupHandlersTest, IntervalSent) {
    // Dots become colons, and LastInterval takes the cleaned text.
    f.txtLogInterval.text = "01.30.00";
    f.lblHitEnter.visible = true;
    setup.IntervalEntered(true);
    EXPECT_EQ(offered(), "TBW 01:30:00");
    EXPECT_EQ(setup.LastInterval, "01:30:00");
    EXPECT_EQ(setup.SavedIntervalCmd, "TBW 01:30:00");
    EXPECT_FALSE(f.lblHitEnter.visible);

    f.txtLogInterval.text = "99:59:59";
    // With false the line is still offered, here at both ends of the accepted range.
    setup.IntervalEntered(false);
    EXPECT_EQ(offered(), "TBW 99:59:59");
    f.txtLogInterval.text = "00:00:01";
    setup.IntervalEntered(false);
    EXPECT_EQ(offered(), "TBW 00:00:01");
}

TEST_F(SetupHandlersTest, IntervalRefusedKeepsEverything) {
    // As the setup block gave them.
    ASSERT_EQ(setup.LastInterval, "00:10:00");
    ASSERT_EQ(setup.SavedIntervalCmd, "TBW 00:10:00");
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"00:00:00", "Illegal Format: The minimum time allowed is one second"},
        {"0:10:00", "Illegal format: Numeric values for HH:MM:SS is expected"},
        {"debugon", "Illegal format: Numeric values for HH:MM:SS is expected"},
        {"00:60:00", "Illegal Format: Minutes range is 00 through 59"},
        {"-1:00:00",
         "Illegal Format: No '-' characters allowed; Only positive values for HH:MM:SS"},
    };
    for (const auto& c : cases) {
        f.txtLogInterval.text = c.text;
        setup.IntervalEntered(true);
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.last().text, c.message);
        EXPECT_EQ(dialogs.last().title, "Entry Error:");
        EXPECT_EQ(f.txtLogInterval.text, c.text);
    }
    // Nothing is offered, and the remembered interval and line are unchanged.
    EXPECT_EQ(offered(), "");
    EXPECT_EQ(setup.LastInterval, "00:10:00");
    EXPECT_EQ(setup.SavedIntervalCmd, "TBW 00:10:00");
}

TEST_F(SetupHandlersTest, HiddenCommandsGoFirst) {
    f.txtLogInterval.text = "00:05:00";
    setup.IntervalEntered(true);
    ASSERT_EQ(offered(), "TBW 00:05:00");
    // The hidden command is checked before the interval rules: DebugOn switches on DebugMode, puts
    // the last interval back in the box, and shows no dialog.
    f.txtLogInterval.text = "DebugOn";
    setup.IntervalEntered(true);
    EXPECT_TRUE(engine.DebugMode);
    EXPECT_EQ(f.txtLogInterval.text, "00:05:00");
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(offered(), "");
    EXPECT_EQ(setup.SavedIntervalCmd, "TBW 00:05:00");
}

TEST(SetupDemoTest, IntervalInDemoModeMarkedInStepOnlyByEnter) {
    SetupWindow w;
    w.startUpInDemoMode();
    Form& f = w.f;
    SetupOptions& setup = w.setup;
    f.txtLogInterval.text = "00:20:00";
    f.txtLogInterval.back = kWhite;
    // In demo mode only the Enter form (true) marks the interval in step.
    setup.IntervalEntered(false);
    EXPECT_EQ(f.txtLogInterval.back, kWhite);
    setup.IntervalEntered(true);
    EXPECT_EQ(f.txtLogInterval.back, kInStep);
    EXPECT_EQ(setup.LastInterval, "00:20:00");

    f.txtLogInterval.text = "00:00:00";
    f.txtLogInterval.back = kWhite;
    // 00:00:00 is below the one-second minimum, so the box stays white.
    setup.IntervalEntered(true);
    EXPECT_EQ(f.txtLogInterval.back, kWhite);
}

// Found with firmware 1.07, which sends no setup block: the voltage shown is no value of the
// logger's, and a refused choice leaves it white.
TEST(SetupBusyTest, BusyTransmitterRefusesAndControlStaysWhite) {
    SetupWindow w;
    w.identified("1.07");
    // With no setup block to wait for, RST T goes at once and is still in flight when the voltage
    // is chosen.
    w.setup.optTitle_Click();
    w.f.cmbVoltage.listIndex = 0;
    w.setup.cmbVoltage_Click();
    ASSERT_FALSE(w.dialogs.shown.empty());
    EXPECT_EQ(w.dialogs.last().text, "BUSY... Please try again in a moment.");
    EXPECT_EQ(w.f.cmbVoltage.back, kWhite);
    EXPECT_EQ(w.offered(), "\rRST T");  // the line in flight goes on alone
}

}  // namespace
}  // namespace kv::test
