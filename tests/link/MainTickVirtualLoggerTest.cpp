/*
 * Drives the Engine through start-up and its two timers against a simulated logger, with one
 * hand-advanced millisecond counter as the time of both the port and the logger. The tests check
 * the connection state, labels, dialogs and the RTS line after identification, after power-off and
 * after power-on.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/Engine.h"
#include "sim/SimSerialPort.h"
#include "sim/VirtualLogger.h"
#include "support/FakeDialogs.h"
#include "support/VirtualClock.h"

namespace kv::test {
namespace {

// The window's start-up and ticks against the virtual logger on port 1.
class MainTickVirtualLoggerTest : public ::testing::Test {
protected:
    int64_t nowMs = 0;
    sim::VirtualLogger logger;
    // The port reads nowMs through this lambda, so advancing nowMs in run() is what moves the
    // simulated line's time.
    sim::SimSerialPort port{logger, [this] { return nowMs; }};
    FakeDialogs dialogs;
    VirtualClock clock;
    // Declared after port, dialogs and clock, so those members are already constructed when the
    // engine is given them.
    Engine engine{port, dialogs, clock};

    // Timer2 every 10 ms, Timer1 every 100 ms, the port pumped in between.
    void run(int milliseconds) {
        // nowMs only moves in 10 ms steps, so Timer1 fires on absolute hundreds: run(3000) gives
        // 300 Timer2 and 30 Timer1 ticks, and run(100) gives exactly one Timer1 tick.
        for (int t = 0; t < milliseconds; t += 10) {
            nowMs += 10;
            port.pump();
            engine.Timer2_Timer();
            if (nowMs % 100 == 0) engine.Timer1_Timer();
        }
    }
    void startUp() {
        engine.Form_Initialize();
        engine.Form_Load();
    }
};

TEST_F(MainTickVirtualLoggerTest, StartUpIdentifiesAndLoadsTheSetupBlock) {
    startUp();
    run(3000);
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::Connected);
    EXPECT_EQ(engine.FirmwareVersion, 3.16);
    EXPECT_TRUE(engine.SetupLoaded);
    EXPECT_FALSE(engine.FlagLoad);
    EXPECT_FALSE(engine.form.lblKeldervox.caption.empty());
    EXPECT_FALSE(engine.xmt.busy());
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainTickVirtualLoggerTest, LoggerSwitchedOffAndOnIsIdentifiedAgain) {
    startUp();
    run(3000);
    ASSERT_TRUE(engine.SetupLoaded);

    logger.powerOff(nowMs);
    run(200);
    EXPECT_EQ(engine.form.lblConnection.caption, "Not responding (switched off or cable out)");
    EXPECT_EQ(engine.FirmwareVersion, 0.0);
    EXPECT_FALSE(engine.SetupLoaded);
    EXPECT_TRUE(engine.form.lblKeldervox.caption.empty());
    EXPECT_FALSE(port.rts());
    EXPECT_EQ(engine.form.frmCurveNum.border, kRed);

    // While it is off the other tabs stay closed.
    engine.form.tabControl.tab = 1;
    // One Timer1 tick is enough to put the tab back and show the single warning checked below.
    run(100);
    EXPECT_EQ(engine.form.tabControl.tab, 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "Communications Warning:");

    logger.powerOn(nowMs);
    run(3000);
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::Connected);
    EXPECT_EQ(engine.FirmwareVersion, 3.16);
    // The identification reply is followed by the setup fetch again.
    EXPECT_TRUE(engine.SetupLoaded);
    EXPECT_FALSE(engine.form.lblKeldervox.caption.empty());
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

}  // namespace
}  // namespace kv::test
