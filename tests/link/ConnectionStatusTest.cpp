#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "settingsfile/SettingsRig.h"
#include "sim/RecordLines.h"
#include "support/EngineFixture.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

// The status line against the virtual logger on port 1, the window's ticks run by hand.
class ConnectionStatusTest : public ::testing::Test, protected VirtualLoggerRig {
protected:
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

    // Every setup fetch from now on goes unanswered, but CTS stays high.
    logger.addLineFault("GED", sim::LineFault::Silent, 100);
    engine.search.Command4_Click();  // "UPDATE  Displays"
    run(6000);
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().title, "Communications Error:");
    EXPECT_EQ(state(), ConnectionStatus::State::NotResponding);
    EXPECT_EQ(line(), "Not responding");

    // A backlight choice the logger accepts.
    engine.form.cmbBLTime.listIndex = 0;
    engine.setup.cmbBLTime_Click();
    run(2000);
    EXPECT_EQ(state(), ConnectionStatus::State::Connected);
}

TEST_F(ConnectionStatusTest, DemoModeSaysOfflineAndNamesNoPort) {
    startUpInDemoMode();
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
    EXPECT_FALSE(line().starts_with("Searching")) << line();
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

// While an operation runs the status line says which, and how far it has come. Each row starts
// one as the user does, on a logger with factory settings that answers ten times faster than a
// real one.
TEST(ConnectionActivityTest, WhatRunsIsShownWithItsProgress) {
    struct Case {
        const char* what;
        std::function<void(SettingsRig&)> start;
        std::string shown;  // a pattern
    };
    const std::vector<Case> cases = {
        {"records downloaded",
         [](SettingsRig& r) {
             r.logger.setRecords(sim::makeSampleRecordLines(400, 7));
             r.form.txtfilename.text = r.tmp.name("data.txt");
             r.engine.records.download.DOWNLOAD_Click();
         },
         "Downloading records: [1-9][0-9]* records"},
        {"settings loaded",
         [](SettingsRig& r) {
             r.save(r.tmp.name("one.txt"), false, 1, 1);
             ASSERT_TRUE(r.untilSaved());
             r.load(r.tmp.name("one.txt"));
         },
         "Loading settings: line [1-9][0-9]* of [1-9][0-9]*"},
        {"sensor readings", [](SettingsRig& r) { r.engine.sensor.OptAutoGather_Click(); },
         "Calibrating \\(sensor readings on\\)"},
        {"upgrade panel",
         [](SettingsRig& r) {
             r.form.txtLogInterval.text = "NewKVOS";
             r.engine.setup.IntervalEntered(true);
         },
         "Upgrading firmware"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsRig r;
        r.engine.AppFolder = r.tmp.name("");
        ASSERT_TRUE(r.startUp());
        c.start(r);
        const std::regex shown(c.shown);
        bool seen = false;
        for (int t = 0; t < 300 && !seen; ++t) {
            r.rig.run(100);
            seen = std::regex_match(r.form.lblConnection.caption, shown);
        }
        EXPECT_TRUE(seen) << r.form.lblConnection.caption;
    }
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
    engine.search.Command4_Click();  // "UPDATE  Displays" searches while nothing was found
    engine.connection.Update();
    EXPECT_EQ(engine.form.lblPort.caption, "/dev/ttyS0");
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::NotFound);
}

// Readings arriving unasked show the logger is back: "Not responding" goes by itself, without
// "UPDATE  Displays".
TEST_F(ConnectionDeviceTest, NotRespondingClearsWhenTheLoggerSendsAgain) {
    loggerIdentified();
    // A backlight choice the logger no longer answers at all.
    ScriptedLogger logger{port};
    logger.echo = false;
    logger.afterLine = [](const std::string&) { return std::string(); };
    engine.form.cmbBLTime.listIndex = 0;
    engine.setup.cmbBLTime_Click();
    for (int t = 0; t < 2000 && dialogs.shown.empty(); ++t) tick2();
    ASSERT_EQ(dialogs.texts(), std::vector<std::string>{"Keldervox not Responding."});
    engine.connection.Update();
    ASSERT_EQ(engine.connection.state(), ConnectionStatus::State::NotResponding);
    port.feed("   12.5\r");
    port.raise(SerialPort::Event::Receive);
    engine.connection.Update();
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::Connected);
}

TEST(ConnectionSaveTest, SavingSettingsShowsTheGroup) {
    SettingsRig r;
    ASSERT_TRUE(r.startUp());
    r.save(r.tmp.name("all.txt"));
    // A save under way is one whose group counter runs.
    bool seen = false;
    for (int t = 0; t < 3000 && !seen && r.engine.settingsSave.running(); ++t) {
        r.rig.run(10);
        seen = r.form.lblConnection.caption == "Saving settings: group 3 of 16";
    }
    EXPECT_TRUE(seen) << r.form.lblConnection.caption;
}

}  // namespace
}  // namespace kv::test
