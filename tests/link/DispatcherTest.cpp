#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "settingsfile/SettingsRig.h"
#include "support/EngineFixture.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

// A setup block reply as the transmitter reads it: CR, echo, CR echo, "*", one character, 32
// hex digits, three trailing characters. Bytes: display flags 08, voltage C2, interval 00:10:00,
// warm-up 32, backlight 0B (the virtual logger's factory settings).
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

const std::string kSetupFetchSent = "\rGED XA00000\r";
// Accepted, but too short to be a block.
const std::string kDamagedSetupBlock = "\rGED XA00000\r*\n0000\r";

// A window on a fake port whose logger answers as the virtual logger does, except for the
// lines a test scripts whole (echo included) in `answer`.
class DispatchWindow : public FakePortWindow {
public:
    DispatchWindow() {
        logger.echo = false;
        script.raw = [this](const std::string& line) -> std::optional<std::string> {
            if (line == "GED XA00000" && damagedSetupBlocks) return kDamagedSetupBlock;
            if (const auto it = answer.find(line); it != answer.end()) return it->second;
            return std::nullopt;
        };
        logger.afterLine = [this](const std::string& line) { return script(line); };
    }
    void loggerIdentified(const std::string& firmware = "3.16") { startedWithLogger(firmware); }
    // Identified, but without a setup block: switched off and on, it sends a damaged one.
    void identifiedWithoutSetupBlock() {
        loggerIdentified();
        damagedSetupBlocks = true;
        switchedOffAndOn();
        settle();
        port.written.clear();
    }
    // The line goes out and the transmitter reads `reply` for it.
    void replied(const std::string& line, const std::string& reply) {
        answer[line.substr(line.find_first_not_of('\r'))] = reply;
        engine.xmt.SendCommand(line);
        untilReplied();
    }

    ScriptedLogger logger{port};
    RawOrReplies script{replies};
    std::map<std::string, std::string> answer;
    bool damagedSetupBlocks = false;
};

class DispatcherTest : public ::testing::Test, protected DispatchWindow {};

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
    struct ColourCase {
        std::string reply;
        std::vector<std::function<Control&(Form&)>> coloured;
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
    loggerIdentified();
    engine.form.cmbCurveNum.listIndex = 0;
    engine.groups.cmbCurveNum_Click();
    settle();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        Form& f = engine.form;
        for (auto& get : all) get(f).back = kWhite;
        replied(c.reply.substr(0, c.reply.find('\r')), c.reply);
        for (auto& get : all) {
            const bool expected = std::any_of(c.coloured.begin(), c.coloured.end(),
                                              [&](auto& g) { return &g(f) == &get(f); });
            EXPECT_EQ(get(f).back, expected ? kInStep : kWhite);
        }
        engine.xmt.ResetTransmitter();  // a follow-up line is not waited for
    }
}

TEST_F(DispatcherTest, SetupBlockOfFiftyCharactersIsDecoded) {
    const std::string reply = SetupReply();
    ASSERT_EQ(reply.size(), 50u);
    answer["GED XA00000"] = reply;
    loggerIdentified();
    // "UPDATE  Displays" with the typing hint showing: the block comes again.
    engine.setup.txtTime_Change();
    ASSERT_TRUE(engine.form.lblHitEnter.visible);
    engine.search.Command4_Click();
    settle();
    EXPECT_TRUE(engine.SetupLoaded);
    EXPECT_FALSE(engine.FlagLoad);
    EXPECT_FALSE(engine.form.lblHitEnter.visible);
    EXPECT_EQ(engine.setup.SavedIntervalCmd, "TBW 00:10:00");
    EXPECT_EQ(engine.setup.SavedDisplayCmd, "RST T");
    // Filling the setup fields sends nothing back, and nothing follows the block.
    EXPECT_EQ(port.written, kSetupFetchSent);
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
        {SetupReply("GED XA00010"), kSetupFetchSent},  // another address
        {good.substr(1) + "x", kSetupFetchSent},       // echo at the first character
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        DispatchWindow w;
        w.answer["GED XA00000"] = c.reply;
        w.startUp();
        w.untilReplied();  // the identification
        w.untilReplied();  // the setup block
        EXPECT_FALSE(w.engine.SetupLoaded);
        EXPECT_TRUE(w.engine.FlagLoad);
        EXPECT_TRUE(w.engine.setup.SavedIntervalCmd.empty());
        w.port.written.clear();
        EXPECT_EQ(w.sentWithin(14), c.queued);
    }
}

TEST_F(DispatcherTest, FreesTheTransmitterAndTurnsReceiveEventsOn) {
    loggerIdentified();
    port.rThreshold = 0;
    engine.form.cmbBLTime.listIndex = 0;
    engine.setup.cmbBLTime_Click();
    const int clearedBefore = port.clearInputCount;
    untilReplied();
    EXPECT_GT(port.clearInputCount, clearedBefore);  // what came after the reply is dropped
    EXPECT_EQ(port.rThreshold, 1);
    // The line is free: the next choice goes out without a "BUSY" box.
    engine.form.cmbBLTime.listIndex = 1;
    engine.setup.cmbBLTime_Click();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(sentWithin(8), "BLT 020\r");
}

TEST_F(DispatcherTest, AfterTheIdentificationOnlyTheSetupFetchFollows) {
    startUp();
    untilReplied();
    EXPECT_FALSE(engine.form.lblKeldervox.caption.empty());
    port.written.clear();
    EXPECT_EQ(sentWithin(14), kSetupFetchSent);
    EXPECT_TRUE(engine.FlagLoad);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(DispatcherTest, OldFirmwareIsNotAskedForASetupBlock) {
    replies = LoggerReplies([] {
        sim::LoggerConfig c;
        c.firmware = "1.07";
        return c;
    }());
    startUp();
    untilReplied();
    EXPECT_EQ(engine.FirmwareVersion, 1.07);
    port.written.clear();
    EXPECT_EQ(sentWithin(14), "");
}

TEST_F(DispatcherTest, DisplayModeRepliesTriggerTheSetupFetchWhileNoBlockIsLoaded) {
    for (const bool loaded : {false, true}) {
        for (const std::string mode : {"T", "D"}) {
            SCOPED_TRACE(mode + (loaded ? ", block loaded" : ", no block"));
            DispatchWindow w;
            if (loaded) {
                w.loggerIdentified();
            } else {
                w.identifiedWithoutSetupBlock();
            }
            if (mode == "T") {
                w.engine.setup.optTitle_Click();
            } else {
                w.engine.setup.optDateTime_Click();
            }
            w.untilReplied();
            w.port.written.clear();
            EXPECT_EQ(w.sentWithin(14), loaded ? "" : kSetupFetchSent);
        }
    }
}

TEST_F(DispatcherTest, TimeReplyQueuesThePendingDateAndNothingElse) {
    identifiedWithoutSetupBlock();  // the setup fetch would otherwise follow
    engine.setup.optManualTime_Click();
    engine.form.txtTime.text = "09:05:07";
    engine.form.txtDate.text = "02/03/24";
    engine.setup.txtTime_Enter();
    untilReplied();
    EXPECT_EQ(replies.logger.acceptedLines().back(), "STM 09:05:07");
    port.written.clear();
    EXPECT_EQ(sentWithin(13), "SDT 02/03/24\r");
}

// Rows that end the dispatch: with no setup block loaded, the last row would otherwise queue
// the setup fetch.
TEST_F(DispatcherTest, ChainRowsThatStopKeepTheSetupFetchBack) {
    const std::string groupBlock = "GED XA6FBD4\r*\n" + std::string(32, '4') + "\r\n>";
    ASSERT_EQ(groupBlock.size(), 49u);
    struct Case {
        std::string reply;
        bool setupFetchFollows;
    };
    const std::vector<Case> cases = {
        {"SGV 0 1 2 3 4\r*", false},
        {groupBlock, false},
        {groupBlock.substr(0, 48), true},  // not a group block: the fetch is left pending
        {"DLD 0\r*", false},
        {"SCV 00FFFFFFFFFF\r*", true},
        {"NOS 0FF\r*", true},
        {"CSD\r*", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        DispatchWindow w;
        w.identifiedWithoutSetupBlock();
        w.replied(c.reply.substr(0, c.reply.find('\r')), c.reply);
        w.port.written.clear();
        const std::string next = w.sentWithin(14);
        EXPECT_EQ(next == kSetupFetchSent, c.setupFetchFollows) << next;
        EXPECT_TRUE(w.dialogs.shown.empty()) << w.dialogs.last().text;
    }
}

}  // namespace

// ---- The quick calibration's results, on the virtual logger ----

namespace {

// Identified, with a setup block the logger damages from now on: switched off and on, the
// window is left without one, and the setup fetch would follow any ordinary reply.
bool ConnectedWithoutSetupBlock(VirtualLoggerRig& rig) {
    rig.logger.memory().loadFactorySettings();
    if (!rig.connect()) return false;
    rig.logger.addLineFault("GED XA0", sim::LineFault::ShortReply, 1000);
    rig.logger.powerOff(rig.nowMs);
    rig.run(200);
    rig.logger.powerOn(rig.nowMs);
    return rig.settle() && !rig.engine.SetupLoaded && !rig.engine.FlagLoad;
}

// The sixteen result lines go one after another, each sent by the acceptance of the one before:
// no setup fetch comes between them, and none of them turns a box of the group editor in step.
TEST(DispatcherQuickCalibrationTest, CoefficientRepliesOfQuickCalibrationResultsColourNothing) {
    VirtualLoggerRig rig;
    ASSERT_TRUE(ConnectedWithoutSetupBlock(rig));
    Engine& e = rig.engine;
    Form& f = e.form;
    rig.logger.config().readingPeriodMs = 100;
    f.tabControl.tab = 2;
    rig.run(100);
    f.cmbQCch.listIndex = 2;  // group 3
    e.quickCal.cmbQCch_Click();
    ASSERT_TRUE(rig.settle());
    f.cmbWarmUp.listIndex = 0;  // "1 Second"
    // Step 1: the blanks; step 2: the standard in RFUB, which needs no standard reading.
    e.quickCal.CommandQC1_Click();
    for (int t = 0; t < 300 && f.CommandQC1.caption != "OK - PROCEED TO STEP 3"; ++t) {
        rig.run(100);
    }
    ASSERT_TRUE(rig.settle());
    e.quickCal.CommandQC1_Click();
    f.ComboQCunits.listIndex = 5;  // "RFUB"
    e.quickCal.ComboQCunits_Click();
    ASSERT_TRUE(rig.settle());
    for (TextBox* box : {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3}) {
        box->back = kWhite;
    }
    const size_t before = rig.logger.receivedLines().size();
    rig.dialogs.shown.clear();

    e.quickCal.CommandQC1_Click();  // "FINALIZE CALCULATIONS"
    bool coloured = false;
    for (int t = 0; t < 3000 && e.HalfDone(); ++t) {
        rig.run(10);
        for (TextBox* box : {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3}) {
            coloured = coloured || (e.HalfDone() && box->back == kInStep);
        }
    }
    ASSERT_FALSE(e.HalfDone());

    EXPECT_FALSE(coloured);
    EXPECT_EQ(rig.dialogs.texts(), std::vector<std::string>{"This Calibration is Complete.\rThe "
                                                            "Keldervox is programmed."});
    std::vector<std::string> results;
    for (size_t i = before; i < rig.logger.receivedLines().size(); ++i) {
        const std::string& line = rig.logger.receivedLines()[i];
        if (line.starts_with("SCV ") || !results.empty()) results.push_back(line);
        if (results.size() == 16) break;
    }
    ASSERT_EQ(results.size(), 16u);
    for (const auto& line : results) EXPECT_TRUE(line.starts_with("SCV 2")) << line;
}

// Each line of a settings file is sent by the acceptance of the one before; with no setup
// block loaded, no setup fetch comes between them, nor a "BUSY" box.
TEST(DispatcherSettingsLoadTest, FileLinesFollowEachOtherWithoutASetupFetch) {
    SettingsRig r;
    ASSERT_TRUE(r.startUp());
    r.save(r.tmp.name("one.txt"), false, 1, 1, true);
    ASSERT_TRUE(r.untilSaved());
    r.logger.addLineFault("GED XA0", sim::LineFault::ShortReply, 1000);
    r.logger.powerOff(r.rig.nowMs);
    r.rig.run(200);
    r.logger.powerOn(r.rig.nowMs);
    ASSERT_TRUE(r.rig.settle());
    ASSERT_FALSE(r.engine.SetupLoaded);
    r.dialogs.shown.clear();
    const size_t before = r.logger.receivedLines().size();

    r.load(r.tmp.name("one.txt"));
    ASSERT_TRUE(r.untilLoaded());

    std::vector<std::string> sent(r.logger.receivedLines().begin() + static_cast<long>(before),
                                  r.logger.receivedLines().end());
    ASSERT_GT(sent.size(), 10u);
    EXPECT_TRUE(std::any_of(sent.begin(), sent.end(),
                            [](const std::string& l) { return l.starts_with("TBW "); }));
    // The load shows the logger's settings once it is done: the fetch comes after the last line.
    const auto fetch = std::find(sent.begin(), sent.end(), "GED XA00000");
    EXPECT_TRUE(
        std::all_of(fetch, sent.end(), [](const std::string& l) { return l == "GED XA00000"; }));
    for (const auto& box : r.dialogs.shown) EXPECT_NE(box.text.find("BUSY"), 0u) << box.text;
}

// Leaving the AUTO-GAIN tab sends the gains, then the sampling line, whose reply has the group
// read again after its title line: once. A later sampling change does not read it again.
TEST(DispatcherAutoGainTest, TheSamplingReplyAfterNewGainsReadsTheGroupOnce) {
    VirtualLoggerRig rig;
    rig.logger.memory().loadFactorySettings();
    ASSERT_TRUE(rig.connect());
    Form& f = rig.engine.form;
    f.tabControl.tab = 2;
    rig.run(100);
    ASSERT_TRUE(rig.selectGroup(3));
    f.tabControl.tab = 3;
    rig.run(100);
    rig.engine.groups.btnOrbelinDefault_Click();  // gains 1, 10, 100
    const size_t before = rig.logger.receivedLines().size();
    f.tabControl.tab = 2;
    rig.run(100);
    ASSERT_TRUE(rig.settle());
    const auto sentSince = [&rig](size_t from) {
        return std::vector<std::string>(
            rig.logger.receivedLines().begin() + static_cast<long>(from),
            rig.logger.receivedLines().end());
    };
    const auto reads = [](const std::vector<std::string>& lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.starts_with("GED XA6"); });
    };
    const auto afterTab = sentSince(before);
    ASSERT_GE(afterTab.size(), 3u);
    EXPECT_TRUE(afterTab[0].starts_with("SGV ")) << afterTab[0];
    EXPECT_TRUE(afterTab[1].starts_with("NOS ")) << afterTab[1];
    EXPECT_TRUE(afterTab[2].starts_with("STT ")) << afterTab[2];
    EXPECT_EQ(reads(afterTab), 6);

    const size_t later = rig.logger.receivedLines().size();
    f.cmbReading.listIndex = 1;
    rig.engine.groups.cmbReading_Click();
    ASSERT_TRUE(rig.settle());
    const auto afterSampling = sentSince(later);
    ASSERT_FALSE(afterSampling.empty());
    EXPECT_TRUE(afterSampling[0].starts_with("NOS ")) << afterSampling[0];
    EXPECT_EQ(reads(afterSampling), 0);
}

}  // namespace
}  // namespace kv::test
