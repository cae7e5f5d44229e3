#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/EngineFixture.h"
#include "support/ScriptedLogger.h"
#include "support/TempFolder.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

class TransmitterTest : public EngineFixture {
protected:
    ScriptedLogger logger{port};
    Transmitter& xmt = engine.xmt;

    void SetUp() override { loggerIdentified(); }

    // Ticks until the reply is read (the busy label goes off); returns that tick's number.
    int ticksUntilEvaluation(int limit = 1000) {
        for (int t = 1; t <= limit; ++t) {
            tick2();
            if (!engine.form.Label2.visible) return t;
        }
        return -1;
    }

    int occurrences(const std::string& text) const {
        int n = 0;
        for (size_t at = port.written.find(text); at != std::string::npos;
             at = port.written.find(text, at + 1)) {
            ++n;
        }
        return n;
    }
    // The communication log's failed attempts, as it words them.
    std::vector<std::string> failedAttempts() const {
        std::vector<std::string> failed;
        for (const auto& e : engine.commLog.entries()) {
            if (e.kind == CommLog::Kind::EchoFailed) failed.push_back(e.bytes);
        }
        return failed;
    }
    // The logger cuts every reply to "GED XA60010" short (echo and CR only) until the program
    // waits three times the base wait: two failed attempts raise the multiplier by one. The
    // third attempt is accepted.
    void replyWaitRaisedToThree() {
        int attempts = 0;
        logger.afterLine = [&attempts](const std::string& line) {
            if (line.empty()) return std::string();
            return ++attempts < 3 ? std::string() : std::string("*");
        };
        xmt.SendCommand("GED XA60010");
        for (int t = 0; t < 1000 && attempts < 3; ++t) tick2();
        ticksUntilEvaluation();
        logger.afterLine = [](const std::string& line) { return line.empty() ? "" : "*"; };
    }
};

TEST(EchoLengthTest, ExpectedReplyLengthByKindOfLine) {
    struct Case {
        const char* line;
        int expected;
    } cases[] = {
        {"GED XA60010", 49},
        {"\rRST", 71},
        {"RST", 6},
        {"\rRST T", 9},
        {"\rRST D", 9},
        {"\rGED XA00000", 50},
        {"NOS 12", 0},
        {"NOS", 6},
        {"BLT 5", 8},
        {"", 3},
        {"STT 0ABCDEFGHIJKLMNOPQRSTUV", 30},
    };
    for (const auto& c : cases) EXPECT_EQ(EchoLength(c.line), c.expected) << c.line;
}

TEST(RoundHalfEvenTest, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(RoundHalfEven(20.5), 20);
    EXPECT_EQ(RoundHalfEven(21.5), 22);
    EXPECT_EQ(RoundHalfEven(34.2857), 34);
    EXPECT_EQ(RoundHalfEven(28.51), 29);
}

// The reply is read on the first tick whose count reaches W, counted from the tick that sends
// the first character, but never before the tick after the CR.
TEST_F(TransmitterTest, ReplyIsReadOnTheTickGivenByTheWait) {
    struct Case {
        const char* line;
        int evaluationTick;
    } cases[] = {
        {"\rRST", 35},                        // W = 34.29
        {"GED XA60010", 28},                  // W = 28 exactly
        {"\rGED XA00000", 29},                // W = 28.29
        {"NOS 12", 14},                       // W = 14, the sampling line waits the base wait only
        {"NOS 0123456789AB", 18},             // W = 14 < L + 2: the tick after the CR (tick 17)
        {"BLT 5", 17},                        // W = 16.29
        {"STT 0ABCDEFGHIJKLMNOPQRSTUV", 29},  // W = 22.57 < L + 2
    };
    for (const auto& c : cases) {
        xmt.SendCommand(c.line);
        EXPECT_EQ(ticksUntilEvaluation(), c.evaluationTick) << c.line;
        xmt.ResetTransmitter();
    }
    // With the wait's multiplier raised to three by replies cut short: W = 21.
    replyWaitRaisedToThree();
    xmt.SendCommand("NOS 12");
    EXPECT_EQ(ticksUntilEvaluation(), 21);
}

TEST(TransmitterIdentificationTest, IdentificationReplyIsNotReadBeforeTick35) {
    FakePortWindow w;
    ScriptedLogger logger{w.port};
    logger.afterLine = [](const std::string& line) {
        return line == "RST" ? "*" + IdentText(kMaker, "3.16", "S/N 2900000") : std::string();
    };
    w.startUp();
    w.tick2(34);
    EXPECT_TRUE(w.engine.form.lblKeldervox.caption.empty());
    EXPECT_FALSE(w.port.inbuf.empty());
    w.tick2();
    EXPECT_TRUE(w.port.inbuf.empty());
    EXPECT_EQ(w.engine.FirmwareVersion, 3.16);
    EXPECT_EQ(w.engine.form.lblKeldervox.caption, "Keldervox:  S/N 2900000  Ver. 3.16");
}

TEST_F(TransmitterTest, SendsOneCharacterPerTickThenCR) {
    xmt.SendCommand("BLT 5");
    ASSERT_TRUE(port.outputs.empty());
    tick2(6);
    EXPECT_EQ(port.outputs, (std::vector<std::string>{"B", "L", "T", " ", "5", "\r"}));
    EXPECT_TRUE(engine.form.Label2.visible);
}

TEST_F(TransmitterTest, SendCommandPreparesThePortForTheEcho) {
    // A line given up after four attempts that echoed without the mark, and the port left in the
    // loader's binary mode with something unread in it.
    logger.afterLine = [](const std::string&) { return std::string(); };
    xmt.SendCommand("WRM 2");
    for (int t = 0; t < 1000 && failedAttempts().size() < 4; ++t) tick2();
    xmt.ResetTransmitter();
    xmt.EnterBinaryMode();
    port.nullDiscard = false;
    port.rThreshold = 1;
    port.sThreshold = 1;
    port.inbuf = "stale";
    engine.commLog.clear();

    xmt.SendCommand("BLT 5");

    EXPECT_EQ(port.mode, SerialPort::InputMode::Text);
    EXPECT_TRUE(port.nullDiscard);
    EXPECT_EQ(port.rThreshold, 0);
    EXPECT_EQ(port.sThreshold, 0);
    EXPECT_TRUE(port.rts);
    EXPECT_TRUE(port.handshakingNone);
    EXPECT_TRUE(port.inbuf.empty());
    EXPECT_TRUE(engine.form.Label2.visible);
    EXPECT_EQ(viewed("lastCommand"), "BLT 5");
    // From its first character, on the next tick.
    port.written.clear();
    tick2(6);
    EXPECT_EQ(port.written, "BLT 5\r");
    // The new line has all six attempts of its own.
    for (int t = 0; t < 2000 && dialogs.shown.empty(); ++t) tick2();
    EXPECT_EQ(logger.count("BLT 5"), 6);
}

TEST_F(TransmitterTest, DemoModeSendsNothing) {
    FakePortWindow demo;
    demo.startUpInDemoMode();
    demo.engine.xmt.SendCommand("BLT 5");
    demo.tick2(40);
    EXPECT_TRUE(demo.port.written.empty());
    EXPECT_FALSE(demo.engine.form.Label2.visible);
}

// What the logger puts in the input buffer for "BLT 5" (L = 5), and whether it is accepted:
// an accepted line is done, a refused one is sent again from its first character.
TEST(TransmitterAcceptanceTest, EchoAndAcceptanceMarkDecide) {
    struct Case {
        const char* raw;
        const char* firmware;
        const char* line;
        bool accepted;
    } cases[] = {
        {"BLT 5\r*", "3.16", "BLT 5", true},    {"BLT 5\r*\r\nOK", "3.16", "BLT 5", true},
        {"BLT 5\r", "3.16", "BLT 5", false},     // echo without '*'
        {"BLT 5*\r", "3.16", "BLT 5", false},    // '*' one place early
        {"BLT 5\r\r*", "3.16", "BLT 5", false},  // '*' one place late
        {"BLT 6\r*", "3.16", "BLT 5", false},    // echo garbled
        {"BL", "3.16", "BLT 5", false},         {"", "3.16", "BLT 5", false},
        {"DLD 0\r", "1.07", "DLD 0", true},  // old firmware: no '*' after a download line
        {"DLD 0\r", "3.16", "DLD 0", false},    {"DLD 1\r", "1.07", "DLD 0", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.raw) + " on " + c.firmware);
        FakePortWindow w;
        w.loggerIdentified(c.firmware);
        ScriptedLogger logger{w.port};
        logger.echo = false;
        const std::string raw = c.raw;
        logger.afterLine = [raw](const std::string& line) { return line.empty() ? "" : raw; };
        w.engine.commLog.clear();
        w.engine.xmt.SendCommand(c.line);
        w.untilReplied();
        std::vector<std::string> failed;
        for (const auto& e : w.engine.commLog.entries()) {
            if (e.kind == CommLog::Kind::EchoFailed) failed.push_back(e.bytes);
        }
        EXPECT_EQ(failed.empty(), c.accepted);
        // A refused line goes out again from its first character; an accepted one is done.
        const std::string line = c.line;
        EXPECT_EQ(w.sentWithin(static_cast<int>(line.size()) + 1).starts_with(line), !c.accepted);
    }
}

// An identification reply is judged on its content; the echo and the "*" count only while an
// earlier identification is still in force. Below firmware 1.08 the date-and-time display line
// is the identification line, answered while the earlier one is in force.
TEST(TransmitterIdentificationTest, IdentificationReplyIsAcceptedOnItsContent) {
    const std::string earlierText = IdentText(kMaker, "1.07", "S/N 2900000");
    const std::string ident = IdentText(kMaker, "3.16", "S/N 2900000");
    const std::string shortText = ident.substr(0, 40);
    struct Case {
        const char* name;
        bool earlier;  // an identification in force before the line
        std::string raw;
        bool accepted;
    } cases[] = {
        {"full reply", false, "\rRST\r*" + ident, true},
        {"no mark", false, "\rRST\rX" + ident, true},
        {"leading CR lost", false, "RST\r*" + ident, true},
        {"short text, none earlier", false, "\rRST\r*" + shortText, false},
        {"short text, earlier kept", true, "\rRST\r*" + shortText, true},
        {"short text without mark, earlier kept", true, "\rRST\r" + shortText, false},
        // Lost or garbled characters make a failed attempt, whatever was known before.
        {"garbled version", false, "\rRST\r*" + IdentText(kMaker, "3n16", "S/N 2900000"), false},
        {"garbled version, earlier kept", true,
         "\rRST\r*" + IdentText(kMaker, "3n16", "S/N 2900000"), false},
        {"character lost, earlier kept", true, "\rRST\r*" + ident.substr(0, 45) + ident.substr(46),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePortWindow w;
        ScriptedLogger logger{w.port};
        logger.echo = false;
        RawOrReplies script{w.replies};
        std::vector<std::string> answers;
        if (c.earlier) answers.push_back("\rRST\r*" + earlierText);
        answers.push_back(c.raw);
        size_t answered = 0;
        script.raw = [&](const std::string& line) -> std::optional<std::string> {
            if (line != "RST") return std::nullopt;
            return answers[std::min(answered++, answers.size() - 1)];
        };
        logger.afterLine = [&script](const std::string& line) { return script(line); };
        w.startUp();
        w.untilReplied();
        if (c.earlier) {
            ASSERT_EQ(w.engine.FirmwareVersion, 1.07);
            w.engine.setup.optDateTime_Click();
            w.untilReplied();
        }
        std::vector<std::string> failed;
        for (const auto& e : w.engine.commLog.entries()) {
            if (e.kind == CommLog::Kind::EchoFailed) failed.push_back(e.bytes);
        }
        EXPECT_EQ(failed.size(), c.accepted ? 0u : 1u);
        EXPECT_EQ(w.engine.form.lblKeldervox.caption.empty(), !c.accepted && !c.earlier);
        EXPECT_EQ(w.engine.FirmwareVersion, c.earlier ? 1.07 : (c.accepted ? 3.16 : 0.0));
    }
}

TEST_F(TransmitterTest, AcceptedReplyReachesTheDispatcher) {
    engine.form.cmbBLTime.back = kWhite;
    xmt.SendCommand("BLT 5");
    port.written.clear();
    ticksUntilEvaluation();
    EXPECT_EQ(engine.form.cmbBLTime.back, kInStep);
    EXPECT_EQ(port.rThreshold, 1);
    EXPECT_EQ(sentWithin(40), "");  // done: nothing is sent again
}

// A resend judges the new reply alone: a verified echo of an earlier attempt does not make a
// garbled echo with an acceptance mark count.
TEST_F(TransmitterTest, EachAttemptIsJudgedOnItsOwnReply) {
    int attempt = 0;
    logger.echo = false;
    logger.afterLine = [&attempt](const std::string& line) -> std::string {
        if (line.empty()) return "";
        ++attempt;
        return attempt == 1 ? "BLT 5\r" : "BLT 6\r*";
    };
    engine.commLog.clear();
    xmt.SendCommand("BLT 5");
    ticksUntilEvaluation();
    ASSERT_EQ(failedAttempts(),
              std::vector<std::string>{"attempt 1 of 6 not accepted: no acceptance mark"});
    ticksUntilEvaluation();
    EXPECT_EQ(failedAttempts().back(), "attempt 2 of 6 not accepted: echo does not match");
    EXPECT_EQ(logger.count("BLT 5"), 2);
    tick2(6);
    EXPECT_EQ(logger.count("BLT 5"), 3);  // and sent a third time
}

TEST_F(TransmitterTest, BusyRefusesAnotherLine) {
    xmt.SendCommand("BLT 5");
    tick2(2);
    xmt.SendCommand("BLT 5");  // the line in flight: nothing shown
    EXPECT_TRUE(dialogs.shown.empty());
    xmt.SendCommand("WRM 2");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "BUSY... Please try again in a moment.");
    EXPECT_EQ(dialogs.last().title, "");
    EXPECT_EQ(dialogs.last().buttons, Dialogs::Buttons::Ok);

    ticksUntilEvaluation();
    tick2(40);
    EXPECT_EQ(logger.lines, (std::vector<std::string>{"BLT 5"}));  // the refused line is lost
}

TEST_F(TransmitterTest, BusyRefusalInDebugMode) {
    typedIntoIntervalBox("DebugOn");
    xmt.SendCommand("BLT 5");
    xmt.SendCommand("BLT 5");
    xmt.SendCommand("WRM 2");
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"A second request to send the same string: BLT 5",
                                        "WRM 2 waiting on BLT 5  (LC:)BLT 5"}));
    for (const auto& box : dialogs.shown) EXPECT_EQ(box.title, "");
}

TEST_F(TransmitterTest, DebugWindowFollowsTheExchange) {
    typedIntoIntervalBox("DebugOn");
    xmt.SendCommand("BLT 5");
    tick2(5);
    EXPECT_EQ(engine.form.DebugWindow.text, "BLT 5");
    ticksUntilEvaluation();
    EXPECT_EQ(engine.form.DebugWindow.text, "echo: BLT 5\r* (Verified) (Valid Command)");
    // The reply is one character short of the expected eight.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "expected:8  got:7\rBLT 5\r*");
    EXPECT_EQ(dialogs.last().title, "");
}

// Two attempts echoed without the mark; the third is on its way when the transmitter is reset.
TEST_F(TransmitterTest, ResetTransmitterEmptiesLineAndBuffers) {
    logger.afterLine = [](const std::string&) { return std::string(); };
    xmt.SendCommand("BLT 5");
    ticksUntilEvaluation();
    ticksUntilEvaluation();
    tick2(3);
    port.inbuf = "late";
    port.rThreshold = 1;
    port.written.clear();
    const int outputsCleared = port.clearOutputCount;
    xmt.ResetTransmitter();
    EXPECT_TRUE(port.inbuf.empty());
    EXPECT_EQ(port.clearOutputCount, outputsCleared + 1);
    EXPECT_FALSE(engine.form.Label2.visible);
    EXPECT_EQ(port.rThreshold, 1);
    // The line and the reply are gone; what the last line was and its failed attempts are kept.
    EXPECT_EQ(viewed("xmtString"), "");
    EXPECT_EQ(viewed("EchoString"), "");
    EXPECT_EQ(viewed("ChrIndex"), "0");
    EXPECT_EQ(viewed("lastCommand"), "BLT 5");
    EXPECT_EQ(viewed("CommErrCtr"), "2");
    tick2(30);
    EXPECT_EQ(port.written, "");
}

// The user switches the sensor readings off three ticks after "Keldervox Sensor" queued them.
TEST_F(TransmitterTest, SendCtrlCPausesAfterCtrlCAndAfterCR) {
    typedIntoIntervalBox("DebugOn");
    std::vector<std::string> writtenAtPause;
    engine.sensor.OptAutoGather_Click();
    tick2(2);
    ASSERT_EQ(port.written, "CA");
    tick1();
    ASSERT_EQ(engine.form.lblConnection.caption, "Calibrating (sensor readings on)");
    clock.onPause = [&](std::chrono::milliseconds d) {
        EXPECT_EQ(d, std::chrono::milliseconds(100));
        writtenAtPause.push_back(port.written);
    };
    clock.paused = std::chrono::milliseconds(0);
    engine.sensor.optManualGather_Click();
    EXPECT_EQ(writtenAtPause, (std::vector<std::string>{"CA\x03", "CA\x03\r"}));
    EXPECT_EQ(clock.paused, std::chrono::milliseconds(200));
    EXPECT_EQ(engine.form.DebugWindow.text, "Ctrl-C sent");
    tick1();
    EXPECT_NE(engine.form.lblConnection.caption, "Calibrating (sensor readings on)");
    tick2(20);
    EXPECT_EQ(port.written, "CA\x03\r");  // nothing more of the CAL line
}

TEST_F(TransmitterTest, SendCtrlCLeavesBinaryMode) {
    xmt.EnterBinaryMode();
    xmt.SendCtrlC();
    EXPECT_EQ(port.mode, SerialPort::InputMode::Text);
    EXPECT_TRUE(port.nullDiscard);
    EXPECT_EQ(port.rThreshold, 1);
    EXPECT_EQ(port.sThreshold, 0);
}

TEST_F(TransmitterTest, BinaryModeStopsTheTransmitter) {
    xmt.SendCommand("BLT 5");
    tick2(2);
    ASSERT_TRUE(engine.form.Label2.visible);
    xmt.EnterBinaryMode();
    EXPECT_EQ(port.mode, SerialPort::InputMode::Binary);
    EXPECT_FALSE(port.nullDiscard);
    EXPECT_EQ(port.rThreshold, 1);
    EXPECT_EQ(port.sThreshold, 1);
    EXPECT_TRUE(engine.form.Label2.visible);  // the loader keeps its busy label
    tick2(20);
    EXPECT_EQ(port.written, "BL");  // the line is dropped

    xmt.LeaveBinaryMode();
    EXPECT_EQ(port.mode, SerialPort::InputMode::Text);
    EXPECT_EQ(port.rThreshold, 1);
    EXPECT_EQ(port.sThreshold, 0);

    // Leaving when not in binary mode changes nothing.
    port.rThreshold = 0;
    xmt.LeaveBinaryMode();
    EXPECT_EQ(port.rThreshold, 0);
}

// The watchdog gives the loader's erase four seconds, where it gives a command line its reply
// wait (at least two seconds): an erase whose acknowledgement is lost is sent again 40 main
// ticks after it went.
TEST(TransmitterEraseTest, WatchdogReloadWhileErasing) {
    VirtualLoggerRig rig;
    TempFolder folder;
    rig.engine.AppFolder = folder.name("");
    ASSERT_TRUE(rig.connect());
    ASSERT_TRUE(rig.chooseImage(folder.name("KV317.HEX")));
    rig.logger.silenceNextLoaderAnswers(1);
    rig.logger.enterLoader(rig.nowMs);
    const std::string& caption = rig.engine.form.UpLdWindow.caption;
    for (int t = 0; t < 1000 && caption != "Erasing... One moment please"; ++t) rig.run(10);
    ASSERT_EQ(caption, "Erasing... One moment please");
    int mainTicks = 0;
    for (; mainTicks < 100 && caption != "Erasing...  ReTry #1"; ++mainTicks) rig.run(100);
    EXPECT_EQ(mainTicks, 40);
}

}  // namespace
}  // namespace kv::test
