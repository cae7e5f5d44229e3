/*
 * Checks how a setup-block reply, fed through the fixture's decode, sets the setup tab: the text
 * each control shows, the remembered command lines, and the control colours, with the firmware
 * deciding which warm-up list is used. Each case builds a block with BlockBytes, overrides one
 * byte with set, and decodes the reply, so every table checks the shown value and the remembered
 * line together. The last two tests use a SetupWindow instead and run start-up. They show that a
 * malformed reply leaves SetupLoaded false, and that while FlagLoad stays set the handlers send
 * nothing and leave the checked colours and remembered lines as they were.
 */
#include "SetupTestUtil.h"
#include "setup/SetupBlock.h"

namespace kv::test {
namespace {

using DecodeSetupBlockTest = SetupFixture;

// The example block after an unprogrammed one, with the typing hint showing.
TEST_F(DecodeSetupBlockTest, ExampleBlockOnFirmware316) {
    // An all-'F' block comes first, so the example block below really has to move the voltage from
    // 3 to 5 Volts.
    decode(SetupReply(std::string(32, 'F')));
    ASSERT_EQ(f.cmbVoltage.text(), "3 Volts");
    // Typing shows the hint label, and decoding the next block must hide it again.
    setup.txtTime_Change();
    ASSERT_TRUE(f.lblHitEnter.visible);
    decode(BlockBytes{}.reply());

    EXPECT_TRUE(f.optTitle.value);
    EXPECT_FALSE(f.optDateTime.value);
    EXPECT_EQ(f.cmbVoltage.text(), "5 Volts");
    EXPECT_EQ(f.txtLogInterval.text, "00:10:00");
    EXPECT_EQ(f.cmbWarmUp.text(), "5 Seconds");
    EXPECT_TRUE(f.optHigh.value);
    EXPECT_FALSE(f.optLow.value);
    EXPECT_TRUE(f.optSetInterval.value);
    EXPECT_FALSE(f.optBkLghtMan.value);
    EXPECT_TRUE(f.cmbBLTime.enabled);
    EXPECT_EQ(f.cmbBLTime.text(), "10 Seconds");

    EXPECT_EQ(setup.SavedDisplayCmd, "RST T");
    EXPECT_EQ(setup.SavedVoltageCmd, "SOV C2");
    EXPECT_EQ(setup.SavedIntervalCmd, "TBW 00:10:00");
    EXPECT_EQ(setup.SavedWarmUpCmd, "WRM 050");
    EXPECT_EQ(setup.SavedBacklightCmd, "BLT 010");
    EXPECT_EQ(setup.LastInterval, "00:10:00");

    // Decoding marks each of these value controls as agreeing with the logger.
    for (Colour c :
         {f.cmbWarmUp.back, f.cmbVoltage.back, f.cmbBLTime.back, f.txtLogInterval.back}) {
        EXPECT_EQ(c, kInStep);
    }
    EXPECT_FALSE(f.lblHitEnter.visible);
    EXPECT_FALSE(engine.FlagLoad);
    EXPECT_TRUE(engine.SetupLoaded);
    // The controls changed, yet nothing was offered or written.
    EXPECT_EQ(sentWithin(50), "");
    EXPECT_TRUE(dialogs.shown.empty());
}

// An unprogrammed block gives default choices on the controls, but the remembered lines keep the
// raw codes: "WRM 255" and "SOV FF" are remembered even though the lists show 5 Seconds and 3
// Volts.
TEST_F(DecodeSetupBlockTest, UnprogrammedBlock) {
    decode(SetupReply(std::string(32, 'F')));

    EXPECT_TRUE(f.optTitle.value);
    EXPECT_EQ(setup.SavedDisplayCmd, "RST T");
    EXPECT_EQ(f.cmbWarmUp.text(), "5 Seconds");
    EXPECT_EQ(setup.SavedWarmUpCmd, "WRM 255");
    EXPECT_EQ(f.cmbVoltage.text(), "3 Volts");
    EXPECT_EQ(setup.SavedVoltageCmd, "SOV FF");
    EXPECT_TRUE(f.optHigh.value);
    EXPECT_TRUE(f.optBkLghtMan.value);
    EXPECT_FALSE(f.optSetInterval.value);
    EXPECT_FALSE(f.cmbBLTime.enabled);
    EXPECT_EQ(setup.SavedBacklightCmd, "BLT 000");
    // The interval is copied as text, so FF:FF:FF appears in the box without any format check.
    EXPECT_EQ(f.txtLogInterval.text, "FF:FF:FF");
    EXPECT_EQ(setup.SavedIntervalCmd, "TBW FF:FF:FF");
    EXPECT_EQ(sentWithin(50), "");
}

// Code 00 is only an entry ("None") on the 26-item seconds list used below 3.09. On 3.09 the
// 10-item list has no such entry, and the list shows 5 Seconds, which is also what the next test
// gives for codes that have no entry.
TEST_F(DecodeSetupBlockTest, WarmUpCodeZeroByFirmware) {
    decode(BlockBytes{}.set(13, "00").reply(), "3.08");
    EXPECT_EQ(f.cmbWarmUp.listCount(), 26);
    EXPECT_EQ(f.cmbWarmUp.text(), "None");
    EXPECT_EQ(setup.SavedWarmUpCmd, "WRM 000");

    decode(BlockBytes{}.set(13, "00").reply(), "3.09");
    EXPECT_EQ(f.cmbWarmUp.listCount(), 10);
    EXPECT_EQ(f.cmbWarmUp.text(), "5 Seconds");
}

// On 3.00, code 0x13 (19) shows 1 Second and 0xFE (254) shows 25 Seconds, while 0xFF shows 5
// Seconds. On 3.16, codes 0x14 and 0xF8, which match no entry, show 5 Seconds.
TEST_F(DecodeSetupBlockTest, WarmUpSelectionTable) {
    const struct {
        const char* firmware;
        const char* code;
        const char* shown;
    } cases[] = {
        {"3.16", "0A", "1 Second"},   {"3.16", "32", "5 Seconds"},  {"3.16", "64", "10 Seconds"},
        {"3.16", "F1", "30 Seconds"}, {"3.16", "F2", "45 Seconds"}, {"3.16", "F7", "5 Minutes"},
        {"3.16", "F8", "5 Seconds"},  {"3.16", "14", "5 Seconds"},  {"3.00", "0A", "1 Second"},
        {"3.00", "FA", "25 Seconds"}, {"3.00", "FF", "5 Seconds"},  {"3.00", "FE", "25 Seconds"},
        {"3.00", "13", "1 Second"},
    };
    for (const auto& c : cases) {
        decode(BlockBytes{}.set(13, c.code).reply(), c.firmware);
        EXPECT_EQ(f.cmbWarmUp.text(), c.shown) << c.firmware << " code " << c.code;
    }
}

// Each voltage covers a band of codes, and both ends of every band are checked: for example, 0x15
// is still 12 Volts and 0x16 is already 11 Volts. In every case the remembered line repeats the
// raw code and is not rounded to the band.
TEST_F(DecodeSetupBlockTest, VoltageRanges) {
    const struct {
        const char* code;
        const char* shown;
    } cases[] = {
        {"00", "Min./Off"}, {"01", "12 Volts"}, {"15", "12 Volts"}, {"16", "11 Volts"},
        {"2F", "11 Volts"}, {"30", "10 Volts"}, {"4A", "10 Volts"}, {"4B", "9 Volts"},
        {"65", "9 Volts"},  {"66", "8 Volts"},  {"7F", "8 Volts"},  {"80", "7 Volts"},
        {"9A", "7 Volts"},  {"9B", "6 Volts"},  {"B4", "6 Volts"},  {"B5", "5 Volts"},
        {"CF", "5 Volts"},  {"D0", "4 Volts"},  {"EA", "4 Volts"},  {"EB", "3 Volts"},
        {"FF", "3 Volts"},
    };
    for (const auto& c : cases) {
        decode(BlockBytes{}.set(3, c.code).reply());
        EXPECT_EQ(f.cmbVoltage.text(), c.shown) << c.code;
        EXPECT_EQ(setup.SavedVoltageCmd, std::string("SOV ") + c.code);
    }
}

// In these cases bit 0x80 selects low power, and the seconds in the line are one less than the low
// seven bits: 0x0B = 11 gives BLT 010, and 0xFE keeps 0x7E = 126, giving BLT 125L. Zero in those
// bits (00, 80) means manual, and FF is also read as manual at high power.
TEST_F(DecodeSetupBlockTest, BacklightByte) {
    const struct {
        const char* byte;
        bool low;
        bool autoOff;
        const char* time;  // shown time when auto shut-off
        const char* saved;
    } cases[] = {
        {"00", false, false, "", "BLT 000"},
        {"FF", false, false, "", "BLT 000"},
        {"0B", false, true, "10 Seconds", "BLT 010"},
        {"79", false, true, "120 Seconds", "BLT 120"},
        {"10", false, true, "10 Seconds", "BLT 015"},  // 15 s: half rounds to even, entry 0
        {"1A", false, true, "30 Seconds", "BLT 025"},  // 25 s: half rounds to even, entry 2
        {"80", true, false, "", "BLT 000L"},
        {"8B", true, true, "10 Seconds", "BLT 010L"},
        {"F9", true, true, "120 Seconds", "BLT 120L"},
        // Outside the list: the nearest end of it is shown, the line keeps the raw value.
        {"7E", false, true, "120 Seconds", "BLT 125"},
        {"7F", false, true, "120 Seconds", "BLT 126"},
        {"02", false, true, "10 Seconds", "BLT 001"},
        {"FE", true, true, "120 Seconds", "BLT 125L"},
    };
    for (const auto& c : cases) {
        decode(BlockBytes{}.set(14, c.byte).reply());
        EXPECT_EQ(f.optLow.value, c.low) << c.byte;
        EXPECT_EQ(f.optHigh.value, !c.low) << c.byte;
        EXPECT_EQ(f.optSetInterval.value, c.autoOff) << c.byte;
        EXPECT_EQ(f.optBkLghtMan.value, !c.autoOff) << c.byte;
        EXPECT_EQ(f.cmbBLTime.enabled, c.autoOff) << c.byte;
        // The time list is checked only when it is enabled, because manual mode disables it.
        if (c.autoOff) {
            EXPECT_EQ(f.cmbBLTime.text(), c.time) << c.byte;
        }
        EXPECT_EQ(setup.SavedBacklightCmd, c.saved) << c.byte;
    }
}

TEST_F(DecodeSetupBlockTest, DisplayModeByFirmware) {
    // With byte 2 at F7 the date/time display is chosen, remembered as RST D on the fixture's
    // firmware.
    decode(BlockBytes{}.set(2, "F7").reply());
    EXPECT_TRUE(f.optDateTime.value);
    EXPECT_FALSE(f.optTitle.value);
    EXPECT_EQ(setup.SavedDisplayCmd, "RST D");
}

// Decoding twice on the same firmware keeps 10 items. Switching to 3.00 rebuilds the list as 26
// items, None up to 25 Seconds, whose values are the seconds. Back on 3.16 the rebuilt list
// matches the first one item for item.
TEST_F(DecodeSetupBlockTest, WarmUpListRebuiltOnlyWhenItsFormIsWrong) {
    decode(BlockBytes{}.reply());
    ASSERT_EQ(f.cmbWarmUp.listCount(), 10);
    const auto first = f.cmbWarmUp.items;
    decode(BlockBytes{}.reply());
    EXPECT_EQ(f.cmbWarmUp.listCount(), 10);
    EXPECT_EQ(f.cmbWarmUp.items.back().text, "5 Minutes");

    decode(BlockBytes{}.reply(), "3.00");
    ASSERT_EQ(f.cmbWarmUp.listCount(), 26);
    EXPECT_EQ(f.cmbWarmUp.items[0].text, "None");
    EXPECT_EQ(f.cmbWarmUp.items[1].text, "1 Second");
    EXPECT_EQ(f.cmbWarmUp.items[2].text, "2 Seconds");
    EXPECT_EQ(f.cmbWarmUp.items[25].text, "25 Seconds");
    EXPECT_EQ(f.cmbWarmUp.items[25].value, 25);
    // On the seconds list, the example block's warm-up code still shows 5 Seconds.
    EXPECT_EQ(f.cmbWarmUp.text(), "5 Seconds");

    decode(BlockBytes{}.reply(), "3.16");
    ASSERT_EQ(f.cmbWarmUp.listCount(), 10);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(f.cmbWarmUp.items[i].text, first[i].text);
        EXPECT_EQ(f.cmbWarmUp.items[i].value, first[i].value);
    }
}

// The logger found at start-up answers its setup fetch so.
TEST(SetupBlockRepliesTest, OtherRepliesAreNotDecoded) {
    // Three damaged forms are tried: the reply cut to 49 characters, the reply with one extra
    // character, and the reply with its first twelve characters replaced by another header. None
    // of them may be decoded.
    const std::string good = BlockBytes{}.reply();
    for (const std::string& reply :
         {good.substr(0, 49), good + "x", std::string("\rGED XA00010") + good.substr(12)}) {
        SetupWindow w;
        w.block = reply;
        w.startUp();
        w.untilReplied();  // the identification
        w.untilReplied();  // the setup fetch
        EXPECT_FALSE(w.engine.SetupLoaded);
        EXPECT_EQ(w.f.txtLogInterval.text, "00:10:00");  // still the window's initial text
        EXPECT_EQ(w.setup.SavedVoltageCmd, "");
    }
}

// The setup block is still to come (the logger sends it damaged): the handlers stay silent.
TEST(SetupBlockRepliesTest, HandlersSendNothingWhileLoading) {
    SetupWindow w;
    // With this reply, identified() leaves the window loading with FlagLoad set, as asserted next.
    w.block = "\rGED XA00000\r*\n0000\r";
    w.identified();
    ASSERT_TRUE(w.engine.FlagLoad);
    Form& f = w.f;
    SetupOptions& setup = w.setup;
    // These are set in step first, so any whitening by a handler would show.
    f.txtLogInterval.back = kInStep;
    f.txtTime.back = kInStep;
    f.cmbBLTime.back = kInStep;
    setup.optTitle_Click();
    setup.optDateTime_Click();
    setup.SendBackLight();
    setup.cmbBLTime_Click();
    setup.optLow_Click();
    setup.optHigh_Click();
    setup.optBkLghtMan_Click();
    setup.optSetInterval_Click();
    setup.cmbVoltage_Click();
    setup.cmbWarmUp_Click();
    // While loading, the typing handlers also keep the hint hidden, unlike after a load.
    setup.txtTime_Change();
    setup.txtDate_Change();
    setup.txtLogInterval_Change();
    EXPECT_EQ(w.sentWithin(20), "");
    EXPECT_FALSE(f.lblHitEnter.visible);
    EXPECT_EQ(f.txtLogInterval.back, kInStep);
    EXPECT_EQ(f.txtTime.back, kInStep);
    EXPECT_EQ(f.cmbBLTime.back, kInStep);
    // Nothing was decoded, so the remembered lines stay empty.
    for (const std::string* saved : {&setup.SavedDisplayCmd, &setup.SavedBacklightCmd,
                                     &setup.SavedVoltageCmd, &setup.SavedWarmUpCmd}) {
        EXPECT_EQ(*saved, "");
    }
}

}  // namespace
}  // namespace kv::test
