#include <gtest/gtest.h>

#include <string>

#include "support/EngineFixture.h"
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

// A line that damages every setup block: the logger is identified, but the window never shows
// its settings. That is not a working connection and must not be green.
TEST_F(ConnectionStatusTest, NotGreenWhileTheSetupBlockNeverLoads) {
    logger.addLineFault("GED", sim::LineFault::ShortReply, 1000);
    startUp();
    for (int tick = 0; tick < 100; ++tick) {
        run(100);
        ASSERT_NE(state(), ConnectionStatus::State::Connected) << "after " << tick << " ticks";
    }
    EXPECT_TRUE(engine.PortFound);
    EXPECT_FALSE(engine.SetupLoaded);
    EXPECT_TRUE(state() == ConnectionStatus::State::LoadingSetup ||
                state() == ConnectionStatus::State::NotResponding)
        << line();
}

TEST_F(ConnectionStatusTest, ReadingTheSettingsIsYellowThenGreen) {
    startUp();
    bool sawLoading = false;
    for (int tick = 0; tick < 30 && state() != ConnectionStatus::State::Connected; ++tick) {
        run(100);
        if (state() == ConnectionStatus::State::LoadingSetup) {
            sawLoading = true;
            EXPECT_EQ(line(), "Reading the logger's settings");
        }
    }
    EXPECT_TRUE(sawLoading);
    EXPECT_EQ(state(), ConnectionStatus::State::Connected);
}

TEST_F(ConnectionStatusTest, WhatRunsIsShownWithItsProgress) {
    startUp();
    run(3000);
    ASSERT_EQ(state(), ConnectionStatus::State::Connected);

    engine.DownloadActive = true;
    engine.records.download.DownloadCount = 120;
    engine.connection.Update();
    EXPECT_EQ(line(), "Downloading records: 120 records");
    EXPECT_EQ(state(), ConnectionStatus::State::Connected);
    engine.DownloadActive = false;

    engine.LoadingFile = true;
    engine.connection.Update();
    EXPECT_TRUE(line().starts_with("Loading settings: line 0 of ")) << line();
    engine.LoadingFile = false;

    engine.ReadingsOn = true;
    engine.connection.Update();
    EXPECT_EQ(line(), "Calibrating (sensor readings on)");
    engine.ReadingsOn = false;

    // The notice and the file page name the upgrade; the transfer counts its records.
    engine.Upgrade = 1;
    engine.connection.Update();
    EXPECT_EQ(state(), ConnectionStatus::State::Upgrading);
    EXPECT_EQ(line(), "Upgrading firmware");
    engine.Upgrade = 2;
    engine.connection.Update();
    EXPECT_EQ(line(), "Upgrading firmware: record 0 of 0");
    engine.Upgrade = 0;
    engine.connection.Update();
    EXPECT_TRUE(line().starts_with("Connected: ")) << line();
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

class ConnectionDeviceTest : public EngineFixture {};

// The device named as the user chose it, also after the search has gone past its number.
TEST_F(ConnectionDeviceTest, TheChosenDeviceIsNamedAsChosen) {
    port.present.clear();
    engine.connection.chosenDevice = "/dev/ttyS0";
    engine.iCurrentPort = 0;
    engine.search.FindLogger();
    engine.connection.Update();
    EXPECT_EQ(engine.form.lblPort.caption, "/dev/ttyS0");
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::NotFound);
}

// Readings arriving unasked show the logger is back: "Not responding" goes by itself, without
// "UPDATE  Displays".
TEST_F(ConnectionDeviceTest, NotRespondingClearsWhenTheLoggerSendsAgain) {
    loggerIdentified();
    engine.CtsPresent = true;
    engine.connection.NoteGiveUp();
    engine.connection.Update();
    ASSERT_EQ(engine.connection.state(), ConnectionStatus::State::NotResponding);
    port.feed("   12.5\r");
    port.raise(SerialPort::Event::Receive);
    engine.connection.Update();
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::Connected);
}

TEST_F(ConnectionDeviceTest, SavingSettingsShowsTheGroup) {
    loggerIdentified();
    engine.CtsPresent = true;
    engine.SaveGroup = 3;
    // A save under way is one whose group counter runs and that holds the line (the command
    // line's group read walks with the counter too, but is no save).
    const auto acting = engine.xmt.TakeLine(LineUser::SettingsSave);
    engine.connection.Update();
    EXPECT_EQ(engine.form.lblConnection.caption, "Saving settings: group 3 of 16");
}

}  // namespace
}  // namespace kv::test
