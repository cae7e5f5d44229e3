#include <gtest/gtest.h>

#include <string>

#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

// The status line against the virtual logger on port 1, the window's ticks run by hand.
class ConnectionStatusTest : public ::testing::Test, protected VirtualLoggerRig {
protected:
    void startUp() {
        engine.Form_Initialize();
        engine.Form_Load();
    }
    ConnectionStatus::State state() const { return engine.connection.state(); }
    const std::string& line() const { return engine.form.lblConnection.caption; }
};

TEST_F(ConnectionStatusTest, SearchingThenConnectedWithSerialNumberAndFirmware) {
    startUp();
    EXPECT_EQ(state(), ConnectionStatus::State::Searching);
    EXPECT_EQ(line(), "Searching (port 1)");
    EXPECT_EQ(engine.form.lblPort.caption, "virtual logger");

    run(3000);
    EXPECT_EQ(state(), ConnectionStatus::State::Connected);
    EXPECT_TRUE(line().starts_with("Connected: Keldervox:  ")) << line();
    EXPECT_NE(line().find("S/N"), std::string::npos) << line();
    EXPECT_NE(line().find("Ver. 3.16"), std::string::npos) << line();
}

TEST_F(ConnectionStatusTest, SwitchedOffShowsNotRespondingWithinOneMainTick) {
    startUp();
    run(3000);
    ASSERT_EQ(state(), ConnectionStatus::State::Connected);

    logger.powerOff(nowMs);
    run(100);  // one main tick
    EXPECT_EQ(state(), ConnectionStatus::State::NotResponding);
    EXPECT_EQ(line(), "Not responding (switched off or cable out)");

    logger.powerOn(nowMs);
    run(3000);
    EXPECT_EQ(state(), ConnectionStatus::State::Connected);
}

TEST_F(ConnectionStatusTest, DeviceRemovedAndBackConnectsWithoutRestart) {
    startUp();
    run(3000);
    ASSERT_EQ(state(), ConnectionStatus::State::Connected);

    port.unplug();
    run(100);
    EXPECT_EQ(state(), ConnectionStatus::State::Removed);
    EXPECT_EQ(line(), "Device removed");
    EXPECT_EQ(engine.form.lblPort.caption, "virtual logger");

    port.replug();
    run(3000);
    EXPECT_EQ(state(), ConnectionStatus::State::Connected);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(ConnectionStatusTest, GiveUpShowsNotRespondingUntilTheNextAcceptedReply) {
    startUp();
    run(3000);
    ASSERT_EQ(state(), ConnectionStatus::State::Connected);

    // Every line from now on goes unanswered, but CTS stays high.
    logger.addLineFault("GED", sim::LineFault::Silent, 100);
    engine.xmt.SendCommand("\rGED XA00000");
    run(6000);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().title, "Communications Error:");
    EXPECT_EQ(state(), ConnectionStatus::State::NotResponding);
    EXPECT_EQ(line(), "Not responding");

    engine.xmt.SendCommand("\rRST");
    run(2000);
    EXPECT_EQ(state(), ConnectionStatus::State::Connected);
}

TEST_F(ConnectionStatusTest, DemoModeSaysOfflineAndNamesNoPort) {
    engine.startInDemoMode = true;
    startUp();
    run(200);
    EXPECT_EQ(state(), ConnectionStatus::State::Demo);
    EXPECT_EQ(line(), "DEMO MODE (offline, nothing is sent)");
    EXPECT_EQ(engine.form.lblPort.caption, "No port");
}

TEST_F(ConnectionStatusTest, ChoosingAnotherPortSearchesAnewAndFindsTheLogger) {
    startUp();
    run(3000);
    ASSERT_EQ(state(), ConnectionStatus::State::Connected);

    engine.search.Restart();
    EXPECT_FALSE(engine.PortFound);
    EXPECT_EQ(state(), ConnectionStatus::State::Searching);
    EXPECT_TRUE(engine.form.lblKeldervox.caption.empty());
    run(3000);
    EXPECT_EQ(state(), ConnectionStatus::State::Connected);
    EXPECT_TRUE(engine.SetupLoaded);
    EXPECT_TRUE(dialogs.shown.empty());
}

}  // namespace
}  // namespace kv::test
