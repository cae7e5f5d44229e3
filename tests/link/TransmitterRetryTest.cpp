#include <algorithm>
#include <map>
#include <string>

#include "settingsfile/SettingsRig.h"
#include "support/EngineFixture.h"
#include "support/ScriptedLogger.h"

namespace kv::test {
namespace {

constexpr const char* kGiveUpText =
    "Please be sure Keldervox is attached and turned on.\rYou may need to press the 'Update "
    "Displays' button.";

// A logger that is identified and then misbehaves, one attempt at a time.
class TransmitterRetryTest : public EngineFixture {
protected:
    ScriptedLogger logger{port};
    Transmitter& xmt = engine.xmt;
    int attempts = 0;

    void SetUp() override { loggerIdentified(); }

    // Every attempt gets the echo and CR back, never the acceptance mark.
    void echoWithoutMark() {
        logger.afterLine = [this](const std::string& line) {
            if (!line.empty()) ++attempts;
            return std::string();
        };
    }
    // Nothing comes back at all.
    void silent() {
        logger.echo = false;
        logger.afterLine = [this](const std::string& line) {
            if (!line.empty()) ++attempts;
            return std::string();
        };
    }
    // Ticks until the transmitter is idle or a box has been shown.
    void runUntilSettled(int limit = 2000) {
        for (int t = 0; t < limit && xmt.busy() && dialogs.shown.empty(); ++t) tick2();
    }
    // The user chooses group 3; its first read is what the logger meets.
    void groupChosen() {
        engine.form.cmbCurveNum.listIndex = 2;
        engine.groups.cmbCurveNum_Click();
    }
};

// A line that is echoed but never accepted, while a group is read or while the setup block is
// still to come at start-up: five resends, then the logger is told to drop what it does, the
// user to check it, and the load ends with its fields unlocked.
TEST(TransmitterGiveUpTest, FiveResendsThenGiveUp) {
    for (const bool atStartUp : {false, true}) {
        SCOPED_TRACE(atStartUp ? "setup fetch at start-up" : "group read");
        FakePortWindow w;
        ScriptedLogger logger{w.port};
        int attempts = 0;
        const std::string refused = atStartUp ? "GED XA00000" : "GED XA6";
        logger.afterLine = [&](const std::string& line) {
            if (line.empty()) return std::string();
            if (!line.starts_with(refused)) return w.replies(line);
            ++attempts;
            return std::string();
        };
        if (atStartUp) {
            w.startUp();
            ASSERT_FALSE(w.engine.form.txtTitle.enabled);
        } else {
            w.startedWithLogger("3.16");
            w.engine.form.cmbCurveNum.listIndex = 2;
            w.engine.groups.cmbCurveNum_Click();
        }
        w.clock.pauseCount = 0;
        for (int t = 0; t < 5000 && w.dialogs.shown.empty(); ++t) w.run(1);

        EXPECT_EQ(attempts, 6);
        ASSERT_EQ(w.dialogs.shown.size(), 1u);
        EXPECT_EQ(w.dialogs.last().text, kGiveUpText);
        EXPECT_EQ(w.dialogs.last().title, "Communications Error:");
        // The logger is told to drop whatever it was doing.
        EXPECT_NE(w.port.written.find("\r\x03\r"), std::string::npos);
        EXPECT_EQ(w.port.written.rfind('\x03'), w.port.written.size() - 2);
        EXPECT_EQ(w.port.rThreshold, 1);
        EXPECT_FALSE(w.engine.FlagLoad);
        EXPECT_FALSE(w.engine.CurveLoad);
        EXPECT_TRUE(w.engine.form.txtTitle.enabled);  // group fields unlocked
        // Five resends, each after a 0.1 s pause; then Ctrl-C with its two pauses.
        EXPECT_EQ(w.clock.pauseCount, 7);
        const std::string sent = w.port.written;
        w.tick2(50);
        EXPECT_EQ(w.port.written, sent);  // nothing more of the line
    }
}

// A line of a settings file that the logger never accepts: the transfer waits for the user to
// go on, without a box and without Ctrl-C.
TEST(TransmitterGiveUpTest, GiveUpDuringSettingsFileWaitsForTheUser) {
    SettingsRig r;
    ASSERT_TRUE(r.startUp());
    r.save(r.tmp.name("one.txt"), false, 1, 1, true);
    ASSERT_TRUE(r.untilSaved());
    r.logger.addLineFault("TBW", sim::LineFault::NoAcceptance, 6);
    r.dialogs.shown.clear();
    r.engine.commLog.clear();
    r.load(r.tmp.name("one.txt"));
    ASSERT_TRUE(r.untilLoaded());

    EXPECT_EQ(std::count(r.logger.receivedLines().begin(), r.logger.receivedLines().end(),
                         "TBW 00:10:00"),
              6);
    EXPECT_TRUE(r.dialogs.shown.empty());
    EXPECT_TRUE(r.form.butContinueSUF.visible);
    for (const auto& e : r.engine.commLog.entries()) EXPECT_NE(e.kind, CommLog::Kind::CtrlC);
    EXPECT_FALSE(r.engine.xmt.busy());
}

TEST_F(TransmitterRetryTest, ResendsInDebugModeShowTheAttempt) {
    echoWithoutMark();
    typedIntoIntervalBox("DebugOn");
    xmt.SendCommand("BLT 5");
    runUntilSettled();
    // The first box is the short-reply notice, the second the resend notice.
    ASSERT_GE(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.shown[0].text, "expected:8  got:6\rBLT 5\r");
    EXPECT_EQ(dialogs.shown[1].text,
              "Erorr. Resending\rCommErrCtr: 1\rLastCommand: BLT 5\rEchoString: BLT 5\r\rVC=False"
              "  SV=True");
    EXPECT_EQ(dialogs.shown[1].title, "");
}

TEST_F(TransmitterRetryTest, ResendNoticeCutsTheReplyAt100Characters) {
    typedIntoIntervalBox("DebugOn");
    logger.afterLine = [](const std::string& line) {
        return line.empty() ? std::string() : std::string(200, 'x');
    };
    xmt.SendCommand("BLT 5");
    runUntilSettled();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    const std::string expected =
        "Erorr. Resending\rCommErrCtr: 1\rLastCommand: BLT 5\rEchoString: " +
        ("BLT 5\r" + std::string(94, 'x')) + "\rVC=False  SV=True";
    EXPECT_EQ(dialogs.last().text, expected);
}

// The logger falls silent while a group is read.
TEST_F(TransmitterRetryTest, SilenceEndsTheCommandOnTheFourthAttempt) {
    silent();
    groupChosen();
    runUntilSettled();

    EXPECT_EQ(attempts, 4);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Keldervox not Responding.");
    EXPECT_EQ(dialogs.last().title, "Communications Error:");
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_FALSE(engine.form.txtTitle.enabled);               // group fields locked
    EXPECT_EQ(port.written.find('\x03'), std::string::npos);  // no Ctrl-C for a silent logger
    const std::string sent = port.written;
    tick2(50);
    EXPECT_EQ(port.written, sent);  // nothing more of the line
}

TEST_F(TransmitterRetryTest, SilenceInDebugModeNamesTheLine) {
    silent();
    typedIntoIntervalBox("DebugOn");
    xmt.SendCommand("BLT 5");
    for (int t = 0; t < 2000 && xmt.busy(); ++t) tick2();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().text, "Keldervox not Responding.\rLastCommand: BLT 5");
    EXPECT_EQ(dialogs.last().title, "");
}

// The logger answers with the echo alone until attempt `silentFrom`, then falls silent.
TEST_F(TransmitterRetryTest, SilenceFromTheFourthAttemptOnGivesNotResponding) {
    for (int silentFrom : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(silentFrom);
        xmt.ResetTransmitter();
        dialogs.shown.clear();
        attempts = 0;
        logger.echo = silentFrom > 1;
        logger.afterLine = [this, silentFrom](const std::string& line) {
            if (line.empty()) return std::string();
            ++attempts;
            logger.echo = attempts + 1 < silentFrom;
            return std::string();
        };
        xmt.SendCommand("BLT 5");
        runUntilSettled();
        ASSERT_EQ(dialogs.shown.size(), 1u);
        if (silentFrom <= 4) {
            EXPECT_EQ(attempts, 4);
            EXPECT_EQ(dialogs.last().text, "Keldervox not Responding.");
        } else {
            EXPECT_EQ(attempts, silentFrom);
            EXPECT_EQ(dialogs.last().text, "Keldervox not Responding.");
        }
    }
}

TEST_F(TransmitterRetryTest, ReplyAsLongAsTheLineCountsAsSilence) {
    logger.echo = false;
    logger.afterLine = [this](const std::string& line) {
        if (line.empty()) return std::string();
        ++attempts;
        return std::string("BLT 5");  // echo without the CR: L characters
    };
    xmt.SendCommand("BLT 5");
    runUntilSettled();
    EXPECT_EQ(attempts, 4);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Keldervox not Responding.");
}

// The reply wait's multiplier after a number of failed attempts of a line that comes back with
// the given tail after its echo and CR (never with the mark), as the next line's wait shows it:
// "BLT 5" is read on tick 17, 25, 33 or 49 with a multiplier of 2, 3, 4 or 6.
TEST(TransmitterDoublerTest, DoublerRisesOnlyForShortRepliesWithCtsFromTheSecondFailure) {
    struct Case {
        const char* line;
        bool cts;
        int tail;  // characters after the echo of the CR
        int failures;
        int doubler;
    } cases[] = {
        {"GED XA60010", true, 0, 1, 2},                                    // first failure: never
        {"GED XA60010", true, 0, 2, 3},                                    // 12 of 49 expected
        {"GED XA60010", true, 0, 3, 4},  {"GED XA60010", false, 0, 3, 2},  // logger not seen on CTS
        {"GED XA60010", true, 0, 5, 6},   // a logger that needs longer waits gets them
        {"GED XA60010", true, 37, 3, 2},  // 49 characters: not short
        {"GED XA60010", true, 36, 2, 3},  // 48 characters: short
        {"NOS 12", true, 0, 3, 2},        // expects nothing: never short
    };
    const std::map<int, int> blt5ReadOnTick = {{2, 17}, {3, 25}, {4, 33}, {6, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.line) + " tail " + std::to_string(c.tail) +
                     (c.cts ? "" : " without CTS"));
        FakePortWindow w;
        // Without CTS the main tick never sees the logger attached.
        w.port.ctsLine = c.cts;
        w.loggerIdentified();
        ScriptedLogger logger{w.port};
        int attempts = 0;
        const int tail = c.tail;
        logger.afterLine = [&attempts, tail](const std::string& line) {
            if (line.empty()) return std::string();
            ++attempts;
            return std::string(static_cast<size_t>(tail), 'y');
        };
        w.engine.xmt.SendCommand(c.line);
        // The attempt after the last counted failure has gone out; its reply is not read.
        for (int t = 0; t < 2000 && attempts <= c.failures; ++t) w.tick2();
        w.engine.xmt.ResetTransmitter();
        logger.afterLine = [](const std::string& line) { return line.empty() ? "" : "*"; };
        w.engine.xmt.SendCommand("BLT 5");
        int tick = 1;
        for (; tick < 100; ++tick) {
            w.tick2();
            if (!w.engine.form.Label2.visible) break;
        }
        EXPECT_EQ(tick, blt5ReadOnTick.at(c.doubler));
    }
}

// The multiplier stops where the longest wait, the identification's, still fits the 16-bit tick
// counters that count it; a logger that needs long waits is far below that.
TEST(TransmitterDoublerTest, DoublerStopsWhereTheLongestWaitStillFitsTheTickCounters) {
    EXPECT_GT(kMaxSSdoubler, 1000);
    const double longestWait = (kIdentReplyLength / kWaitDivisor + kWaitBaseTicks) * kMaxSSdoubler;
    EXPECT_LE(longestWait, INT16_MAX);
    EXPECT_GT(longestWait, INT16_MAX - 20);
}

TEST_F(TransmitterRetryTest, RaisedDoublerLengthensLaterWaitsAndShowsInDebugMode) {
    echoWithoutMark();
    typedIntoIntervalBox("DebugOn");
    xmt.SendCommand("GED XA60010");
    for (int t = 0; t < 2000 && attempts < 3; ++t) tick2();
    const auto texts = dialogs.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "incremented SSdoubler to 3"), texts.end());

    // It stays raised: a new line waits (8/7 + 7) x 3 = 24.4 ticks.
    xmt.ResetTransmitter();
    logger.afterLine = [](const std::string& line) { return line.empty() ? "" : "*"; };
    typedIntoIntervalBox("DebugOff");
    xmt.SendCommand("BLT 5");
    int t = 1;
    for (; t < 100; ++t) {
        tick2();
        if (!engine.form.Label2.visible) break;
    }
    EXPECT_EQ(t, 25);
}

// What a failed attempt does before the resend, by the kind of line: the sensor stream may
// already run in the logger, and is marked running again after its Ctrl-C.
TEST_F(TransmitterRetryTest, FailedAttemptClearsTheLinesEffects) {
    struct Case {
        const char* line;
        bool ctrlC;
        bool readingsOn;
        int pauses;
    } cases[] = {
        {"CAL 3", true, true, 2},  // stream stopped, then marked running again
        {"DLD 0", true, false, 2},
        {"BLT 5", false, false, 1},  // 0.1 s pause then reset
    };
    echoWithoutMark();
    for (const auto& c : cases) {
        xmt.ResetTransmitter();
        tick1();
        port.written.clear();
        clock.pauseCount = 0;
        attempts = 0;
        xmt.SendCommand(c.line);
        const int clearedBefore = port.clearOutputCount;
        untilReplied();  // the failed attempt's evaluation
        EXPECT_EQ(port.written.find('\x03') != std::string::npos, c.ctrlC) << c.line;
        EXPECT_EQ(clock.pauseCount, c.pauses) << c.line;
        EXPECT_EQ(port.clearOutputCount, clearedBefore + 1) << c.line;
        tick2();
        EXPECT_EQ(port.outputs.back(), std::string(1, c.line[0]))
            << c.line;  // resent from the first character
        tick1();
        EXPECT_EQ(engine.form.lblConnection.caption == "Calibrating (sensor readings on)",
                  c.readingsOn)
            << c.line;
    }
}

}  // namespace
}  // namespace kv::test
