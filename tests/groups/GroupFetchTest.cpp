#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "groups/GroupFetch.h"
#include "groups/GroupTestUtil.h"

namespace kv::test {
namespace {

TEST(GroupMemoryMap, AddressesOfTheSixSteps) {
    std::vector<std::string> lines;
    for (int step = 1; step <= 6; ++step) lines.push_back(MakeFetchRequest(0, step, 0).command);
    EXPECT_EQ(lines, (std::vector<std::string>{"GED XA6FBD4", "GED XA6FBE4", "GED XA6F158",
                                               "GED XA6F150", "GED XA6F148", "GED XA6F140"}));
    EXPECT_EQ(MakeFetchRequest(1, 1, 0).command, "GED XA6FB14");
    EXPECT_EQ(MakeFetchRequest(15, 6, 3).command, "GED XA6F920");
    const FetchRequest r = MakeFetchRequest(15, 6, 3);
    EXPECT_EQ(r.base, 0xF8C0u);
    EXPECT_EQ(r.stepOffset, 0);
    EXPECT_EQ(r.gainOffset, 96);
    // The information record has no gain offset.
    EXPECT_EQ(MakeFetchRequest(4, 2, 3).command, "GED XA6FCE4");
}

TEST(GroupMemoryMap, HelpersOfTheDecoder) {
    EXPECT_EQ(HexToText("416D617A6F6E"), "Amazon");
    EXPECT_EQ(HexToText("00FF"), std::string("\0\xFF", 2));
    const std::pair<int, int> nibbles[] = {{128, 7}, {64, 6}, {32, 5}, {16, 4}, {8, 3},
                                           {4, 2},   {2, 1},  {1, 0},  {3, 0},  {0, 0}};
    for (auto [n, index] : nibbles) EXPECT_EQ(NibbleToIndex(n), index) << n;
}

TEST(GroupMemoryMap, BlocksThatAreNotSixteenHexBytesAreFailedReads) {
    const std::string good = GroupReply("GED XA6FBD4", std::string(32, 'A'));
    ASSERT_EQ(good.size(), 49u);
    ASSERT_TRUE(ParseGroupBlock(good).has_value());
    EXPECT_EQ(ParseGroupBlock(good)->bytes[15], 0xAA);
    std::string noisy = good;
    noisy[20] = 'G';
    EXPECT_FALSE(ParseGroupBlock(noisy).has_value());
    noisy[20] = '\xFF';
    EXPECT_FALSE(ParseGroupBlock(noisy).has_value());
    EXPECT_FALSE(ParseGroupBlock(good.substr(0, 48)).has_value());
    EXPECT_FALSE(ParseGroupBlock(good + "0").has_value());
    EXPECT_FALSE(ParseGroupBlock("").has_value());
}

TEST(GroupMemoryMap, SamplingAndGainConfiguration) {
    struct Case {
        const char* sampling;
        int readings;
        int bursts;
    };
    // 7F: 16 readings of 8 bursts; 00: 1 and 1; 13: 4 readings (entry 2), 2 bursts (entry 1).
    // Counts the lists do not offer select nothing.
    const Case cases[] = {{"7F", 4, 3}, {"00", 0, 0}, {"13", 2, 1}, {"F0", 0, -1}, {"02", -1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sampling);
        GroupBlock block = *ParseGroupBlock(GroupReply(
            "GED XA6FBE4", InformationHex("mg/l ", "082502", c.sampling, "38", "010A6400")));
        const GroupInformation info = DecodeInformationBlock(block);
        EXPECT_EQ(info.readingsEntry, c.readings);
        EXPECT_EQ(info.burstsEntry, c.bursts);
        EXPECT_EQ(info.units, "mg/l ");
        EXPECT_EQ(info.date, "08/25/02");
        EXPECT_EQ(info.gainCount, 3);
        EXPECT_TRUE(info.reversed);
        EXPECT_EQ(info.gains, (std::array<int, 4>{1, 10, 100, 0}));
    }
}

class GroupFetchTest : public GroupFixture {};

TEST_F(GroupFetchTest, ChoosingAGroupReadsItsSixStepsAndShowsIt) {
    choose(1);
    EXPECT_TRUE(engine.CurveLoad);
    EXPECT_EQ(f.Command1.caption, "LOADING... PLEASE WAIT");
    EXPECT_EQ(f.frmCurveNum.border, kBlack);
    EXPECT_EQ(f.lblSetMeFirst.fore, kDarkRed);
    EXPECT_FALSE(f.lblSetMeFirst.visible);
    EXPECT_FALSE(f.optmV.enabled);  // the unit options wait for the fetch's end

    std::vector<std::string> lines;
    const std::vector<std::string> replies = {
        TextHex("Amazon River Mud"),
        InformationHex("mg/l ", "082502", "7F", "38", "010A6400"),
        "0000000000" + std::string(22, '0'),
        "003BE76C8B" + std::string(22, '0'),  // 0.234 order 2
        "00001F7CEE" + std::string(22, '0'),  // 0.123 order 1
        "000003126F" + std::string(22, '0'),  // 0.012 order 0
    };
    for (const auto& hex : replies) {
        lines.push_back(inFlight());
        answerRead(hex);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"GED XA6FBD4", "GED XA6FBE4", "GED XA6F158",
                                               "GED XA6F150", "GED XA6F148", "GED XA6F140"}));
    EXPECT_EQ(inFlight(), "");
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_EQ(engine.FetchNum, 0);

    EXPECT_EQ(f.txtTitle.text, "Amazon River Mud");
    EXPECT_EQ(f.TextChName.text, "Amazon River Mud");
    EXPECT_EQ(f.txtEngUnits.text, "mg/l ");
    EXPECT_EQ(f.Label5.caption, "mg/l  =");
    EXPECT_EQ(f.PgmDate.caption, "08/25/02");
    EXPECT_EQ(f.txtOrder3.text, "0.00");
    // Each stored value as its order's precision shows it: 0.234 is kept as 0.23399999994.
    EXPECT_EQ(f.txtOrder2.text, "2.339999999e-1");
    EXPECT_EQ(f.txtOrder1.text, "1.2300003e-1");
    EXPECT_EQ(f.txtOrder0.text, "1.200002e-2");
    EXPECT_EQ(f.cmbReading.text(), "16");
    EXPECT_EQ(f.cmbBursts.text(), "8");
    EXPECT_EQ(groups.SavedSamplingCmd, "NOS 07F");
    EXPECT_EQ(f.txtDLtitle.text, "Amazon River Mud");
    EXPECT_EQ(f.Command1.caption, "Collect Data and Create New Equation");
    EXPECT_EQ(f.Command1.back, kCollectButton);
    for (const Control* c : std::initializer_list<const Control*>{
             &f.txtTitle, &f.txtEngUnits, &f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3,
             &f.cmbGain, &f.cmbReading, &f.cmbBursts, &f.cmbCurveNum}) {
        EXPECT_EQ(c->back, kInStep);
        EXPECT_TRUE(c->enabled);
    }
    EXPECT_TRUE(f.optmV.enabled);
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(GroupFetchTest, GainBytesShapeTheGainList) {
    choose(1);
    f.cmbGain.listIndex = -1;
    answerRead(TextHex("Group 1         "));
    answerRead(InformationHex("mV   ", "010124", "7F", "40", "01056414"));
    ASSERT_EQ(f.cmbGain.listCount(), 4);
    f.cmbGain.listIndex = 3;

    // A group with three gains: entry 3 goes, the selection moves to entry 2.
    choose(2);
    answerRead(TextHex("Group 2         "));
    answerRead(InformationHex("mV   ", "010124", "7F", "38", "010A6400"));
    ASSERT_EQ(f.cmbGain.listCount(), 3);
    EXPECT_EQ(f.cmbGain.items[0].text, "1");
    EXPECT_EQ(f.cmbGain.items[1].text, "10");
    EXPECT_EQ(f.cmbGain.items[2].text, "100");
    EXPECT_EQ(f.cmbGain.listIndex, 2);
    EXPECT_EQ(f.cmbTGains.listIndex, 2);
    EXPECT_TRUE(f.OptionRvrsGain.value);
    EXPECT_EQ(f.LabelAGMode.caption, "Varsko Designs Orbelin-7");
    // The read went on with the selected range's coefficients: gain index 2.
    EXPECT_EQ(inFlight(), "GED XA6F218");

    // A later group with four gains gets its fourth entry again, with item value 4.
    choose(3);
    answerRead(TextHex("Group 3         "));
    answerRead(InformationHex("mV   ", "010124", "7F", "40", "01051464"));
    ASSERT_EQ(f.cmbGain.listCount(), 4);
    EXPECT_EQ(f.cmbGain.items[3].text, "100");
    EXPECT_EQ(f.cmbGain.items[3].value, 4);
    EXPECT_EQ(f.LabelAGMode.caption, "     Seapoint Sensors ");
}

TEST_F(GroupFetchTest, ChoosingAnotherGroupAbandonsTheFirstFetch) {
    choose(1);
    answerRead(TextHex("Group 1         "));
    ASSERT_EQ(inFlight(), "GED XA6FBE4");
    port.written.clear();
    choose(2);
    // The line in flight is cut with a CR, the input emptied after a pause.
    EXPECT_EQ(port.written, "\r");
    EXPECT_EQ(clock.pauseCount, 1);
    EXPECT_EQ(inFlight(), "GED XA6FB14");
    EXPECT_EQ(engine.FetchNum, 1);
    EXPECT_TRUE(f.txtTitle.text.empty());
}

TEST_F(GroupFetchTest, MilliampViewShowsTheProducts) {
    f.optmA.value = true;
    f.optmV.value = false;
    choose(1);
    answerFetch("Group 1         ", InformationHex("mV   ", "010124", "7F", "10", "01000000"),
                {"0000000000", "0000000000", "0000800000" /* 0.5 */, "0001000000"});
    EXPECT_EQ(f.txtOrder1.text, "100");
    EXPECT_EQ(f.O1Label.caption, "* mA");
    EXPECT_EQ(f.O2Label.caption, "* mA^2");
    EXPECT_EQ(f.O3Label.caption, "* mA^3");
    EXPECT_EQ(f.txtOrder0.text, "1.00");  // order 0 is the same in both views
}

TEST_F(GroupFetchTest, OldFirmwareWarnsAndLeavesTheFieldsOpen) {
    engine.FirmwareVersion = 1.07;
    engine.xmt.TimerCount = 5;  // as the last accepted reply left the watchdog
    // The main tick runs while the box is open, its watchdog included: one box per choice.
    dialogs.whileOpen = [this](const FakeDialogs::Shown&) { tick1(100); };
    choose(4);
    dialogs.whileOpen = nullptr;
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "Data is not retrievable.\rHowever, you can still send data to the Keldervox.");
    EXPECT_EQ(dialogs.last().title, "Version Warning:");
    EXPECT_EQ(inFlight(), "");
    EXPECT_FALSE(engine.CurveLoad);
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_TRUE(f.txtTitle.enabled);
    EXPECT_EQ(f.cmbCurveNum.back, kInStep);
}

TEST_F(GroupFetchTest, DamagedBlocksShowNothingAndTheStepStaysPending) {
    choose(1);
    const std::string line = inFlight();
    std::string reply = GroupReply(line, TextHex("Amazon River Mud"));
    reply[20] = 'Z';
    accept(reply);
    EXPECT_TRUE(f.txtTitle.text.empty());
    EXPECT_EQ(f.txtTitle.back, kWhite);
    EXPECT_EQ(engine.FetchNum, 1);
    EXPECT_TRUE(engine.CurveLoad);
    // A reply of the wrong length is not decoded either.
    engine.groups.FetchGroupStep();
    accept(GroupReply(inFlight(), TextHex("Amazon River Mud")).substr(0, 47));
    EXPECT_TRUE(f.txtTitle.text.empty());
    EXPECT_EQ(engine.FetchNum, 1);
}

TEST_F(GroupFetchTest, UnprogrammedTextsAreShownMarked) {
    // Control bytes cannot be shown: marked, with a tooltip that says so. An unprogrammed
    // group's FF bytes are Latin-1 text ("\xFF" each), kept as read.
    choose(1);
    answerRead(std::string(32, '0'));
    EXPECT_EQ(f.txtTitle.text, std::string(16, '?'));
    EXPECT_FALSE(f.txtTitle.tooltip.empty());
    choose(1);
    answerRead(std::string(32, 'F'));
    EXPECT_EQ(f.txtTitle.text, std::string(16, '\xFF'));
    answerRead(InformationHex("mV   ", "010124", "FF", "FF", "FFFFFFFF"));
    // Counts no list offers: no choice, not shown in step.
    EXPECT_EQ(f.cmbBursts.listIndex, -1);
    EXPECT_EQ(f.cmbBursts.back, kWhite);
    EXPECT_EQ(f.cmbTGains.listIndex, -1);
    EXPECT_EQ(groups.SavedSamplingCmd, "NOS 0FF");
}

// A walk (the settings save's, the command line's) reads every one of its eighteen blocks until
// two reads in a row agree: each is read twice over a clean line.
TEST_F(GroupFetchTest, FourGainSetWalkReadsEighteenBlocksTwice) {
    std::vector<std::pair<int, int>> seen;  // step, gain set
    groups.onBlockDecoded = [&](const GroupBlock& b) { seen.push_back({b.step, b.gainSet}); };
    bool done = false;
    groups.onWalkDone = [&] { done = true; };
    groups.StartGainSetWalk(15);
    std::vector<std::string> lines;
    for (int i = 0; i < 36 && !inFlight().empty(); ++i) {
        lines.push_back(inFlight());
        answerRead(i / 2 == 1 ? InformationHex("mV   ", "010124", "7F", "10", "01000000")
                              : std::string(32, '0'));
    }
    EXPECT_TRUE(done);
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[0], "GED XA6FE94");
    EXPECT_EQ(lines[1], "GED XA6FE94");
    EXPECT_EQ(lines[4], "GED XA6F938");   // gain set 4: F8C0 + 96 + 24
    EXPECT_EQ(lines[35], "GED XA6F8C0");  // gain set 1, order 0
    EXPECT_EQ(seen.size(), 18u);
    EXPECT_EQ(seen.front(), std::make_pair(1, 4));
    EXPECT_EQ(seen.back(), std::make_pair(6, 1));
    EXPECT_EQ(engine.GainSet, 1);
    EXPECT_EQ(groups.blocksReread, 0);
}

// Two reads of a block that differ are followed by more, until any two of them agree; five reads
// without that end the walk with a message naming the group, and nothing is decoded.
TEST_F(GroupFetchTest, AWalkKeepsABlockOnceAnyTwoOfItsReadsAgree) {
    const std::string title = TextHex("Amazon River Mud");
    // The title with one hex digit at `at` turned into another.
    const auto damaged = [&](size_t at) {
        std::string hex = title;
        hex[at] = hex[at] == '1' ? '3' : '1';
        return hex;
    };
    const std::string flipped = damaged(3);
    struct Case {
        const char* name;
        std::vector<std::string> reads;  // of the title block
        bool kept;
    };
    const Case cases[] = {
        {"agree at once", {title, title}, true},
        {"first damaged", {flipped, title, title}, true},
        {"second damaged", {title, flipped, title}, true},
        {"a good read between damaged ones", {title, flipped, damaged(5), damaged(7), title}, true},
        {"damaged twice the same way", {flipped, flipped}, true},  // cannot be told apart
        {"never two alike", {title, flipped, damaged(5), damaged(7), damaged(9)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine fresh{port, dialogs, clock};
        dialogs.shown.clear();
        fresh.groups.InitialiseLists();
        fresh.CtsPresent = true;
        fresh.PortFound = true;
        fresh.SNstring = "known";
        fresh.FirmwareVersion = 3.16;
        fresh.SetupLoaded = true;
        int titles = 0;
        bool failed = false;
        fresh.groups.onBlockDecoded = [&](const GroupBlock& b) { titles += b.step == 1; };
        fresh.groups.onWalkFailed = [&] { failed = true; };
        fresh.groups.StartGainSetWalk(4);
        for (const std::string& hex : c.reads) {
            ASSERT_EQ(fresh.xmt.xmtString, "GED XA6FCD4");
            fresh.xmt.EchoString = GroupReply(fresh.xmt.xmtString, hex);
            fresh.dispatcher.Dispatch();
        }
        EXPECT_EQ(titles, c.kept ? 1 : 0);
        EXPECT_EQ(failed, !c.kept);
        if (c.kept) {
            EXPECT_EQ(fresh.FetchNum, 2);
            continue;
        }
        EXPECT_EQ(fresh.SaveGroup, 0);
        EXPECT_EQ(fresh.FetchNum, 0);
        ASSERT_FALSE(dialogs.shown.empty());
        EXPECT_EQ(dialogs.last().text,
                  "Group 5 did not read the same twice in 5 reads.\rThe connection to the "
                  "Keldervox is damaging data; nothing was kept.");
        EXPECT_EQ(dialogs.last().title, "Communications Error:");
    }
}

// The command line's read walks a group as a save does, but is no save: when its line goes away
// the walk ends without a word about settings that nobody was saving.
TEST_F(GroupFetchTest, ALostLineEndsAWalkAndOnlyASaveTalksOfSettings) {
    struct Case {
        const char* name;
        bool cableOut;  // CTS drops; otherwise the logger falls silent
    };
    for (const Case c : {Case{"silent logger", false}, Case{"cable out", true}}) {
        SCOPED_TRACE(c.name);
        dialogs.shown.clear();
        port.ctsLine = true;
        tick1();  // the main tick sees the logger attached
        bool failed = false;
        engine.groups.onWalkFailed = [&] { failed = true; };
        engine.groups.StartGainSetWalk(0);
        ASSERT_EQ(inFlight(), "GED XA6FBD4");
        if (c.cableOut) {
            port.ctsLine = false;
            tick1();
        } else {
            for (int t = 0; t < 5000 && !inFlight().empty(); ++t) tick2();
        }
        EXPECT_TRUE(failed);
        EXPECT_EQ(engine.SaveGroup, 0);
        EXPECT_EQ(engine.FetchNum, 0);
        EXPECT_FALSE(engine.CurveLoad);
        for (const auto& box : dialogs.shown) {
            EXPECT_EQ(box.text.find("settings"), std::string::npos) << box.text;
        }
        engine.groups.onWalkFailed = nullptr;
    }
}

}  // namespace
}  // namespace kv::test
