#include <algorithm>
#include <string>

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
        for (int t = 0; t < limit && xmt.ChrIndex != 0 && dialogs.shown.empty(); ++t) tick2();
    }
};

TEST_F(TransmitterRetryTest, FiveResendsThenGiveUp) {
    echoWithoutMark();
    engine.FlagLoad = true;
    engine.CurveLoad = true;
    engine.form.txtTitle.enabled = false;
    xmt.SendCommand("BLT 5");
    runUntilSettled();

    EXPECT_EQ(attempts, 6);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, kGiveUpText);
    EXPECT_EQ(dialogs.last().title, "Communications Error:");
    // The logger is told to drop whatever it was doing.
    EXPECT_NE(port.written.find("BLT 5\r\x03\r"), std::string::npos);
    EXPECT_EQ(port.written.rfind('\x03'), port.written.size() - 2);
    EXPECT_TRUE(xmt.xmtString.empty());
    EXPECT_EQ(xmt.ChrIndex, 0);
    EXPECT_EQ(port.rThreshold, 1);
    EXPECT_FALSE(engine.FlagLoad);
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_TRUE(engine.form.txtTitle.enabled);  // group fields unlocked
    // Five resends, each after a 0.1 s pause; then Ctrl-C with its two pauses.
    EXPECT_EQ(clock.pauseCount, 7);
}

TEST_F(TransmitterRetryTest, GiveUpDuringSettingsFileWaitsForTheUser) {
    echoWithoutMark();
    engine.LoadingFile = true;
    xmt.SendCommand("BLT 5");
    for (int t = 0; t < 2000 && xmt.ChrIndex != 0; ++t) tick2();

    EXPECT_EQ(attempts, 6);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(engine.form.butContinueSUF.visible);
    EXPECT_TRUE(xmt.xmtString.empty());
    EXPECT_EQ(port.written.find('\x03'), std::string::npos);
    EXPECT_EQ(clock.pauseCount, 5);
}

TEST_F(TransmitterRetryTest, ResendsInDebugModeShowTheAttempt) {
    echoWithoutMark();
    engine.DebugMode = true;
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
    engine.DebugMode = true;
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

TEST_F(TransmitterRetryTest, SilenceEndsTheCommandOnTheFourthAttempt) {
    silent();
    engine.FetchNum = 3;
    engine.CurveLoad = true;
    engine.form.txtTitle.enabled = true;
    xmt.SendCommand("BLT 5");
    runUntilSettled();

    EXPECT_EQ(attempts, 4);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Keldervox not Responding.");
    EXPECT_EQ(dialogs.last().title, "Communications Error:");
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_FALSE(engine.form.txtTitle.enabled);  // group fields locked
    EXPECT_TRUE(xmt.xmtString.empty());
    EXPECT_EQ(xmt.ChrIndex, 0);
    EXPECT_EQ(port.written.find('\x03'), std::string::npos);  // no Ctrl-C for a silent logger
}

TEST_F(TransmitterRetryTest, SilenceInDebugModeNamesTheLine) {
    silent();
    engine.DebugMode = true;
    xmt.SendCommand("BLT 5");
    for (int t = 0; t < 2000 && xmt.ChrIndex != 0; ++t) tick2();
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

// SSdoubler after a number of failed attempts of a line that comes back with the given tail
// after its echo and CR (never with the mark).
TEST_F(TransmitterRetryTest, DoublerRisesOnlyForShortRepliesWithCtsFromTheSecondFailure) {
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
    for (const auto& c : cases) {
        xmt.ResetTransmitter();
        xmt.SSdoubler = 2;
        engine.CtsPresent = c.cts;
        attempts = 0;
        const int tail = c.tail;
        logger.afterLine = [this, tail](const std::string& line) {
            if (line.empty()) return std::string();
            ++attempts;
            return std::string(static_cast<size_t>(tail), 'y');
        };
        xmt.SendCommand(c.line);
        for (int t = 0; t < 2000 && attempts <= c.failures; ++t) tick2();
        // The attempt after the last counted failure is in flight; its reply is not read yet.
        EXPECT_EQ(xmt.CommErrCtr, c.failures) << c.line << " tail " << c.tail;
        EXPECT_EQ(xmt.SSdoubler, c.doubler) << c.line << " tail " << c.tail;
    }
}

// The multiplier stops where the longest wait, the identification's, still fits the 16-bit tick
// counters that count it; a logger that needs long waits is far below that.
TEST_F(TransmitterRetryTest, DoublerStopsWhereTheLongestWaitStillFitsTheTickCounters) {
    EXPECT_GT(kMaxSSdoubler, 1000);
    xmt.SSdoubler = kMaxSSdoubler;
    xmt.SendCommand(std::string(kIdentLine));
    EXPECT_LE(xmt.ReplyWait(), INT16_MAX);
    EXPECT_GT(xmt.ReplyWait(), INT16_MAX - 20);
    EXPECT_GT(xmt.TimerCount, INT16_MAX - 20);
}

TEST_F(TransmitterRetryTest, RaisedDoublerLengthensLaterWaitsAndShowsInDebugMode) {
    echoWithoutMark();
    engine.CtsPresent = true;
    engine.DebugMode = true;
    xmt.SendCommand("GED XA60010");
    for (int t = 0; t < 2000 && attempts < 3; ++t) tick2();
    ASSERT_EQ(xmt.SSdoubler, 3);
    const auto texts = dialogs.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "incremented SSdoubler to 3"), texts.end());

    // It stays raised: a new line waits (8/7 + 7) x 3 = 24.4 ticks.
    xmt.ResetTransmitter();
    logger.afterLine = [](const std::string& line) { return line.empty() ? "" : "*"; };
    engine.DebugMode = false;
    xmt.SendCommand("BLT 5");
    int t = 1;
    for (; t < 100; ++t) {
        tick2();
        if (!engine.form.Label2.visible) break;
    }
    EXPECT_EQ(t, 25);
    EXPECT_EQ(xmt.SSdoubler, 3);
}

// What a failed attempt does before the resend, by the kind of line.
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
        port.written.clear();
        clock.pauseCount = 0;
        engine.ReadingsOn = false;
        attempts = 0;
        xmt.SendCommand(c.line);
        const int clearedBefore = port.clearOutputCount;
        for (int t = 0; t < 200 && attempts == 0; ++t) tick2();
        while (xmt.ChrIndex != 1) tick2();  // the failed attempt's evaluation
        EXPECT_EQ(port.written.find('\x03') != std::string::npos, c.ctrlC) << c.line;
        EXPECT_EQ(engine.ReadingsOn, c.readingsOn) << c.line;
        EXPECT_EQ(clock.pauseCount, c.pauses) << c.line;
        EXPECT_EQ(port.clearOutputCount, clearedBefore + 1) << c.line;
        EXPECT_EQ(xmt.xmtString, c.line) << c.line;  // resending from the first character
        tick2();
        EXPECT_EQ(port.outputs.back(), std::string(1, c.line[0])) << c.line;
    }
}

}  // namespace
}  // namespace kv::test
