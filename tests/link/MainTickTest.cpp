#include <functional>
#include <string>
#include <vector>

#include "files/DefaultNames.h"
#include "support/EngineFixture.h"
#include "support/TempFolder.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

const std::string kPleaseWaitFound =
    "Please wait until the Keldervox is found.\rPress 'UPDATE Displays' if neccessary.";
const std::string kPleaseWaitSettings =
    "Please wait while Keldervox sends it's settings.\rPress 'UPDATE Displays' if neccessary.";
const std::string kFinishUpgrade =
    "Please finish, or Cancel, the sending of\rKeldervox's new operating system.";
const std::string kGroupLoadError = "Error Sending or Loading Data";
const std::string kTurnOffAndOn = "Please turn Keldervox off, then back on.";
const std::string kSetupFetch = "GED XA00000";
const std::string kGroup3Title = "Group 3         ";  // as the logger holds it, 16 characters
// The watchdog waits as long as the last line's reply wait, in main ticks: 28 after a block
// read, W = (49 or 50) / 7 + 7, twice.
constexpr int kBlockReadWatchdogTicks = 28;

// A window on a fake port with a logger that answers as the virtual logger does, unless a test
// spoils its block reads: accepted, but too short to be a block.
class TickWindow : public FakePortWindow {
public:
    TickWindow() {
        engine.AppFolder = "/opt/kv";
        logger.afterLine = [this](const std::string& line) {
            if (line.empty()) return std::string();
            if (line == kSetupFetch ? damagedSetupBlocks
                                    : line.starts_with("GED XA6") && damagedGroupBlocks) {
                return std::string("*\n0000\r");
            }
            if (line == "RST" && silentToIdentification) return std::string();
            return replies(line);
        };
    }
    // The window starts and finds this logger, as the fixture's does.
    void loggerIdentified(const std::string& firmware = "3.16") { startedWithLogger(firmware); }
    // The user chooses group n in the group list and the ticks run until it has been read.
    void groupSelected(int n = 3) {
        engine.form.cmbCurveNum.listIndex = n - 1;
        engine.groups.cmbCurveNum_Click();
        settle();
    }
    // Main ticks (with Timer2 between them) until `done`; -1 when not within `limit`.
    int mainTicksUntil(const std::function<bool()>& done, int limit = 5000) {
        for (int t = 1; t <= limit; ++t) {
            run(10);
            if (done()) return t;
        }
        return -1;
    }
    int setupFetches() const { return logger.count(kSetupFetch); }
    // Main ticks from the moment the reply in flight is read (the busy label goes) until the
    // next line is queued (it comes back).
    int mainTicksUntilTheNextLine() {
        for (int t = 0; t < 5000 && engine.form.Label2.visible; ++t) run(1);
        const int from = mainTicks();
        for (int t = 0; t < 50000 && !engine.form.Label2.visible; ++t) run(1);
        return mainTicks() - from;
    }
    // The user chooses group n; returns the first read of it the logger received.
    std::string choose(int n = 3) {
        engine.form.cmbCurveNum.listIndex = n - 1;
        engine.groups.cmbCurveNum_Click();
        for (int t = 0; t < 100; ++t) {
            run(1);
            for (const auto& line : logger.lines) {
                if (line.starts_with("GED XA6")) return line;
            }
        }
        return {};
    }
    // The communication log holds a note that starts so.
    bool logNoted(const std::string& start) const {
        for (const auto& e : engine.commLog.entries()) {
            if (e.kind == CommLog::Kind::Note && e.bytes.starts_with(start)) return true;
        }
        return false;
    }

    ScriptedLogger logger{port};
    bool damagedSetupBlocks = false;
    bool damagedGroupBlocks = false;
    bool silentToIdentification = false;
};

class MainTickTest : public ::testing::Test, protected TickWindow {};

// ---- CTS watch ----

TEST_F(MainTickTest, CtsDropForgetsTheIdentificationAndLocksTheGroupFields) {
    loggerIdentified("3.10");  // a recommended upgrade: the notice shows
    ASSERT_TRUE(engine.form.frmUpgrade.visible);
    groupSelected();
    ASSERT_EQ(engine.form.txtTitle.text, kGroup3Title);
    // The user renames the group; its title line is on its way when the logger goes.
    engine.form.txtTitle.text = "Amazon River Mud";
    engine.groups.txtTitle_Enter();
    tick2(6);
    ASSERT_TRUE(engine.form.Label2.visible);
    ASSERT_TRUE(port.rts);
    const std::string sent = port.written;
    port.ctsLine = false;

    tick1();

    EXPECT_TRUE(logNoted("CTS low"));
    EXPECT_EQ(engine.FirmwareVersion, 0.0);
    EXPECT_EQ(viewed("SNstring"), "");
    EXPECT_FALSE(engine.SetupLoaded);
    EXPECT_FALSE(port.rts);
    EXPECT_FALSE(engine.form.frmUpgrade.visible);
    EXPECT_TRUE(engine.form.lblKeldervox.caption.empty());
    EXPECT_FALSE(engine.form.Label2.visible);  // the dropped line is no longer in flight
    // The port stays known: the logger is not responding, not searched for.
    EXPECT_EQ(engine.form.lblConnection.caption, "Not responding (switched off or cable out)");
    // Locked, emptied, and no group selected any more.
    EXPECT_FALSE(engine.form.txtTitle.enabled);
    EXPECT_TRUE(engine.form.txtTitle.text.empty());
    EXPECT_EQ(engine.form.frmCurveNum.border, kRed);
    // Nothing more of the title line goes out.
    run(100);
    EXPECT_EQ(port.written, sent);
}

TEST_F(MainTickTest, CtsDropDuringAnUpgradeKeepsTheIdentificationAndRts) {
    loggerIdentified();
    // The upgrade panel open on its file page, and "UPDATE  Displays" pressed meanwhile.
    typedIntoIntervalBox("NewKVOS");
    engine.search.Command4_Click();
    tick2(4);
    ASSERT_EQ(port.written, "\rGED");
    port.ctsLine = false;

    tick1();

    EXPECT_TRUE(logNoted("CTS low"));
    EXPECT_EQ(engine.FirmwareVersion, 3.16);
    EXPECT_FALSE(viewed("SNstring").empty());
    EXPECT_TRUE(engine.SetupLoaded);
    EXPECT_TRUE(port.rts);
    EXPECT_TRUE(engine.form.frmUpgrade.visible);
    // The rest of the drop happens in every case.
    EXPECT_TRUE(engine.form.lblKeldervox.caption.empty());
    run(100);
    EXPECT_EQ(port.written, "\rGED");
}

// What the main tick does when the logger's CTS comes up: the identification line, unless a
// line is on its way (it goes on) or the upgrade panel is open.
TEST_F(MainTickTest, CtsRiseIdentifiesTheLoggerAgainOnlyWhenIdle) {
    struct Case {
        const char* name;
        std::function<void(TickWindow&)> whileOff;
        std::string sentNext;
    };
    const std::vector<Case> cases = {
        {"idle", {}, "\rRST\r"},
        // The backlight line was chosen while the logger was off: it goes on where it was.
        {"line in flight",
         [](TickWindow& w) {
             w.engine.form.cmbBLTime.listIndex = 0;
             w.engine.setup.cmbBLTime_Click();
             w.tick2(2);
         },
         "T 010\r"},
        {"upgrade", [](TickWindow& w) { w.typedIntoIntervalBox("NewKVOS"); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TickWindow w;
        w.loggerIdentified();
        w.port.ctsLine = false;
        w.tick1();
        if (c.whileOff) c.whileOff(w);
        w.port.written.clear();
        w.port.ctsLine = true;

        w.tick1();

        EXPECT_TRUE(w.logNoted("CTS high"));
        // Six ticks send six characters; the line then waits for its reply.
        EXPECT_EQ(w.sentWithin(20), c.sentNext);
        EXPECT_TRUE(w.dialogs.shown.empty());
    }
}

TEST_F(MainTickTest, CtsBackAfterADropIdentifiesTheLoggerAgain) {
    loggerIdentified();
    port.ctsLine = false;
    tick1();
    EXPECT_EQ(sentWithin(20), "");
    port.ctsLine = true;
    tick1();
    EXPECT_EQ(sentWithin(5), "\rRST\r");
    settle();
    EXPECT_EQ(engine.form.lblConnection.caption, "Connected: Keldervox:  S/N 2900000  Ver. 3.16");
}

// ---- Tab guards ----

TEST_F(MainTickTest, TabGuardsShowTheirMessageAndForceTheTabBack) {
    struct Case {
        const char* name;
        std::function<void(TickWindow&)> state;
        int chosen;
        std::vector<std::string> texts;
        std::string title;
        int finalTab;
    };
    const auto identified = [](TickWindow& w) { w.loggerIdentified(); };
    const auto searching = [](TickWindow& w) {
        w.silentToIdentification = true;
        w.startUp();
        w.run(20);
    };
    const std::vector<Case> cases = {
        {"auto-gain without group", identified, 3, {"You must first select a Group Number"}, "", 2},
        {"auto-gain with group",
         [](TickWindow& w) {
             w.loggerIdentified();
             w.groupSelected();
         },
         3,
         {},
         "",
         3},
        {"not found yet", searching, 2, {kPleaseWaitFound}, "Communications Warning:", 0},
        {"no setup block yet",
         [](TickWindow& w) {
             w.damagedSetupBlocks = true;
             w.loggerIdentified();
         },
         1,
         {kPleaseWaitSettings},
         "Communications Warning:",
         0},
        {"old firmware sends no setup block",
         [](TickWindow& w) { w.loggerIdentified("1.07"); },
         2,
         {},
         "",
         2},
        {"demo mode", [](TickWindow& w) { w.startUpInDemoMode(); }, 2, {}, "", 2},
        {"upgrade running",
         [](TickWindow& w) {
             w.loggerIdentified();
             w.typedIntoIntervalBox("NewKVOS");
         },
         2,
         {kFinishUpgrade},
         "Communications Warning:",
         0},
        {"auto-gain without group, not found",
         searching,
         3,
         {"You must first select a Group Number", kPleaseWaitFound},
         "Communications Warning:",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TickWindow w;
        c.state(w);
        w.dialogs.shown.clear();
        w.engine.form.tabControl.tab = c.chosen;

        w.tick1();

        EXPECT_EQ(w.dialogs.texts(), c.texts);
        if (!c.texts.empty()) {
            EXPECT_EQ(w.dialogs.last().title, c.title);
        }
        EXPECT_EQ(w.engine.form.tabControl.tab, c.finalTab);
        // The guard has had its say: the next tick asks nothing more.
        w.tick1();
        EXPECT_EQ(w.dialogs.shown.size(), c.texts.size());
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
    loggerIdentified();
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
    loggerIdentified();
    engine.form.tabControl.tab = 2;
    tick1();
    engine.sensor.OptAutoGather_Click();  // "Keldervox Sensor": the stream starts
    settle();
    ASSERT_TRUE(replies.logger.acceptedLines().back().starts_with("CAL "));
    port.written.clear();
    tick1();  // no change of tab: the stream runs on
    EXPECT_EQ(engine.form.lblConnection.caption, "Calibrating (sensor readings on)");

    engine.form.tabControl.tab = 0;
    tick1();
    EXPECT_EQ(port.written, "\x03\r");
    EXPECT_NE(engine.form.lblConnection.caption, "Calibrating (sensor readings on)");
}

// ---- Samples, clock ----

TEST_F(MainTickTest, SamplesLabelIsReadingsTimesBursts) {
    engine.groups.InitialiseLists();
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

// A logger whose setup blocks come back damaged: the watchdog asks for the block again once it
// has counted down the last line's reply wait in main ticks; in the demo it never counts.
TEST_F(MainTickTest, WatchdogCountsDownOnlyWithALoggerFoundAndOutsideDemo) {
    damagedSetupBlocks = true;
    loggerIdentified();
    ASSERT_EQ(setupFetches(), 1);
    // The first block was read before the start-up settled: from the second on, counted.
    ASSERT_GT(mainTicksUntil([this] { return engine.form.Label2.visible; }), 0);
    EXPECT_EQ(mainTicksUntilTheNextLine(), kBlockReadWatchdogTicks);
    EXPECT_EQ(mainTicksUntilTheNextLine(), kBlockReadWatchdogTicks);

    TickWindow demo;
    demo.startUpInDemoMode();
    demo.run(10 * 600);
    EXPECT_TRUE(demo.port.written.empty());
    EXPECT_TRUE(demo.dialogs.shown.empty());
}

// The watchdog waits the last line's reply wait in main ticks, but two seconds at least: a
// stalled group read is resumed 28 main ticks after its damaged block, and 20 after the reply to
// a backlight line chosen meanwhile (W = 16.86).
TEST_F(MainTickTest, WatchdogWaitsTheLastLinesReplyWaitButTwoSecondsAtLeast) {
    loggerIdentified();
    damagedGroupBlocks = true;
    const std::string read = choose();
    EXPECT_EQ(mainTicksUntilTheNextLine(), kBlockReadWatchdogTicks);
    tick2(12);
    ASSERT_EQ(logger.count(read), 2);
    mainTicksUntil([this] { return !engine.xmt.busy(); });
    engine.form.cmbBLTime.listIndex = 0;
    engine.setup.cmbBLTime_Click();
    EXPECT_EQ(mainTicksUntilTheNextLine(), 20);
    EXPECT_EQ(logger.count("BLT 010"), 1);
    tick2(12);
    EXPECT_EQ(logger.count(read), 3);
}

// A group's read has stalled (damaged blocks) when the user chooses a backlight; Timer2 then
// falls behind while the watchdog expires. It leaves the backlight line to the transmitter, which
// finishes it once its ticks come again; a resumed read would have met a busy transmitter.
TEST_F(MainTickTest, WatchdogLeavesALineInFlightToTheTransmitter) {
    loggerIdentified();
    damagedGroupBlocks = true;
    const std::string read = choose();
    settle();
    engine.form.cmbBLTime.listIndex = 0;
    engine.setup.cmbBLTime_Click();
    tick2(4);
    tick1(3 * kBlockReadWatchdogTicks);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(logger.count(read), 1);
    run(20);
    EXPECT_EQ(logger.count("BLT 010"), 1);
    EXPECT_EQ(engine.form.cmbBLTime.back, kInStep);  // accepted
    EXPECT_EQ(port.written.find('\x03'), std::string::npos);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Damaged group blocks: the read is sent again silently four times.
TEST_F(MainTickTest, WatchdogResumesAStalledGroupLoadSilentlyFourTimes) {
    loggerIdentified();
    damagedGroupBlocks = true;
    const std::string read = choose();  // group 3's title block
    ASSERT_GT(mainTicksUntil([&] { return logger.count(read) == 1 + 4; }), 0);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(engine.CurveLoad);
    EXPECT_EQ(engine.FetchNum, 1);
}

// After the fourth silent resumption the user is asked; "Retry" reads on, and four more silent
// tries follow before the next question.
TEST_F(MainTickTest, WatchdogAsksFromFourRetriesAndRetryResumes) {
    loggerIdentified();
    damagedGroupBlocks = true;
    const std::string read = choose();
    dialogs.answers = {Dialogs::Answer::Retry, Dialogs::Answer::Cancel};
    ASSERT_GT(mainTicksUntil([this] { return !dialogs.shown.empty(); }), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(logger.count(read), 1 + 4);
    EXPECT_EQ(dialogs.last().text, kGroupLoadError);
    EXPECT_EQ(dialogs.last().title, "Communication Error");
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::RetryCancel);
    EXPECT_EQ(dialogs.last().icon, Dialogs::Icon::Warning);
    EXPECT_TRUE(engine.CurveLoad);
    ASSERT_GT(mainTicksUntil([this] { return dialogs.shown.size() == 2; }), 0);
    EXPECT_EQ(logger.count(read), 1 + 4 + 1 + 4);
}

TEST_F(MainTickTest, WatchdogCancelAbandonsTheGroupLoadAndUnlocksTheFields) {
    loggerIdentified();
    damagedGroupBlocks = true;
    choose();
    dialogs.answers = {Dialogs::Answer::Cancel};
    ASSERT_GT(mainTicksUntil([this] { return !dialogs.shown.empty(); }), 0);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kGroupLoadError});
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_TRUE(engine.form.txtTitle.enabled);
    EXPECT_EQ(sentWithin(10 * 100), "");
    EXPECT_EQ(dialogs.shown.size(), 1u);
}

// A group's read stalls (damaged blocks); the user then has all ports searched anew, and the
// logger found again sends a damaged setup block too. The stalled read is resumed first; when
// its question is cancelled the same expiry goes on to the setup load, which asks for its block
// at once.
TEST_F(MainTickTest, WatchdogCancelGoesOnToAPendingSetupLoad) {
    loggerIdentified();
    damagedGroupBlocks = true;
    ASSERT_FALSE(choose().empty());
    damagedSetupBlocks = true;
    engine.search.Restart();
    ASSERT_GT(mainTicksUntil([this] { return setupFetches() == 2; }), 0);
    dialogs.answers = {Dialogs::Answer::Cancel};
    int fetchesAtTheQuestion = 0;
    dialogs.whileOpen = [&](const FakeDialogs::Shown&) { fetchesAtTheQuestion = setupFetches(); };
    ASSERT_GT(mainTicksUntil([this] { return !dialogs.shown.empty(); }), 0);
    EXPECT_EQ(dialogs.texts(), std::vector<std::string>{kGroupLoadError});
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_EQ(mainTicksUntil([&] { return setupFetches() > fetchesAtTheQuestion; }), 1);
}

// The watchdog asks again for what the load lacks: who the logger is, or its setup block.
TEST_F(MainTickTest, WatchdogRetriesASetupLoadWithTheLineThatIsMissing) {
    struct Case {
        const char* name;
        std::function<void(TickWindow&)> state;
        std::string expectedLine;
    };
    const std::vector<Case> cases = {
        // Switched off and on before its setup block came, it then does not answer the
        // identification line: the transmitter gives that up, the watchdog asks again.
        {"not identified",
         [](TickWindow& w) {
             w.damagedSetupBlocks = true;
             w.loggerIdentified();
             w.silentToIdentification = true;
             w.logger.echo = false;
             w.switchedOffAndOn();
             w.tick1();
             w.mainTicksUntil([&w] { return !w.dialogs.shown.empty(); });
             ASSERT_EQ(w.dialogs.texts(), std::vector<std::string>{"Keldervox not Responding."});
         },
         "\rRST\r"},
        {"no setup block",
         [](TickWindow& w) {
             w.damagedSetupBlocks = true;
             w.loggerIdentified();
         },
         "\rGED XA00000\r"},
        {"both there", [](TickWindow& w) { w.loggerIdentified(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TickWindow w;
        c.state(w);
        w.port.written.clear();
        w.dialogs.shown.clear();
        // The identification line's wait is the longest: 34 main ticks.
        w.run(10 * 40);
        EXPECT_EQ(w.port.written.substr(0, c.expectedLine.size()), c.expectedLine);
        if (c.expectedLine.empty()) {
            EXPECT_EQ(w.port.written, "");
        }
        EXPECT_TRUE(w.dialogs.shown.empty());
    }
}

TEST_F(MainTickTest, WatchdogGivesUpTheSetupLoadAtFiveAndKeepsAsking) {
    damagedSetupBlocks = true;
    loggerIdentified();
    ASSERT_GT(mainTicksUntil([this] { return setupFetches() == 5; }), 0);
    EXPECT_TRUE(dialogs.shown.empty());

    ASSERT_GT(mainTicksUntil([this] { return !dialogs.shown.empty(); }), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, kTurnOffAndOn);
    EXPECT_EQ(dialogs.last().title, "Communications Error:");
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_FALSE(engine.form.txtTitle.enabled);
    EXPECT_TRUE(engine.FlagLoad);

    // The next expiry asks again; nothing more is sent.
    EXPECT_EQ(mainTicksUntil([this] { return dialogs.shown.size() == 2; }),
              kBlockReadWatchdogTicks);
    EXPECT_EQ(setupFetches(), 5);
}

// With the logger switched off (CTS low) or its port gone there is nothing to restart: the
// watchdog must not ask the user again and again until it comes back.
TEST_F(MainTickTest, WatchdogRestsWhileTheLoggerIsAway) {
    for (const bool portClosed : {false, true}) {
        SCOPED_TRACE(portClosed ? "port closed" : "CTS low");
        TickWindow w;
        w.damagedSetupBlocks = true;  // the setup block never comes
        w.loggerIdentified();
        w.mainTicksUntil([&w] { return w.setupFetches() == 4; });
        w.settle();
        w.port.written.clear();
        if (portClosed) {
            w.port.lost = true;
            w.port.close();
        } else {
            w.port.ctsLine = false;
        }
        w.run(10 * 600);
        EXPECT_TRUE(w.dialogs.shown.empty());
        EXPECT_TRUE(w.port.written.empty());
    }
}

// The count of setup load attempts stops at its top: it never starts over with new fetches.
TEST_F(MainTickTest, RetryErrCtrStopsAt255) {
    damagedSetupBlocks = true;
    loggerIdentified();
    ASSERT_GT(mainTicksUntil([this] { return dialogs.shown.size() == 260; },
                             300 * kBlockReadWatchdogTicks),
              0);
    EXPECT_EQ(setupFetches(), 5);
    for (const auto& box : dialogs.shown) EXPECT_EQ(box.text, kTurnOffAndOn);
}

// ---- Re-entrancy ----

TEST_F(MainTickTest, TickDoesNotRunAgainWhileOneOfItsBoxesIsOpen) {
    loggerIdentified();
    damagedGroupBlocks = true;
    const std::string read = choose();
    ASSERT_GT(mainTicksUntil([&] { return logger.count(read) == 5; }), 0);
    clock.time = {2024, 2, 3, 9, 5, 7, 34};
    tick1();
    ASSERT_EQ(engine.form.timeLabel.caption, "09:05:07");
    int innerTicks = 0;
    dialogs.whileOpen = [&](const FakeDialogs::Shown&) {
        clock.time.second = 59;
        for (; innerTicks < 2 * kBlockReadWatchdogTicks; ++innerTicks) tick1();
    };
    ASSERT_GT(mainTicksUntil([this] { return !dialogs.shown.empty(); }), 0);
    EXPECT_EQ(innerTicks, 2 * kBlockReadWatchdogTicks);
    EXPECT_EQ(dialogs.shown.size(), 1u);                   // the inner ticks asked nothing
    EXPECT_EQ(engine.form.timeLabel.caption, "09:05:07");  // nor refreshed the clock
}

// ---- Start-up ----

TEST_F(MainTickTest, InitialisationSetsTheLoadFlag) {
    engine.Form_Initialize();
    EXPECT_TRUE(engine.FlagLoad);
    // The quick calibration starts at its first step.
    EXPECT_EQ(engine.form.FrameQCstep.caption, "Step 1 of 4");
}

TEST_F(MainTickTest, LoadSetsTheDefaultChoices) {
    engine.form.DebugWindow.visible = true;
    engine.form.btnView.visible = true;
    engine.form.tabControl.tab = 2;
    silentToIdentification = true;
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
    EXPECT_EQ(f.tabControl.tab, 0);
    EXPECT_FALSE(engine.SetupLoaded);
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_TRUE(engine.form.lblKeldervox.caption.empty());
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::Searching);
    EXPECT_TRUE(engine.FlagLoad);
    EXPECT_FALSE(f.fraSamples.visible);
    EXPECT_FALSE(f.lblSamplesFormula.visible);
    EXPECT_FALSE(f.cmbReading.visible);
    EXPECT_FALSE(f.cmbBursts.visible);
    EXPECT_FALSE(f.lblSamples.visible);
    // The initial reply wait: the identification's reply is read on tick 35 (W = 34.29), so
    // the first resend starts on tick 36 after a silence.
    tick2(35);
    EXPECT_EQ(port.written, "\rRST\r");
    tick2();
    EXPECT_EQ(port.written, "\rRST\r\r");
}

TEST_F(MainTickTest, StartUpSearchesForTheLoggerAndTheFirstTickSendsNothingMore) {
    startUp();
    // The search has opened port 1 and put the identification line in flight.
    EXPECT_TRUE(port.isOpen());
    tick2(3);
    EXPECT_EQ(port.written, "\rRS");

    tick1();  // CTS is high for the first time

    EXPECT_TRUE(logNoted("CTS high"));
    EXPECT_EQ(port.written, "\rRS");
    tick2();
    EXPECT_EQ(port.written, "\rRST");  // carries on where it was
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(MainTickTest, StartUpInDemoModeSearchesNoPort) {
    startUpInDemoMode();
    EXPECT_EQ(engine.connection.state(), ConnectionStatus::State::Demo);
    EXPECT_TRUE(port.openAttempts.empty());
    run(100);
    EXPECT_TRUE(port.written.empty());
}

}  // namespace

// ---- The firmware transfer, on the virtual logger ----

namespace {

// The loader shows the busy label while it sends packets, not command lines: a CTS drop keeps
// it.
TEST(MainTickTransferTest, CtsDropDuringTheFirmwareTransferLeavesItsBusyLabel) {
    VirtualLoggerRig rig;
    TempFolder folder;
    rig.engine.AppFolder = folder.name("");
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.chooseImage(folder.name("KV317.HEX")));
    rig.logger.enterLoader(rig.nowMs);
    for (int t = 0; t < 300 && !rig.engine.form.lblConnection.caption.starts_with(
                                   "Upgrading firmware: record");
         ++t) {
        rig.run(10);
    }
    ASSERT_TRUE(rig.engine.form.Label2.visible) << rig.engine.form.lblConnection.caption;

    rig.logger.powerOff(rig.nowMs);
    rig.run(100);

    bool noted = false;
    for (const auto& e : rig.engine.commLog.entries()) {
        noted = noted || (e.kind == CommLog::Kind::Note && e.bytes.starts_with("CTS low"));
    }
    EXPECT_TRUE(noted);
    EXPECT_TRUE(rig.engine.form.Label2.visible);
}

}  // namespace
}  // namespace kv::test
