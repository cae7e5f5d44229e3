/*
 * Checks the auto-gain tab of the group editor using the GroupFixture form, engine and dialog
 * fakes. It covers recognising a known set-up from the range count, gain order and gains, enabling
 * gain boxes by range count, and parsing typed gains. It also covers the lines sent on leaving the
 * tab. Most tests set controls directly and then call the handler a real click would call. Sent
 * lines are seen with inFlight and advanced one at a time with acceptLine, so each expectation
 * sees exactly the line the logger is taking.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "groups/GroupTestUtil.h"
#include "link/MainTick.h"

namespace kv::test {
namespace {

// Helpers reduce the form's controls to plain values, so each case compares one string or one
// vector.
class AutoGainTest : public GroupFixture {
protected:
    // The range list is zero-based, so three ranges means listIndex 2. Both option buttons are
    // written so the pair never reads as both or neither chosen. SetSensorDisplay runs last so the
    // labels are worked out from all three inputs together.
    void settings(int ranges, bool reversed, std::array<int16_t, 4> gains) {
        f.cmbTGains.listIndex = ranges - 1;
        f.OptionRvrsGain.value = reversed;
        f.OptionNormGain.value = !reversed;
        groups.GainValue = gains;
        groups.SetSensorDisplay();
    }
    // An invisible label counts as no set-up, whatever caption it still holds.
    std::string setUpLabel() const { return f.LabelAGMode.visible ? f.LabelAGMode.caption : ""; }
    // The order follows gains 1 to 4, which are GainValue indexes 0 to 3.
    std::vector<bool> inUse() const {
        return {f.LabelGain1.enabled, f.LabelGain2.enabled, f.LabelGain3.enabled,
                f.LabelGain4.enabled};
    }
};

// Only exact matches are recognised. A four-range set-up with its order reversed, a single range
// without reversal, or 99 in place of 100 all give an empty label.
TEST_F(AutoGainTest, KnownSetUpsAreRecognised) {
    const struct {
        int ranges;
        bool reversed;
        std::array<int16_t, 4> gains;
        const char* label;
    } cases[] = {
        {3, true, {1, 10, 100, 55}, "Varsko Designs Orbelin-7"},
        {4, false, {1, 5, 20, 100}, "     Seapoint Sensors "},
        {4, true, {1, 5, 20, 100}, ""},
        {1, true, {1, 0, 0, 0}, "Varsko Designs H-Quarn "},
        {1, false, {1, 0, 0, 0}, ""},
        {3, true, {1, 10, 99, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        settings(c.ranges, c.reversed, c.gains);
        EXPECT_EQ(setUpLabel(), c.label);
        // The companion label is shown exactly when some set-up was recognised.
        EXPECT_EQ(f.Label21.visible, std::string(c.label) != "");
    }
}

TEST_F(AutoGainTest, RangesDecideTheGainsInUse) {
    settings(4, false, {1, 5, 20, 100});
    EXPECT_EQ(inUse(), (std::vector<bool>{true, true, true, true}));
    EXPECT_EQ(groups.GainsSummary, "x1, x5, x20, x100");
    EXPECT_EQ(f.TextQC1.text, "x1, x5, x20, x100");
    // Three ranges after four: gain 4 becomes 0.
    f.cmbTGains.listIndex = 2;
    groups.cmbTGains_Click();
    EXPECT_EQ(groups.GainValue[3], 0);
    EXPECT_EQ(f.TextG4.text, "0");
    EXPECT_FALSE(f.TextG4.enabled);
    // Two after three: gain 3 keeps its value, but is not in use.
    f.cmbTGains.listIndex = 1;
    groups.cmbTGains_Click();
    EXPECT_EQ(groups.GainValue[2], 20);
    EXPECT_EQ(inUse(), (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(groups.GainsSummary, "x1, x5");
    // An index of -1 means no range is chosen, so every gain box is out of use.
    f.cmbTGains.listIndex = -1;
    groups.SetSensorDisplay();
    EXPECT_EQ(inUse(), (std::vector<bool>{false, false, false, false}));
}

// Typed gains round half to even, so 12.5 stores 12. An empty box stores 0 without a dialog.
// Anything outside 0 to 255, including a number too large for an int, raises one dialog and
// restores the last good value, 100, in both the array and the box.
TEST_F(AutoGainTest, GainBoxesTakeWholeNumbersFromZeroTo255) {
    settings(4, false, {1, 5, 20, 100});
    engine.QCstepNum = 2;
    f.TextG2.text = "12.5";  // halves to even
    groups.TextG_Change(2);
    EXPECT_EQ(groups.GainValue[1], 12);
    EXPECT_EQ(f.TextG2.text, "12.5");  // the box being typed in keeps the user's text
    // Editing a gain resets QCstepNum to 0.
    EXPECT_EQ(engine.QCstepNum, 0);
    f.TextG3.text = "";
    groups.TextG_Change(3);
    EXPECT_EQ(groups.GainValue[2], 0);
    EXPECT_EQ(f.TextG3.text, "");
    EXPECT_TRUE(dialogs.shown.empty());

    for (const char* bad : {"256", "-1", "99999999999"}) {
        SCOPED_TRACE(bad);
        dialogs.shown.clear();
        f.TextG4.text = bad;
        groups.TextG_Change(4);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.last().title, "Entry Error:");
        EXPECT_EQ(groups.GainValue[3], 100);
        EXPECT_EQ(f.TextG4.text, "100");
    }
}

// The default buttons change only the form; nothing is put in flight.
TEST_F(AutoGainTest, DefaultButtonsSetKnownSetUpsAndSendNothing) {
    groups.btnOrbelinDefault_Click();
    EXPECT_EQ(setUpLabel(), "Varsko Designs Orbelin-7");
    EXPECT_EQ(inUse(), (std::vector<bool>{true, true, true, false}));
    EXPECT_TRUE(f.OptionRvrsGain.value);
    EXPECT_FALSE(f.OptionNormGain.value);
    groups.btnHQuarnDefault_Click();
    EXPECT_EQ(setUpLabel(), "Varsko Designs H-Quarn ");
    EXPECT_EQ(inUse(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(inFlight(), "");
}

// The gains line "SGV 1 01 0A 64 00 R" carries index 1 for group 2, the gains 1, 10 and 100 in
// hex, 00 for the unused fourth, and R for reversed order. The sampling line, the title line and a
// new read then follow, each once the line before it is accepted.
TEST_F(AutoGainTest, LeavingTheTabSendsGainsSamplingTitleThenReadsTheGroupAgain) {
    // Group 2 shown with one gain.
    choose(2);
    answerFetch("Group 2         ", InformationHex("mV   ", "010124", "7F", "10", "01000000"),
                {"0000000000", "0000000000", "0001000000", "0000000000"});
    ASSERT_EQ(inFlight(), "");
    engine.SNstring = "known";
    f.tabControl.tab = MainTick::kAutoGainTab;
    // After this tick the engine records the auto-gain tab as PreviousTab. Only a later tick that
    // sees a different tab sends the gains.
    tick1();
    ASSERT_EQ(engine.PreviousTab, MainTick::kAutoGainTab);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;

    groups.btnOrbelinDefault_Click();
    f.tabControl.tab = MainTick::kCalibrationTab;
    tick1();
    EXPECT_EQ(inFlight(), "SGV 1 01 0A 64 00 R");
    // The gain list is rebuilt from the three ranges in use.
    EXPECT_EQ(f.cmbGain.listCount(), 3);
    EXPECT_EQ(f.cmbGain.items[2].text, "100");
    EXPECT_EQ(groups.GainsSummary, "x1, x10, x100");

    acceptLine();
    EXPECT_EQ(inFlight(), "NOS 17F");
    acceptLine();
    EXPECT_EQ(inFlight(), "STT 1 mV   Group 2         ");
    acceptLine();
    EXPECT_EQ(inFlight(), "GED XA6FB14");
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;  // no "BUSY..." on the way
}

// The byte check also covers values set without the text box: 300 at gain 2 sends nothing and
// raises the entry-error dialog.
TEST_F(AutoGainTest, GainsOutsideAByteAreNeverSent) {
    choose(1);
    answerFetch("Group 1         ", InformationHex("mV   ", "010124", "7F", "20", "01020000"),
                {"0000000000", "0000000000", "0001000000", "0000000000"});
    groups.GainValue[1] = 300;  // as a settings file or the command line might set it
    groups.SendGains();
    EXPECT_EQ(inFlight(), "");
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "Entry Error:");
}

// Gain numbers are 1-based; 0 and anything past 4 return 0 instead of reading outside GainValue.
TEST_F(AutoGainTest, RangeGainIsTheMultiplierOfAGainNumber) {
    groups.GainValue = {1, 10, 100, 0};
    EXPECT_EQ(groups.RangeGain(1), 1);
    EXPECT_EQ(groups.RangeGain(3), 100);
    EXPECT_EQ(groups.RangeGain(0), 0);
    EXPECT_EQ(groups.RangeGain(5), 0);
}

}  // namespace
}  // namespace kv::test
