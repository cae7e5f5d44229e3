#include <functional>
#include <string>
#include <vector>

#include "files/DefaultNames.h"
#include "support/EngineFixture.h"

namespace kv::test {
namespace {

const std::string kPleaseWaitFound =
    "Please wait until the Keldervox is found.\rPress 'UPDATE Displays' if neccessary.";
const std::string kPleaseWaitSettings =
    "Please wait while Keldervox sends it's settings.\rPress 'UPDATE Displays' if neccessary.";
const std::string kFinishUpgrade =
    "Please finish, or Cancel, the sending of\rKeldervox's new operating system.";

class MainTickTest : public EngineFixture {
protected:
    void SetUp() override {
        engine.setup.InitialiseLists();
        engine.groups.InitialiseLists();
        engine.AppFolder = "/opt/kv";
    }
    // A logger on port 1, identified on firmware 3.16 with its setup block read, CTS seen high.
    void attached() {
        port.open();
        engine.CtsPresent = true;
        engine.PortFound = true;
        engine.SNstring = "Varsko Designs, Inc.; Firmware Ver. 3.16";
        engine.FirmwareVersion = 3.16;
        engine.SetupLoaded = true;
        engine.FlagLoad = false;
        engine.form.lblKeldervox.caption = "Keldervox:  S/N 2900000  Ver. 3.16";
    }
    // A group shown on the calibration tab.
    void groupSelected() {
        engine.form.frmCurveNum.border = kBlack;
        engine.form.cmbCurveNum.listIndex = 2;
        engine.form.txtTitle.text = "Amazon River Mud";
        engine.form.txtOrder1.text = "0.123";
    }
    // The watchdog expires on the next main tick.
    void expireOnNextTick() { engine.xmt.TimerCount = 1; }
};

// ---- CTS watch ----

TEST_F(MainTickTest, CtsDropForgetsTheIdentificationAndLocksTheGroupFields) {
    attached();
    groupSelected();
    port.rts = true;
    engine.xmt.ValidCommand = true;
    engine.xmt.xmtString = "STT 2 mg/l Amazon River Mud";
    engine.xmt.EchoString = "STT 2";
    engine.xmt.ChrIndex = 6;
    engine.form.Label2.visible = true;
    engine.form.frmUpgrade.visible = true;
    port.ctsLine = false;

    tick1();

    EXPECT_FALSE(engine.CtsPresent);
    EXPECT_EQ(engine.FirmwareVersion, 0.0);
    EXPECT_TRUE(engine.SNstring.empty());
    EXPECT_FALSE(engine.xmt.ValidCommand);
    EXPECT_FALSE(engine.SetupLoaded);
    EXPECT_FALSE(port.rts);
    EXPECT_FALSE(engine.form.frmUpgrade.visible);
    EXPECT_TRUE(engine.form.lblKeldervox.caption.empty());
    EXPECT_TRUE(engine.xmt.xmtString.empty());
    EXPECT_TRUE(engine.xmt.EchoString.empty());
    EXPECT_EQ(engine.xmt.ChrIndex, 0);
    EXPECT_FALSE(engine.form.Label2.visible);  // the dropped line is no longer in flight
    EXPECT_TRUE(engine.PortFound);             // the port stays known
    // Locked, emptied, and no group selected any more.
    EXPECT_FALSE(engine.form.txtTitle.enabled);
    EXPECT_TRUE(engine.form.txtTitle.text.empty());
    EXPECT_EQ(engine.form.frmCurveNum.border, kRed);
    EXPECT_TRUE(port.written.empty());
}

TEST_F(MainTickTest, CtsDropDuringTheFirmwareTransferLeavesItsBusyLabel) {
    // The loader sends packets, not command lines, and shows the busy label while it runs.
    attached();
    engine.Upgrade = 3;
    engine.form.Label2.visible = true;
    port.ctsLine = false;
    tick1();
    EXPECT_FALSE(engine.CtsPresent);
    EXPECT_TRUE(engine.form.Label2.visible);
}

TEST_F(MainTickTest, CtsDropDuringAnUpgradeKeepsTheIdentificationAndRts) {
    attached();
    engine.Upgrade = 2;
    port.rts = true;
    engine.form.frmUpgrade.visible = true;
    engine.xmt.xmtString = "\rGED XA00000";
    engine.xmt.ChrIndex = 3;
    port.ctsLine = false;

    tick1();

    EXPECT_FALSE(engine.CtsPresent);
    EXPECT_EQ(engine.FirmwareVersion, 3.16);
    EXPECT_FALSE(engine.SNstring.empty());
    EXPECT_TRUE(engine.SetupLoaded);
    EXPECT_TRUE(port.rts);
    EXPECT_TRUE(engine.form.frmUpgrade.visible);
    // The rest of the drop happens in every case.
    EXPECT_TRUE(engine.form.lblKeldervox.caption.empty());
    EXPECT_TRUE(engine.xmt.xmtString.empty());
    EXPECT_EQ(engine.xmt.ChrIndex, 0);
}

TEST_F(MainTickTest, CtsRiseIdentifiesTheLoggerAgainOnlyWhenIdle) {
    struct Case {
        const char* name;
        int upgrade;
        std::string inFlight;
        std::string expectedLine;
    };
    const std::vector<Case> cases = {
        {"idle", 0, "", "\rRST"},
        {"line in flight", 0, "BLT 010", "BLT 010"},
        {"upgrade", 1, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        port.open();
        engine.CtsPresent = false;
        engine.Upgrade = c.upgrade;
        engine.xmt.xmtString = c.inFlight;
        engine.xmt.ChrIndex = c.inFlight.empty() ? 0 : 2;

        tick1();

        EXPECT_TRUE(engine.CtsPresent);
        EXPECT_EQ(engine.xmt.xmtString, c.expectedLine);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(MainTickTest, CtsBackAfterADropIdentifiesTheLoggerAgain) {
    attached();
    port.ctsLine = false;
    tick1();
    EXPECT_TRUE(engine.xmt.xmtString.empty());
    port.ctsLine = true;
    tick1();
    EXPECT_TRUE(engine.CtsPresent);
    EXPECT_EQ(engine.xmt.xmtString, "\rRST");
}

// ---- Tab guards ----

TEST_F(MainTickTest, TabGuardsShowTheirMessageAndForceTheTabBack) {
    struct Case {
        const char* name;
        std::function<void()> state;
        int chosen;
        std::vector<std::string> texts;
        std::string title;
        int finalTab;
    };
    auto groupSel = [this] { groupSelected(); };
    const std::vector<Case> cases = {
        {"auto-gain without group", {}, 3, {"You must first select a Group Number"}, "", 2},
        {"auto-gain with group", groupSel, 3, {}, "", 3},
        {"not found yet",
         [this] { engine.SNstring.clear(); },
         2,
         {kPleaseWaitFound},
         "Communications Warning:",
         0},
        {"no setup block yet",
         [this] { engine.SetupLoaded = false; },
         1,
         {kPleaseWaitSettings},
         "Communications Warning:",
         0},
        {"old firmware sends no setup block",
         [this] {
             engine.SetupLoaded = false;
             engine.FirmwareVersion = 1.07;
         },
         2,
         {},
         "",
         2},
        {"demo mode",
         [this] {
             engine.DemoMode = true;
             engine.SNstring.clear();
         },
         2,
         {},
         "",
         2},
        {"upgrade running",
         [this] { engine.Upgrade = 1; },
         2,
         {kFinishUpgrade},
         "Communications Warning:",
         0},
        {"auto-gain without group, not found",
         [this] { engine.SNstring.clear(); },
         3,
         {"You must first select a Group Number", kPleaseWaitFound},
         "Communications Warning:",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        engine.DemoMode = false;
        engine.Upgrade = 0;
        engine.form.frmCurveNum.border = kRed;
        engine.PreviousTab = 0;
        engine.form.tabControl.tab = 0;
        attached();
        if (c.state) c.state();
        engine.form.tabControl.tab = c.chosen;

        tick1();

        EXPECT_EQ(dialogs.texts(), c.texts);
        if (!c.texts.empty()) {
            EXPECT_EQ(dialogs.last().title, c.title);
        }
        EXPECT_EQ(engine.form.tabControl.tab, c.finalTab);
        EXPECT_EQ(engine.PreviousTab, c.chosen);
    }
}

TEST_F(MainTickTest, RecordsTabGetsTheDefaultFileNameEvenWhileNotIdentified) {
    // The virtual clock stands at 3 February 2024, day 34 of the year.
    engine.form.tabControl.tab = 1;
    engine.form.ALLRECORDS.value = false;
    tick1();
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kPleaseWaitFound});
    EXPECT_EQ(engine.form.tabControl.tab, 0);
    EXPECT_EQ(engine.form.txtfilename.text, "/opt/kv/KVdata434.txt");
    EXPECT_EQ(engine.form.txtfilename.back, kInStep);
    EXPECT_TRUE(engine.form.ALLRECORDS.value);
}

TEST_F(MainTickTest, RecordsTabKeepsTheUsersChoices) {
    attached();
    engine.form.txtfilename.text = "/home/me/river.txt";
    engine.form.txtfilename.back = kWhite;
    engine.form.tabControl.tab = 1;
    tick1();
    EXPECT_EQ(engine.form.txtfilename.text, "/home/me/river.txt");
    EXPECT_EQ(engine.form.txtfilename.back, kWhite);

    // With another download choice the tab is left as the user set it.
    engine.form.tabControl.tab = 0;
    tick1();
    engine.form.txtfilename.text.clear();
    engine.form.ALLRECORDS.value = false;
    engine.form.SEQUENTIALLY.value = true;
    engine.form.tabControl.tab = 1;
    tick1();
    EXPECT_TRUE(engine.form.txtfilename.text.empty());
    EXPECT_FALSE(engine.form.ALLRECORDS.value);
}

TEST_F(MainTickTest, DefaultDataFileName) {
    EXPECT_EQ(DefaultDataFileName("/a", {2024, 2, 3, 0, 0, 0, 34}), "/a/KVdata434.txt");
    EXPECT_EQ(DefaultDataFileName("/a", {2019, 12, 31, 0, 0, 0, 365}), "/a/KVdata9365.txt");
    EXPECT_EQ(DefaultDataFileName("/a", {2030, 1, 1, 0, 0, 0, 1}), "/a/KVdata01.txt");
}

TEST_F(MainTickTest, LeavingTheCalibrationTabStopsTheSensorStream) {
    attached();
    engine.ReadingsOn = true;
    engine.PreviousTab = 2;
    engine.form.tabControl.tab = 2;
    tick1();  // no change of tab: the stream runs on
    EXPECT_TRUE(engine.ReadingsOn);

    engine.form.tabControl.tab = 0;
    tick1();
    EXPECT_FALSE(engine.ReadingsOn);
    EXPECT_NE(port.written.find('\x03'), std::string::npos);
}

// ---- Samples, clock ----

TEST_F(MainTickTest, SamplesLabelIsReadingsTimesBursts) {
    engine.form.cmbReading.listIndex = 2;  // "4"
    engine.form.cmbBursts.listIndex = 3;   // "8"
    tick1();
    EXPECT_EQ(engine.form.lblSamples.caption, " 32");
    engine.form.cmbReading.listIndex = -1;
    tick1();
    EXPECT_EQ(engine.form.lblSamples.caption, " 0");
}

TEST_F(MainTickTest, ClockLabelsFollowThePcClockWhilePcTimeIsChosen) {
    clock.time = {2024, 2, 3, 9, 5, 7, 34};
    tick1();
    EXPECT_EQ(engine.form.timeLabel.caption, "09:05:07");
    EXPECT_EQ(engine.form.dateLabel.caption, "02/03/24");

    clock.time = {2009, 12, 31, 23, 59, 58, 365};
    tick1();
    EXPECT_EQ(engine.form.timeLabel.caption, "23:59:58");
    EXPECT_EQ(engine.form.dateLabel.caption, "12/31/09");

    engine.form.optPCTime.value = false;
    engine.form.optManualTime.value = true;
    clock.time = {2024, 2, 3, 9, 5, 7, 34};
    tick1();
    EXPECT_EQ(engine.form.timeLabel.caption, "23:59:58");
}

// ---- Watchdog ----

TEST_F(MainTickTest, WatchdogCountsDownOnlyWithALoggerFoundAndOutsideDemo) {
    attached();
    engine.xmt.TimerCount = 5;
    tick1(3);
    EXPECT_EQ(engine.xmt.TimerCount, 2);

    engine.PortFound = false;
    tick1();
    EXPECT_EQ(engine.xmt.TimerCount, 2);

    engine.PortFound = true;
    engine.DemoMode = true;
    tick1();
    EXPECT_EQ(engine.xmt.TimerCount, 2);
}

TEST_F(MainTickTest, WatchdogLeavesALineInFlightToTheTransmitter) {
    attached();
    engine.FlagLoad = true;
    engine.CurveLoad = true;
    engine.xmt.xmtString = "\rGED XA00000";
    engine.xmt.ChrIndex = 4;
    expireOnNextTick();
    tick1();
    EXPECT_GE(engine.xmt.TimerCount, 20);  // re-armed
    EXPECT_EQ(engine.xmt.xmtString, "\rGED XA00000");
    EXPECT_EQ(engine.xmt.ChrIndex, 4);
    EXPECT_EQ(engine.xmt.RetryErrCtr, 0);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainTickTest, WatchdogResumesAStalledGroupLoadSilentlyFourTimes) {
    attached();
    engine.groups.InitialiseLists();
    groupSelected();
    engine.CurveLoad = true;
    engine.FetchNum = 0;
    engine.xmt.RetryErrCtr = 3;
    engine.groups.resumeCount = 3;
    engine.xmt.lastCommand = "GED XA6FBD4";
    expireOnNextTick();
    tick1();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(engine.CurveLoad);
    EXPECT_EQ(engine.FetchNum, 1);
    EXPECT_EQ(engine.xmt.xmtString, "GED XA6FB54");
    EXPECT_EQ(engine.xmt.RetryErrCtr, 3);
    EXPECT_EQ(engine.groups.resumeCount, 4);  // the fourth resumption
    EXPECT_GE(engine.xmt.TimerCount, 20);
}

TEST_F(MainTickTest, WatchdogAsksFromFourRetriesAndRetryResumes) {
    attached();
    engine.groups.InitialiseLists();
    groupSelected();
    engine.FetchNum = 4;
    engine.CurveLoad = false;
    engine.xmt.RetryErrCtr = 4;
    engine.groups.resumeCount = 4;
    engine.xmt.lastCommand = "GED XA6F150";
    dialogs.answers.push_back(Dialogs::Answer::Retry);
    expireOnNextTick();
    tick1();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Error Sending or Loading Data");
    EXPECT_EQ(dialogs.last().title, "Communication Error");
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::RetryCancel);
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_EQ(engine.xmt.RetryErrCtr, 0);
    EXPECT_EQ(engine.groups.resumeCount, 0);
    EXPECT_TRUE(engine.CurveLoad);
    EXPECT_EQ(engine.FetchNum, 4);
}

TEST_F(MainTickTest, WatchdogCancelAbandonsTheGroupLoadAndUnlocksTheFields) {
    attached();
    engine.FetchNum = 2;
    engine.CurveLoad = true;
    engine.xmt.RetryErrCtr = 7;
    engine.groups.resumeCount = 4;
    engine.groups.ModifyCurves(false);
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    expireOnNextTick();
    tick1();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_TRUE(engine.form.txtTitle.enabled);
    EXPECT_EQ(engine.xmt.RetryErrCtr, 7);
    EXPECT_TRUE(engine.xmt.xmtString.empty());
}

TEST_F(MainTickTest, WatchdogCancelGoesOnToAPendingSetupLoad) {
    attached();
    engine.SetupLoaded = false;
    engine.FlagLoad = true;
    engine.CurveLoad = true;
    engine.xmt.RetryErrCtr = 4;
    engine.groups.resumeCount = 4;
    dialogs.answers.push_back(Dialogs::Answer::Cancel);
    expireOnNextTick();
    tick1();
    // The cancelled group load, then the fifth setup attempt gives up.
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"Error Sending or Loading Data",
                                        "Please turn Keldervox off, then back on."}));
    EXPECT_EQ(engine.xmt.RetryErrCtr, 5);
}

TEST_F(MainTickTest, WatchdogRetriesASetupLoadWithTheLineThatIsMissing) {
    struct Case {
        const char* name;
        std::string sn;
        bool setupLoaded;
        std::string expectedLine;
    };
    const std::vector<Case> cases = {
        {"not identified", "", false, "\rRST"},
        {"no setup block", "Varsko Designs, Inc.; Firmware Ver. 3.16", false, "\rGED XA00000"},
        {"both there", "Varsko Designs, Inc.; Firmware Ver. 3.16", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        attached();
        engine.xmt.xmtString.clear();
        engine.xmt.ChrIndex = 0;
        engine.FlagLoad = true;
        engine.SNstring = c.sn;
        engine.SetupLoaded = c.setupLoaded;
        engine.xmt.RetryErrCtr = 3;
        expireOnNextTick();
        tick1();
        EXPECT_EQ(engine.xmt.xmtString, c.expectedLine);
        EXPECT_EQ(engine.xmt.RetryErrCtr, 4);
        EXPECT_TRUE(dialogs.shown.empty());
    }
}

TEST_F(MainTickTest, WatchdogGivesUpTheSetupLoadAtFiveAndKeepsAsking) {
    attached();
    groupSelected();
    engine.FlagLoad = true;
    engine.SetupLoaded = false;
    engine.xmt.RetryErrCtr = 4;
    expireOnNextTick();
    tick1();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Please turn Keldervox off, then back on.");
    EXPECT_EQ(dialogs.last().title, "Communications Error:");
    EXPECT_EQ(engine.xmt.RetryErrCtr, 5);
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_FALSE(engine.form.txtTitle.enabled);
    EXPECT_TRUE(engine.FlagLoad);
    EXPECT_TRUE(engine.xmt.xmtString.empty());

    // The next expiry asks again.
    expireOnNextTick();
    tick1();
    EXPECT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(engine.xmt.RetryErrCtr, 6);
}

// With the logger switched off (CTS low) or its port gone there is nothing to restart: the
// watchdog must not ask the user again and again until it comes back.
TEST_F(MainTickTest, WatchdogRestsWhileTheLoggerIsAway) {
    for (const bool portClosed : {false, true}) {
        SCOPED_TRACE(portClosed ? "port closed" : "CTS low");
        FakePort freshPort;
        FakeDialogs freshDialogs;
        Engine fresh{freshPort, freshDialogs, clock};
        freshPort.open();
        fresh.CtsPresent = true;
        fresh.PortFound = true;
        fresh.SNstring = "Varsko Designs, Inc.; Firmware Ver. 3.16";
        fresh.FirmwareVersion = 3.16;
        fresh.FlagLoad = true;  // the setup block never came
        fresh.xmt.RetryErrCtr = 4;
        if (portClosed) {
            freshPort.close();
        } else {
            freshPort.ctsLine = false;
        }
        for (int t = 0; t < 600; ++t) {
            fresh.xmt.TimerCount = t % 20 == 0 ? 1 : fresh.xmt.TimerCount;
            fresh.Timer1_Timer();
        }
        EXPECT_TRUE(freshDialogs.shown.empty());
        EXPECT_TRUE(freshPort.written.empty());
    }
}

TEST_F(MainTickTest, RetryErrCtrStopsAt255) {
    attached();
    engine.FlagLoad = true;
    engine.xmt.RetryErrCtr = 254;
    for (int i = 0; i < 3; ++i) {
        expireOnNextTick();
        tick1();
    }
    EXPECT_EQ(engine.xmt.RetryErrCtr, 255);
    EXPECT_EQ(dialogs.shown.size(), 3u);
}

// ---- Re-entrancy ----

TEST_F(MainTickTest, TickDoesNotRunAgainWhileOneOfItsBoxesIsOpen) {
    attached();
    engine.FetchNum = 3;
    engine.groups.resumeCount = 4;
    int16_t before = -1;
    int16_t after = -1;
    dialogs.whileOpen = [&](const FakeDialogs::Shown&) {
        clock.time.second = 59;
        before = engine.xmt.TimerCount;
        tick1();
        after = engine.xmt.TimerCount;
    };
    expireOnNextTick();
    tick1();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_GT(before, 0);
    EXPECT_EQ(after, before);                              // the inner tick did not count down
    EXPECT_EQ(engine.form.timeLabel.caption, "09:05:07");  // nor refresh the clock
}

// ---- Start-up ----

TEST_F(MainTickTest, InitialisationSetsTheLoadFlag) {
    engine.TitleOnlyFetch = true;
    engine.QCstepNum = 3;
    engine.Form_Initialize();
    EXPECT_TRUE(engine.FlagLoad);
    EXPECT_FALSE(engine.TitleOnlyFetch);
    EXPECT_EQ(engine.QCstepNum, 0);
}

TEST_F(MainTickTest, LoadSetsTheDefaultChoices) {
    engine.DebugMode = true;
    engine.form.DebugWindow.visible = true;
    engine.form.btnView.visible = true;
    engine.xmt.SSdoubler = 5;
    engine.form.tabControl.tab = 2;
    engine.SetupLoaded = true;
    engine.ReadingsOn = true;
    engine.FetchNum = 3;
    engine.SNstring = "old";
    startUp();
    const Form& f = engine.form;
    EXPECT_FALSE(engine.DebugMode);
    EXPECT_FALSE(f.DebugWindow.visible);
    EXPECT_FALSE(f.btnView.visible);
    EXPECT_EQ(f.cmbWarmUp.listIndex, 3);
    EXPECT_EQ(f.cmbVoltage.listIndex, 5);
    EXPECT_EQ(f.cmbBLTime.listIndex, 2);
    EXPECT_EQ(f.cmbCurveNum.listIndex, -1);  // no group until one is chosen
    EXPECT_EQ(f.cmbReading.listIndex, 0);
    EXPECT_EQ(f.cmbBursts.listIndex, 0);
    EXPECT_TRUE(f.ALLRECORDS.value);
    EXPECT_EQ(engine.xmt.SSdoubler, 2);
    EXPECT_EQ(f.tabControl.tab, 0);
    EXPECT_FALSE(engine.SetupLoaded);
    EXPECT_FALSE(engine.ReadingsOn);
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_TRUE(engine.SNstring.empty());
    EXPECT_FALSE(engine.DemoMode);
    EXPECT_TRUE(engine.FlagLoad);
    EXPECT_FALSE(f.fraSamples.visible);
    EXPECT_FALSE(f.lblSamplesFormula.visible);
    EXPECT_FALSE(f.cmbReading.visible);
    EXPECT_FALSE(f.cmbBursts.visible);
    EXPECT_FALSE(f.lblSamples.visible);
}

TEST_F(MainTickTest, StartUpSearchesForTheLoggerAndTheFirstTickSendsNothingMore) {
    startUp();
    // The search has opened port 1 and put the identification line in flight.
    EXPECT_TRUE(port.isOpen());
    ASSERT_EQ(engine.xmt.xmtString, "\rRST");
    tick2(3);
    const std::string sentSoFar = port.written;

    tick1();  // CTS is high for the first time

    EXPECT_TRUE(engine.CtsPresent);
    EXPECT_EQ(engine.xmt.xmtString, "\rRST");
    EXPECT_EQ(engine.xmt.ChrIndex, 4);  // carries on where it was
    EXPECT_EQ(port.written, sentSoFar);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainTickTest, StartUpInDemoModeSearchesNoPort) {
    engine.startInDemoMode = true;
    startUp();
    EXPECT_TRUE(engine.DemoMode);
    EXPECT_TRUE(port.openAttempts.empty());
    EXPECT_TRUE(engine.xmt.xmtString.empty());
}

}  // namespace
}  // namespace kv::test
