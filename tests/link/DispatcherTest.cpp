#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/EngineFixture.h"

namespace kv::test {
namespace {

// A setup block reply as the transmitter delivers it: CR, echo, CR echo, "*", one character,
// 32 hex digits, three trailing characters. Bytes: display flags 08, voltage C2, interval
// 00:10:00, warm-up 32, backlight 0B.
std::string SetupReply(const std::string& address = "GED XA00000") {
    return "\r" + address + "\r*\n" +
           "0000"
           "08"
           "C2"
           "00000000"
           "00"
           "10"
           "00"
           "0000"
           "32"
           "0B"
           "00" +
           "\r\n>";
}

// An accepted identification reply of firmware 3.16.
const std::string kIdentReply =
    "\rRST\r*Varsko Designs, Inc.; Firmware Ver. 3.16 05/20/09 ; S/N 2900000\r\n";

class DispatcherTest : public EngineFixture {
protected:
    void SetUp() override {
        engine.setup.InitialiseLists();
        engine.groups.InitialiseLists();
    }
    // Identified on firmware 3.16 with the setup block already read.
    void identified(bool setupLoaded = true) {
        engine.PortFound = true;
        engine.SNstring = "Varsko Designs, Inc.; Firmware Ver. 3.16";
        engine.FirmwareVersion = 3.16;
        engine.SetupLoaded = setupLoaded;
        engine.FlagLoad = false;
    }
    // The transmitter has just accepted `reply` for `line`.
    void accept(const std::string& line, const std::string& reply) {
        engine.xmt.xmtString = line;
        engine.xmt.lastCommand = line;
        engine.xmt.ChrIndex = static_cast<int16_t>(line.size() + 5);
        engine.xmt.EchoString = reply;
        engine.dispatcher.Dispatch();
    }
};

struct ColourCase {
    std::string reply;
    std::vector<std::function<Control&(Form&)>> coloured;
};

TEST_F(DispatcherTest, ColoursTheFieldsTheLoggerHasConfirmed) {
    using F = Form;
    const std::vector<std::function<Control&(Form&)>> all = {
        [](F& f) -> Control& { return f.txtEngUnits; },
        [](F& f) -> Control& { return f.ComboQCunits; },
        [](F& f) -> Control& { return f.txtTitle; },
        [](F& f) -> Control& { return f.TextChName; },
        [](F& f) -> Control& { return f.cmbWarmUp; },
        [](F& f) -> Control& { return f.cmbVoltage; },
        [](F& f) -> Control& { return f.txtLogInterval; },
        [](F& f) -> Control& { return f.cmbBLTime; },
        [](F& f) -> Control& { return f.txtOrder0; },
        [](F& f) -> Control& { return f.txtOrder1; },
        [](F& f) -> Control& { return f.txtOrder2; },
        [](F& f) -> Control& { return f.txtOrder3; },
        [](F& f) -> Control& { return f.cmbGain; },
        [](F& f) -> Control& { return f.cmbBursts; },
        [](F& f) -> Control& { return f.cmbReading; },
    };
    const std::vector<ColourCase> cases = {
        {"STT 0 mg/l Amazon River Mud\r*", {all[0], all[1], all[2], all[3]}},
        {"WRM 050\r*", {all[4]}},
        {"SOV C2\r*", {all[5]}},
        {"TBW 00:10:00\r*", {all[6]}},
        {"BLT 010\r*", {all[7]}},
        {"SCV 00FFFFFFFFFF\r*", {all[8]}},
        {"SCV 01FFFFFFFFFF\r*", {all[9]}},
        {"SCV 02FFFFFFFFFF\r*", {all[10]}},
        {"SCV 03FFFFFFFFFF\r*", {all[11]}},
        {"SCV 04FFFFFFFFFF\r*", {}},  // gain range 2: not the one shown
        {"SCV 13FFFFFFFFFF\r*", {}},  // group 2: not the one shown
        {"NOS 0FF\r*", {all[12], all[13], all[14]}},
        {"CSD\r*", {}},
        {"STTX\r*", {}},
    };
    // Group 1 is shown, gain range 1.
    engine.groups.InitialiseLists();
    engine.form.cmbCurveNum.listIndex = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Form& f = engine.form;
        for (auto& get : all) get(f).back = kWhite;
        accept(c.reply.substr(0, c.reply.find('\r')), c.reply);
        for (auto& get : all) {
            const bool expected = std::any_of(c.coloured.begin(), c.coloured.end(),
                                              [&](auto& g) { return &g(f) == &get(f); });
            EXPECT_EQ(get(f).back, expected ? kInStep : kWhite);
        }
    }
}

TEST_F(DispatcherTest, CoefficientRepliesOfQuickCalibrationResultsColourNothing) {
    engine.QCsendNum = 2;
    engine.form.txtOrder1.back = kWhite;
    accept("SCV 01FFFFFFFFFF", "SCV 01FFFFFFFFFF\r*");
    EXPECT_EQ(engine.form.txtOrder1.back, kWhite);
}

TEST_F(DispatcherTest, SetupBlockOfFiftyCharactersIsDecoded) {
    identified(false);
    engine.FlagLoad = true;
    engine.form.lblHitEnter.visible = true;
    const std::string reply = SetupReply();
    ASSERT_EQ(reply.size(), 50u);
    accept("\rGED XA00000", reply);
    EXPECT_TRUE(engine.SetupLoaded);
    EXPECT_FALSE(engine.FlagLoad);
    EXPECT_FALSE(engine.form.lblHitEnter.visible);
    EXPECT_EQ(engine.setup.SavedIntervalCmd, "TBW 00:10:00");
    EXPECT_EQ(engine.setup.SavedDisplayCmd, "RST T");
    // Filling the setup fields sends nothing back, and nothing follows the block.
    EXPECT_TRUE(engine.xmt.xmtString.empty());
    EXPECT_TRUE(port.written.empty());
    EXPECT_TRUE(dialogs.shown.empty());
}

// Only an exact setup block is decoded. A reply to the setup fetch that is not one is left to
// the watchdog, which asks again a few times; any other reply lets the fetch follow at once.
TEST_F(DispatcherTest, OnlyAnExactSetupBlockIsDecoded) {
    const std::string good = SetupReply();
    std::string damaged = good;
    damaged[20] = 'G';
    const struct {
        std::string reply;
        std::string queued;
    } cases[] = {
        {good.substr(0, 49), ""},                      // one short
        {good + "x", ""},                              // one long
        {damaged, ""},                                 // a data character that is not hex
        {SetupReply("GED XA00010"), "\rGED XA00000"},  // another address
        {good.substr(1) + "x", "\rGED XA00000"},       // echo at the first character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        identified(false);
        engine.FlagLoad = true;
        engine.xmt.RetryErrCtr = 2;
        engine.setup.SavedIntervalCmd.clear();
        accept("\rGED XA00000", c.reply);
        EXPECT_FALSE(engine.SetupLoaded);
        EXPECT_TRUE(engine.FlagLoad);
        EXPECT_TRUE(engine.setup.SavedIntervalCmd.empty());
        EXPECT_EQ(engine.xmt.xmtString, c.queued);
        engine.xmt.ResetTransmitter();
    }
}

TEST_F(DispatcherTest, FreesTheTransmitterAndTurnsReceiveEventsOn) {
    identified();
    port.inbuf = "late";
    port.rThreshold = 0;
    engine.xmt.TimerCount = 0;
    accept("BLT 010", "BLT 010\r*");
    EXPECT_TRUE(engine.xmt.xmtString.empty());
    EXPECT_EQ(engine.xmt.ChrIndex, 0);
    EXPECT_TRUE(port.inbuf.empty());
    EXPECT_EQ(port.rThreshold, 1);
    EXPECT_GT(engine.xmt.TimerCount, 0);  // watchdog re-armed
}

TEST_F(DispatcherTest, AfterTheIdentificationOnlyTheSetupFetchFollows) {
    identified(false);
    engine.FlagLoad = true;
    accept("\rRST", kIdentReply);
    EXPECT_EQ(engine.xmt.xmtString, "\rGED XA00000");
    EXPECT_TRUE(engine.FlagLoad);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DispatcherTest, OldFirmwareIsNotAskedForASetupBlock) {
    identified(false);
    engine.FirmwareVersion = 1.07;
    accept("\rRST", kIdentReply);
    EXPECT_TRUE(engine.xmt.xmtString.empty());
}

TEST_F(DispatcherTest, DisplayModeRepliesTriggerTheSetupFetchWhileNoBlockIsLoaded) {
    for (const std::string line : {"\rRST T", "\rRST D"}) {
        SCOPED_TRACE(line);
        identified(false);
        accept(line, line + "\r*\r\n");
        EXPECT_EQ(engine.xmt.xmtString, "\rGED XA00000");

        identified(true);
        accept(line, line + "\r*\r\n");
        EXPECT_TRUE(engine.xmt.xmtString.empty());
    }
}

TEST_F(DispatcherTest, TimeReplyQueuesThePendingDateAndNothingElse) {
    identified(false);  // the setup fetch would otherwise follow
    engine.setup.PendingDateCmd = "SDT 02/03/24";
    accept("STM 09:05:07", "STM 09:05:07\r*");
    EXPECT_EQ(engine.xmt.xmtString, "SDT 02/03/24");
}

// Rows that end the dispatch: with no setup block loaded yet, the last row would otherwise
// queue the setup fetch.
TEST_F(DispatcherTest, ChainRowsThatStopKeepTheSetupFetchBack) {
    const std::string groupBlock = "GED XA6FBD4\r*\n" + std::string(32, '4') + "\r\n>";
    ASSERT_EQ(groupBlock.size(), 49u);
    struct Case {
        std::string reply;
        std::function<void(Engine&)> state;
        bool setupFetchFollows;
        std::string followUp = {};  // the chain's own next line, where the row sends one
    };
    const std::vector<Case> cases = {
        {"SGV 0 1 2 3 4\r*", {}, false},
        // The quick calibration's next result line (offset of gain 1, all zero here).
        {"SCV 00FFFFFFFFFF\r*", [](Engine& e) { e.QCsendNum = 1; }, false, "SCV 00 0000000000"},
        {"TBW 00:10:00\r*", [](Engine& e) { e.LoadingFile = true; }, false},
        {groupBlock, {}, false},
        {groupBlock.substr(0, 48), {}, true},  // not a group block: the fetch is left pending
        {"DLD 0\r*", {}, false},
        {"SCV 00FFFFFFFFFF\r*", {}, true},
        {"NOS 0FF\r*", {}, true},
        {"NOS 0FF\r*", [](Engine& e) { e.ReselectGroupOnNOS = true; }, true},
        {"CSD\r*", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        identified(false);
        engine.QCsendNum = 0;
        engine.LoadingFile = false;
        engine.ReselectGroupOnNOS = false;
        engine.DownloadActive = false;  // the download line's case starts one
        engine.xmt.ReleaseLine(LineUser::Download);
        if (c.state) c.state(engine);
        accept(c.reply.substr(0, c.reply.find('\r')), c.reply);
        EXPECT_EQ(engine.xmt.xmtString, c.setupFetchFollows ? "\rGED XA00000" : c.followUp);
        EXPECT_FALSE(engine.ReselectGroupOnNOS);
    }
}

}  // namespace
}  // namespace kv::test
