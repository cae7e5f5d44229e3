#include <string>

#include "support/EngineFixture.h"
#include "support/ScriptedLogger.h"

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
        int doubler;
        int evaluationTick;
        int timerCount;
    } cases[] = {
        {"\rRST", 2, 35, 34},             // W = 34.29
        {"GED XA60010", 2, 28, 28},       // W = 28 exactly
        {"\rGED XA00000", 2, 29, 28},     // W = 28.29
        {"NOS 12", 2, 14, 20},            // W = 14, the sampling line waits the base wait only
        {"NOS 12", 3, 21, 21},            // W = 21
        {"NOS 0123456789AB", 2, 18, 20},  // W = 14 < L + 2: the tick after the CR (tick 17)
        {"BLT 5", 2, 17, 20},             // W = 16.29
        {"STT 0ABCDEFGHIJKLMNOPQRSTUV", 2, 29, 23},  // W = 22.57 < L + 2
    };
    for (const auto& c : cases) {
        xmt.ResetTransmitter();
        xmt.SSdoubler = static_cast<int16_t>(c.doubler);
        xmt.SendCommand(c.line);
        EXPECT_EQ(xmt.TimerCount, c.timerCount) << c.line;
        EXPECT_EQ(ticksUntilEvaluation(), c.evaluationTick) << c.line;
    }
}

TEST_F(TransmitterTest, IdentificationReplyIsNotReadBeforeTick35) {
    engine.PortFound = false;
    engine.SNstring.clear();
    engine.FirmwareVersion = 0;
    logger.afterLine = [](const std::string& line) {
        return line == "RST" ? "*" + IdentText(kMaker, "3.16", "S/N 2900000") : std::string();
    };
    xmt.SendCommand("\rRST");
    tick2(34);
    EXPECT_FALSE(engine.PortFound);
    EXPECT_FALSE(port.inbuf.empty());
    tick2();
    EXPECT_TRUE(engine.PortFound);
    EXPECT_TRUE(port.inbuf.empty());
    EXPECT_EQ(engine.FirmwareVersion, 3.16);
    EXPECT_EQ(engine.form.lblKeldervox.caption, "Keldervox:  S/N 2900000  Ver. 3.16");
}

TEST_F(TransmitterTest, SendsOneCharacterPerTickThenCR) {
    xmt.SendCommand("BLT 5");
    ASSERT_TRUE(port.outputs.empty());
    tick2(6);
    EXPECT_EQ(port.outputs, (std::vector<std::string>{"B", "L", "T", " ", "5", "\r"}));
    EXPECT_TRUE(engine.form.Label2.visible);
}

TEST_F(TransmitterTest, SendCommandPreparesThePortForTheEcho) {
    port.mode = SerialPort::InputMode::Binary;
    port.nullDiscard = false;
    port.rThreshold = 1;
    port.sThreshold = 1;
    port.inbuf = "stale";
    engine.BinaryMode = true;
    xmt.RetryErrCtr = 3;
    xmt.CommErrCtr = 4;
    xmt.ValidCommand = true;
    xmt.StringVerified = true;

    xmt.SendCommand("BLT 5");

    EXPECT_EQ(port.mode, SerialPort::InputMode::Text);
    EXPECT_TRUE(port.nullDiscard);
    EXPECT_EQ(port.rThreshold, 0);
    EXPECT_EQ(port.sThreshold, 0);
    EXPECT_TRUE(port.rts);
    EXPECT_TRUE(port.handshakingNone);
    EXPECT_TRUE(port.inbuf.empty());
    EXPECT_FALSE(engine.BinaryMode);
    EXPECT_EQ(xmt.xmtString, "BLT 5");
    EXPECT_EQ(xmt.lastCommand, "BLT 5");
    EXPECT_EQ(xmt.ChrIndex, 1);
    EXPECT_EQ(xmt.SSechoLength, 8);
    EXPECT_EQ(xmt.CommErrCtr, 0);
    EXPECT_FALSE(xmt.ValidCommand);
    EXPECT_FALSE(xmt.StringVerified);
    EXPECT_EQ(xmt.RetryErrCtr, 3);  // only an accepted reply clears it
    EXPECT_TRUE(engine.form.Label2.visible);
}

TEST_F(TransmitterTest, DemoModeSendsNothing) {
    engine.DemoMode = true;
    xmt.SendCommand("BLT 5");
    tick2(40);
    EXPECT_TRUE(xmt.xmtString.empty());
    EXPECT_EQ(xmt.ChrIndex, 0);
    EXPECT_TRUE(port.written.empty());
    EXPECT_FALSE(engine.form.Label2.visible);
}

// What the logger puts in the input buffer for "BLT 5" (L = 5), and whether it is accepted.
TEST_F(TransmitterTest, EchoAndAcceptanceMarkDecide) {
    struct Case {
        const char* raw;
        double firmware;
        const char* line;
        bool accepted;
    } cases[] = {
        {"BLT 5\r*", 3.16, "BLT 5", true},    {"BLT 5\r*\r\nOK", 3.16, "BLT 5", true},
        {"BLT 5\r", 3.16, "BLT 5", false},     // echo without '*'
        {"BLT 5*\r", 3.16, "BLT 5", false},    // '*' one place early
        {"BLT 5\r\r*", 3.16, "BLT 5", false},  // '*' one place late
        {"BLT 6\r*", 3.16, "BLT 5", false},    // echo garbled
        {"BL", 3.16, "BLT 5", false},         {"", 3.16, "BLT 5", false},
        {"DLD 0\r", 1.07, "DLD 0", true},  // old firmware: no '*' after a download line
        {"DLD 0\r", 3.16, "DLD 0", false},    {"DLD 1\r", 1.07, "DLD 0", false},
    };
    for (const auto& c : cases) {
        xmt.ResetTransmitter();
        engine.DownloadActive = false;  // an accepted download line starts one
        engine.xmt.ReleaseLine(LineUser::Download);
        xmt.CommErrCtr = 0;
        xmt.RetryErrCtr = 2;
        clock.pauseCount = 0;
        engine.FirmwareVersion = c.firmware;
        std::string raw = c.raw;
        logger.echo = false;
        logger.afterLine = [raw](const std::string& line) { return line.empty() ? "" : raw; };
        const uint32_t acceptedBefore = xmt.acceptedLines;
        xmt.SendCommand(c.line);
        ticksUntilEvaluation();
        // Front ends that script the engine follow chains by the count of accepted lines.
        EXPECT_EQ(xmt.acceptedLines, acceptedBefore + (c.accepted ? 1 : 0)) << c.raw;
        if (c.accepted) {
            EXPECT_EQ(xmt.lastAccepted, c.line) << c.raw;
            EXPECT_TRUE(xmt.xmtString.empty()) << c.raw;  // freed by the dispatcher
            EXPECT_EQ(xmt.RetryErrCtr, 0) << c.raw;
            EXPECT_EQ(xmt.CommErrCtr, 0) << c.raw;
        } else {
            EXPECT_EQ(xmt.xmtString, c.line) << c.raw;  // resending
            EXPECT_EQ(xmt.ChrIndex, 1) << c.raw;
            EXPECT_EQ(xmt.CommErrCtr, 1) << c.raw;
            EXPECT_EQ(xmt.RetryErrCtr, 2) << c.raw;
        }
    }
}

// An identification reply is judged on its content; the echo and the "*" count only while an
// earlier identification is still in force.
TEST_F(TransmitterTest, IdentificationReplyIsAcceptedOnItsContent) {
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
        Engine fresh{port, dialogs, clock};
        fresh.SetupLoaded = true;
        if (c.earlier) fresh.search.srvSNstring(ident);
        std::string raw = c.raw;
        logger.echo = false;
        logger.afterLine = [raw](const std::string& line) { return line == "RST" ? raw : ""; };
        fresh.xmt.SendCommand("\rRST");
        for (int t = 0; t < 40 && fresh.xmt.ChrIndex != 0 && fresh.xmt.CommErrCtr == 0; ++t) {
            fresh.Timer2_Timer();
        }
        EXPECT_EQ(fresh.xmt.CommErrCtr, c.accepted ? 0 : 1) << c.name;
        EXPECT_EQ(fresh.PortFound, c.accepted || c.earlier) << c.name;
        EXPECT_EQ(fresh.FirmwareVersion, c.accepted || c.earlier ? 3.16 : 0.0) << c.name;
    }
}

TEST_F(TransmitterTest, AcceptedReplyReachesTheDispatcher) {
    engine.form.cmbBLTime.back = kWhite;
    xmt.SendCommand("BLT 5");
    ticksUntilEvaluation();
    EXPECT_EQ(engine.form.cmbBLTime.back, kInStep);
    EXPECT_EQ(xmt.ChrIndex, 0);
    EXPECT_EQ(port.rThreshold, 1);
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
    xmt.SendCommand("BLT 5");
    ticksUntilEvaluation();
    ASSERT_EQ(xmt.CommErrCtr, 1);
    ticksUntilEvaluation();
    EXPECT_EQ(xmt.CommErrCtr, 2);
    EXPECT_EQ(xmt.xmtString, "BLT 5");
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
    engine.DebugMode = true;
    xmt.SendCommand("BLT 5");
    xmt.SendCommand("BLT 5");
    xmt.SendCommand("WRM 2");
    EXPECT_EQ(dialogs.texts(),
              (std::vector<std::string>{"A second request to send the same string: BLT 5",
                                        "WRM 2 waiting on BLT 5  (LC:)BLT 5"}));
    for (const auto& box : dialogs.shown) EXPECT_EQ(box.title, "");
}

TEST_F(TransmitterTest, DebugWindowFollowsTheExchange) {
    engine.DebugMode = true;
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

TEST_F(TransmitterTest, ResetTransmitterEmptiesLineAndBuffers) {
    xmt.SendCommand("BLT 5");
    tick2(3);
    xmt.lastCommand = "BLT 5";
    xmt.CommErrCtr = 2;
    port.rThreshold = 1;
    const int outputsCleared = port.clearOutputCount;
    xmt.ResetTransmitter();
    EXPECT_TRUE(xmt.xmtString.empty());
    EXPECT_TRUE(xmt.EchoString.empty());
    EXPECT_TRUE(port.inbuf.empty());
    EXPECT_EQ(port.clearOutputCount, outputsCleared + 1);
    EXPECT_EQ(xmt.ChrIndex, 0);
    EXPECT_FALSE(engine.form.Label2.visible);
    EXPECT_EQ(xmt.lastCommand, "BLT 5");
    EXPECT_EQ(xmt.CommErrCtr, 2);
    EXPECT_EQ(port.rThreshold, 1);
    tick2(30);
    EXPECT_EQ(port.written, "BLT");
}

TEST_F(TransmitterTest, SendCtrlCPausesAfterCtrlCAndAfterCR) {
    std::vector<std::string> writtenAtPause;
    clock.onPause = [&](std::chrono::milliseconds d) {
        EXPECT_EQ(d, std::chrono::milliseconds(100));
        writtenAtPause.push_back(port.written);
    };
    engine.ReadingsOn = true;
    engine.DebugMode = true;
    xmt.SendCommand("CAL 3");
    tick2(2);
    xmt.SendCtrlC();
    EXPECT_EQ(writtenAtPause, (std::vector<std::string>{"CA\x03", "CA\x03\r"}));
    EXPECT_EQ(clock.paused, std::chrono::milliseconds(200));
    EXPECT_FALSE(engine.ReadingsOn);
    EXPECT_EQ(xmt.ChrIndex, 0);
    EXPECT_TRUE(xmt.xmtString.empty());
    EXPECT_EQ(xmt.TimerCount, 20);
    EXPECT_EQ(engine.form.DebugWindow.text, "Ctrl-C sent");
}

TEST_F(TransmitterTest, SendCtrlCLeavesBinaryMode) {
    xmt.EnterBinaryMode();
    xmt.SendCtrlC();
    EXPECT_FALSE(engine.BinaryMode);
    EXPECT_EQ(port.mode, SerialPort::InputMode::Text);
    EXPECT_TRUE(port.nullDiscard);
    EXPECT_EQ(port.rThreshold, 1);
    EXPECT_EQ(port.sThreshold, 0);
}

TEST_F(TransmitterTest, BinaryModeStopsTheTransmitter) {
    xmt.SendCommand("BLT 5");
    tick2(2);
    engine.form.Label2.visible = true;
    xmt.EnterBinaryMode();
    EXPECT_TRUE(engine.BinaryMode);
    EXPECT_TRUE(xmt.xmtString.empty());
    EXPECT_EQ(xmt.ChrIndex, 0);
    EXPECT_EQ(xmt.TimerCount, 0);
    EXPECT_EQ(port.mode, SerialPort::InputMode::Binary);
    EXPECT_FALSE(port.nullDiscard);
    EXPECT_EQ(port.rThreshold, 1);
    EXPECT_EQ(port.sThreshold, 1);
    EXPECT_TRUE(engine.form.Label2.visible);  // the loader keeps its busy label

    xmt.LeaveBinaryMode();
    EXPECT_FALSE(engine.BinaryMode);
    EXPECT_EQ(port.mode, SerialPort::InputMode::Text);
    EXPECT_EQ(port.rThreshold, 1);
    EXPECT_EQ(port.sThreshold, 0);

    // Leaving when not in binary mode changes nothing.
    port.rThreshold = 0;
    xmt.LeaveBinaryMode();
    EXPECT_EQ(port.rThreshold, 0);
}

TEST_F(TransmitterTest, WatchdogReloadWhileErasing) {
    engine.ErasePending = true;
    xmt.SSechoLength = 71;
    xmt.SrvTimerCount();
    EXPECT_EQ(xmt.TimerCount, 40);
    engine.ErasePending = false;
    xmt.SrvTimerCount();
    EXPECT_EQ(xmt.TimerCount, 34);
}

}  // namespace
}  // namespace kv::test
