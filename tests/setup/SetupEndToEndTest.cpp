/*
 * Runs the whole engine against the simulated logger, over a simulated serial port and a virtual
 * clock, once for firmware 3.16 and once for 3.00. The fixture moves virtual time forward in 10 ms
 * steps, pumps the port, and fires the engine's two timers. settle then runs until the transmitter
 * has been idle for half a second. The first test changes every setup option through its handler,
 * checks the lines the logger accepted, scrambles the controls, and refetches the block to see
 * each value come back. The second test makes the logger refuse the time line and checks that the
 * date is held back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Engine.h"
#include "sim/SimSerialPort.h"
#include "sim/VirtualLogger.h"
#include "support/FakeDialogs.h"
#include "support/VirtualClock.h"

namespace kv::test {
namespace {

// The program against the virtual logger on virtual time: a user changes every option of the
// setup tab, then reads the setup block back.
class SetupEndToEndTest : public ::testing::TestWithParam<const char*> {
protected:
    static sim::LoggerConfig config() {
        sim::LoggerConfig c;
        // The simulated logger reports the firmware given as the test parameter.
        c.firmware = GetParam();
        return c;
    }

    int64_t nowMs = 0;
    sim::VirtualLogger logger{config()};
    // The port reads time through nowMs, so time moves forward only when run advances it.
    sim::SimSerialPort port{logger, [this] { return nowMs; }};
    FakeDialogs dialogs;
    VirtualClock clock;
    // Members are built in declaration order, so the logger, port, dialogs and clock all exist
    // before the engine takes them.
    Engine engine{port, dialogs, clock};
    Form& f = engine.form;
    SetupOptions& setup = engine.setup;

    // 10 ms steps: Timer2 every step, Timer1 every tenth.
    void run(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 10) {
            nowMs += 10;
            // The port is pumped before the timers, so any bytes from the logger are waiting when
            // Timer2 runs.
            port.pump();
            engine.Timer2_Timer();
            // nowMs starts at 0 and rises by 10, so Timer1 fires on every tenth step.
            if (nowMs % 100 == 0) engine.Timer1_Timer();
        }
    }

    // Until the transmitter has been free for half a second (chains included).
    void settle() {
        int idleMs = 0;
        // The guard stops after 3000 steps, which is 30 s of virtual time, and the assert below
        // then fails if the transmitter is still busy. Any busy step resets the idle count, so
        // chained lines keep the loop going.
        for (int guard = 0; guard < 3000 && idleMs < 500; ++guard) {
            run(10);
            idleMs = engine.xmt.busy() ? 0 : idleMs + 10;
        }
        ASSERT_FALSE(engine.xmt.busy());
    }

    bool loggerAccepted(const std::string& line) const {
        const auto& lines = logger.acceptedLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Sets a pair of option buttons directly, without running their click handlers.
    void choose(OptionButton& on, OptionButton& off) {
        on.value = true;
        off.value = false;
    }
};

TEST_P(SetupEndToEndTest, EveryOptionSentIsReadBack) {
    // A string comparison is enough for these single-digit versions: "3.00" sorts below "3.09".
    const bool secondsList = std::string(GetParam()) < "3.09";
    engine.Form_Initialize();
    engine.Form_Load();
    settle();
    ASSERT_TRUE(engine.SetupLoaded);
    ASSERT_FALSE(engine.FlagLoad);
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
    // The seconds list has 26 entries and the newer list has 10.
    ASSERT_EQ(f.cmbWarmUp.listCount(), secondsList ? 26 : 10);

    // Display mode: the other one.
    const bool wasTitle = f.optTitle.value;
    if (wasTitle) {
        choose(f.optDateTime, f.optTitle);
        setup.optDateTime_Click();
    } else {
        choose(f.optTitle, f.optDateTime);
        setup.optTitle_Click();
    }
    settle();
    // This is the line the display handler should have sent for the opposite mode.
    const std::string displayCmd = wasTitle ? "RST D" : "RST T";

    f.cmbVoltage.listIndex = 7;  // "9 Volts"
    setup.cmbVoltage_Click();
    settle();
    EXPECT_EQ(f.cmbVoltage.back, kInStep);

    const int warmUpEntry = secondsList ? 25 : 4;  // "25 Seconds" / "45 Seconds"
    // On the seconds list, 25 seconds times ten gives 250; on the newer list, entry 4 carries the
    // value 242.
    const std::string warmUpCmd = secondsList ? "WRM 250" : "WRM 242";
    f.cmbWarmUp.listIndex = warmUpEntry;
    setup.cmbWarmUp_Click();
    settle();
    EXPECT_EQ(f.cmbWarmUp.back, kInStep);

    // Switching to auto sends a backlight line. The list choice and then low power send BLT 060
    // and BLT 060L, and both are checked below.
    choose(f.optSetInterval, f.optBkLghtMan);
    setup.optSetInterval_Click();
    settle();
    f.cmbBLTime.listIndex = 5;  // "60 Seconds"
    setup.cmbBLTime_Click();
    settle();
    choose(f.optLow, f.optHigh);
    setup.optLow_Click();
    settle();
    EXPECT_EQ(f.cmbBLTime.back, kInStep);

    f.txtLogInterval.text = "01:23:45";
    // Typing only shows the hint; the line goes out when IntervalEntered is called.
    setup.txtLogInterval_Change();
    EXPECT_TRUE(f.lblHitEnter.visible);
    setup.IntervalEntered(true);
    settle();
    EXPECT_FALSE(f.lblHitEnter.visible);
    EXPECT_EQ(f.txtLogInterval.back, kInStep);

    // This sends the time line and, once that is accepted, the pending date line, so the date
    // comes last, as checked below.
    setup.SendDateTimeNow();
    settle();

    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
    for (const char* line :
         {"SOV 58", "BLT 060", "BLT 060L", "TBW 01:23:45", "STM 09:05:07", "SDT 02/03/24"}) {
        EXPECT_TRUE(loggerAccepted(line)) << line;
    }
    EXPECT_TRUE(loggerAccepted(displayCmd));
    EXPECT_TRUE(loggerAccepted(warmUpCmd));
    const auto& lines = logger.acceptedLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "STM 09:05:07");
    EXPECT_EQ(lines.back(), "SDT 02/03/24");
    // The simulated logger's own clock, read at the current virtual time, must now show the date,
    // hour and minute that were sent.
    const auto loggerNow = logger.clock().at(nowMs);
    EXPECT_EQ(loggerNow.year, 2024);
    EXPECT_EQ(loggerNow.month, 2);
    EXPECT_EQ(loggerNow.day, 3);
    EXPECT_EQ(loggerNow.hour, 9);
    EXPECT_EQ(loggerNow.minute, 5);

    // Put the controls somewhere else, without their handlers, and read the block back.
    f.optTitle.value = wasTitle;
    f.optDateTime.value = !wasTitle;
    f.cmbVoltage.listIndex = 0;
    f.cmbWarmUp.listIndex = 0;
    f.cmbBLTime.listIndex = 0;
    choose(f.optBkLghtMan, f.optSetInterval);
    choose(f.optHigh, f.optLow);
    f.txtLogInterval.text = "00:00:00";
    // Command4_Click refetches the setup block, and the decode must restore every control from the
    // logger's values.
    engine.search.Command4_Click();
    settle();

    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
    EXPECT_EQ(f.optTitle.value, !wasTitle);
    EXPECT_EQ(f.optDateTime.value, wasTitle);
    EXPECT_EQ(f.cmbVoltage.text(), "9 Volts");
    EXPECT_EQ(f.cmbWarmUp.text(), secondsList ? "25 Seconds" : "45 Seconds");
    EXPECT_TRUE(f.optSetInterval.value);
    EXPECT_FALSE(f.optBkLghtMan.value);
    EXPECT_TRUE(f.cmbBLTime.enabled);
    EXPECT_EQ(f.cmbBLTime.text(), "60 Seconds");
    EXPECT_TRUE(f.optLow.value);
    EXPECT_FALSE(f.optHigh.value);
    EXPECT_EQ(f.txtLogInterval.text, "01:23:45");

    // The remembered lines reproduce what was sent.
    EXPECT_EQ(setup.SavedDisplayCmd, displayCmd);
    EXPECT_EQ(setup.SavedVoltageCmd, "SOV 58");
    EXPECT_EQ(setup.SavedWarmUpCmd, warmUpCmd);
    EXPECT_EQ(setup.SavedBacklightCmd, "BLT 060L");
    EXPECT_EQ(setup.SavedIntervalCmd, "TBW 01:23:45");
    EXPECT_EQ(setup.LastInterval, "01:23:45");
}

TEST_P(SetupEndToEndTest, DateIsNotSentWhenTheTimeFails) {
    engine.Form_Initialize();
    engine.Form_Load();
    settle();
    ASSERT_TRUE(engine.SetupLoaded);
    // The fault on STM covers six attempts, enough for the transmitter to give up on the time
    // line.
    logger.addLineFault("STM", sim::LineFault::NoAcceptance, 6);
    setup.SendDateTimeNow();
    settle();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().title, "Communications Error:");
    const auto& lines = logger.acceptedLines();
    // No accepted line starts with SDT, because the date only goes after an accepted time.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("SDT", 0) == 0; }),
              0);
    // The date line stays pending and is not dropped.
    EXPECT_EQ(setup.PendingDateCmd, "SDT 02/03/24");
}

INSTANTIATE_TEST_SUITE_P(Firmware, SetupEndToEndTest, ::testing::Values("3.16", "3.00"));

}  // namespace
}  // namespace kv::test
