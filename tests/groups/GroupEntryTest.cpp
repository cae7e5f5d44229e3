#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "groups/CoefficientCodec.h"
#include "groups/GroupCommands.h"
#include "groups/GroupTestUtil.h"
#include "groups/NumberText.h"

namespace kv::test {
namespace {

TEST(GroupCommands, TitleLines) {
    EXPECT_EQ(TitleLine(0, "mg/l", "Amazon River Mud"), "STT 0 mg/l Amazon River Mud");
    const std::string lake = TitleLine(9, "", "Lake");
    EXPECT_EQ(lake, "STT 9      Lake            ");
    EXPECT_EQ(lake.size(), 27u);
    EXPECT_EQ(TitleLine(15, "mg/L/s", "A title that is too long"), "STT F mg/L A title that is ");
    EXPECT_EQ(UnitsField("ppb"), "ppb  ");
    EXPECT_EQ(SamplingLine(0), "NOS 07F");
    EXPECT_EQ(SamplingLine(10), "NOS A7F");
    EXPECT_EQ(CoefficientLine(2, 1, 1, "0001800000"), "SCV 25 0001800000");
    EXPECT_EQ(CoefficientLine(0, 0, 0, "0000000000"), "SCV 00 0000000000");
    EXPECT_EQ(CoefficientLine(15, 3, 3, "4000000000"), "SCV FF 4000000000");
}

TEST(GroupCommands, TitleLinesReadBack) {
    for (const std::string& line : {TitleLine(0, "mg/l", "Amazon River Mud"),
                                    TitleLine(9, "", "Lake"), TitleLine(15, "ppb", "")}) {
        const auto parsed = ParseTitleLine(line);
        ASSERT_TRUE(parsed) << line;
        EXPECT_EQ(TitleLine(parsed->group, line.substr(6, 5), parsed->title), line);
    }
    EXPECT_EQ(ParseTitleLine("STT A mg/l Lake")->group, 10);
    EXPECT_FALSE(ParseTitleLine("SCV 00 0000000000"));
    EXPECT_FALSE(ParseTitleLine("STT "));
    EXPECT_FALSE(ParseTitleLine("STT x mg/l Lake"));
}

TEST(GroupCommands, GainsLines) {
    const std::array<bool, 4> three = {true, true, true, false};
    const std::array<bool, 4> all = {true, true, true, true};
    EXPECT_EQ(GainsLine(0, {1, 10, 100, 0}, three, true), "SGV 0 01 0A 64 00 R");
    EXPECT_EQ(GainsLine(1, {1, 10, 100, 7}, three, false), "SGV 1 01 0A 64 00");
    EXPECT_EQ(GainsLine(3, {5, 255, 0, 1}, all, false), "SGV 3 05 FF 00 01");
    EXPECT_FALSE(GainsLine(0, {1, 256, 0, 0}, all, false).has_value());
    EXPECT_FALSE(GainsLine(0, {-1, 1, 0, 0}, all, false).has_value());
    // A range not in use is sent as 00 whatever its value.
    EXPECT_EQ(GainsLine(0, {1, 2, 999, -5}, {true, true, false, false}, false),
              "SGV 0 01 02 00 00");
}

// The logger's Latin-1 bytes stay as they are; only control bytes become "?".
TEST(GroupCommands, LoggerTextKeepsLatin1AndMarksControlBytes) {
    EXPECT_EQ(LoggerText("Lake"), "Lake");
    EXPECT_EQ(LoggerText("\xB5g/l"), "\xB5g/l");            // micro sign
    EXPECT_EQ(LoggerText("Caf\xE9 \xFF"), "Caf\xE9 \xFF");  // e acute, y diaeresis
    EXPECT_EQ(LoggerText(std::string("a\0b\x7F\x85\r\x03", 7)), "a?b????");
}

class GroupEntryTest : public GroupFixture {
protected:
    // Group n shown with its fields unlocked, as after a complete fetch.
    void shown(int n) {
        choose(n);
        answerFetch("Amazon River Mud", InformationHex("mg/l ", "082502", "7F", "10", "01000000"),
                    {"0000000000", "0000000000", "0001000000", "0000000000"});
        ASSERT_EQ(inFlight(), "");
        ASSERT_FALSE(engine.CurveLoad);
        f.dateLabel.caption = "02/03/24";
    }
};

TEST_F(GroupEntryTest, TitleEnterSendsTheLineAndTheLoggerConfirmsIt) {
    shown(10);
    f.txtTitle.text = "Lake";
    groups.txtTitle_Change();
    EXPECT_TRUE(f.lblHitEnter3.visible);
    EXPECT_EQ(f.txtTitle.back, kWhite);
    f.txtEngUnits.text = "";
    groups.txtTitle_Enter();
    EXPECT_EQ(inFlight(), "STT 9      Lake            ");
    EXPECT_FALSE(f.lblHitEnter3.visible);
    EXPECT_EQ(f.TextChName.text, "Lake");
    EXPECT_EQ(f.txtDLtitle.text, "");  // the records tab shows group 1
    EXPECT_EQ(f.PgmDate.caption, "02/03/24");
    EXPECT_EQ(f.txtTitle.back, kWhite);  // not before the logger has it
    acceptLine();
    EXPECT_EQ(f.txtTitle.back, kInStep);
    EXPECT_EQ(f.TextChName.back, kInStep);
    EXPECT_EQ(f.txtEngUnits.back, kInStep);
}

TEST_F(GroupEntryTest, ALongTitleIsCutOnceAndSentAtTheSecondEnter) {
    shown(1);
    f.txtTitle.text = "Seventeen chars!!";
    groups.txtTitle_Enter();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "'Title' may only have 16 characters. Truncating to 16.\rAfterwards, hit Enter again "
              "to accept.");
    EXPECT_EQ(dialogs.last().title, "Entry Error:");
    EXPECT_EQ(f.txtTitle.text, "Seventeen chars!");
    EXPECT_EQ(inFlight(), "");
    groups.txtTitle_Enter();
    EXPECT_EQ(inFlight(), "STT 0 mg/l Seventeen chars!");
}

TEST_F(GroupEntryTest, UnitsAreTrimmedCutAndPadded) {
    const struct {
        const char* typed;
        const char* box;
        const char* line;
    } cases[] = {{"  ppb", "ppb  ", "STT 0 ppb  Amazon River Mud"},
                 {"mg/L/s", "mg/L ", "STT 0 mg/L Amazon River Mud"},
                 {"\xB5S", "\xB5S   ", "STT 0 \xB5S   Amazon River Mud"},  // Latin-1
                 {"\x01S", "?S   ", "STT 0 ?S   Amazon River Mud"}};
    shown(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        f.txtEngUnits.text = c.typed;
        groups.txtEngUnits_Enter();
        EXPECT_EQ(inFlight(), c.line);
        EXPECT_EQ(f.txtEngUnits.text, c.box);
        EXPECT_EQ(f.Label5.caption, std::string(c.box) + " =");
        EXPECT_TRUE(dialogs.shown.empty());
        acceptLine();
    }
}

TEST_F(GroupEntryTest, SamplingListsAlwaysSendSevenF) {
    shown(1);
    f.cmbReading.listIndex = 2;
    f.cmbBursts.listIndex = 1;
    groups.cmbReading_Click();
    EXPECT_EQ(inFlight(), "NOS 07F");
    EXPECT_EQ(f.cmbReading.back, kWhite);
    // The accepted sampling line colours the lists and is followed by the title line.
    acceptLine();
    EXPECT_EQ(f.cmbReading.back, kInStep);
    EXPECT_EQ(inFlight(), "STT 0 mg/l Amazon River Mud");
    // Nothing while a group is loading.
    acceptLine();
    choose(2);
    port.written.clear();
    engine.xmt.ResetTransmitter();
    groups.cmbBursts_Click();
    EXPECT_EQ(inFlight(), "");
}

// A title and units with bytes beyond ASCII (Latin-1, as the logger keeps them) are shown and
// sent back byte for byte: an equation's title line does not turn them into "?".
TEST_F(GroupEntryTest, TitleBytesBeyondAsciiGoBackToTheLoggerAsRead) {
    choose(2);
    answerFetch("Caf\xE9 \xB5 River    ",
                InformationHex("\xB5g/l ", "082502", "7F", "10", "01000000"),
                {"0000000000", "0000000000", "0001000000", "0000000000"});
    EXPECT_EQ(f.txtTitle.text, "Caf\xE9 \xB5 River    ");
    EXPECT_EQ(f.txtEngUnits.text, "\xB5g/l ");
    EXPECT_EQ(f.txtTitle.tooltip, "Any description you'd like - Up to 16 Characters ");
    f.txtOrder1.text = "0.5";
    groups.txtOrder_Enter(1);
    acceptLine();
    EXPECT_EQ(inFlight(), "STT 1 \xB5g/l Caf\xE9 \xB5 River    ");
}

// The records tab's title is the title of the group chosen there, whatever group the group
// editor reads or retitles meanwhile.
TEST_F(GroupEntryTest, TheRecordsTabKeepsTheTitleOfItsOwnGroup) {
    f.cmbCURVE.listIndex = 2;
    f.txtDLtitle.text = "Lake";
    shown(5);
    EXPECT_EQ(f.txtTitle.text, "Amazon River Mud");
    EXPECT_EQ(f.txtDLtitle.text, "Lake");
    f.txtTitle.text = "Bay";
    groups.txtTitle_Enter();
    EXPECT_EQ(inFlight(), "STT 4 mg/l Bay             ");
    acceptLine();
    EXPECT_EQ(f.txtDLtitle.text, "Lake");

    // Its own group read or retitled in the editor: the tab follows.
    f.cmbCURVE.listIndex = 4;
    dropLine();
    shown(5);
    EXPECT_EQ(f.txtDLtitle.text, "Amazon River Mud");
    f.txtTitle.text = "Bay";
    groups.txtTitle_Enter();
    EXPECT_EQ(f.txtDLtitle.text, "Bay");
}

TEST_F(GroupEntryTest, TypedCoefficientIsRoundedSentAndConfirmed) {
    shown(3);
    f.cmbGain.listIndex = 0;
    f.txtOrder1.text = "1.5";
    groups.txtOrder_Change(1);
    EXPECT_TRUE(f.lblHitEnter3.visible);
    groups.txtOrder_Enter(1);
    EXPECT_EQ(f.txtOrder1.text, "1.50");
    EXPECT_EQ(inFlight(), "SCV 21 0001800000");
    EXPECT_EQ(f.txtOrder1.back, kWhite);
    acceptLine();
    EXPECT_EQ(f.txtOrder1.back, kInStep);
    // A single coefficient is followed by the title line, which dates the change.
    EXPECT_EQ(inFlight(), "STT 2 mg/l Amazon River Mud");
    // A value refused afterwards gives way to the one the logger took.
    f.txtOrder1.text = "1e30";
    groups.txtOrder_Enter(1);
    EXPECT_NEAR(BoxNumber(f.txtOrder1.text), 1.5, 1e-9);
    EXPECT_EQ(f.txtOrder1.back, kInStep);
}

TEST_F(GroupEntryTest, EntryLimitsOfBothViews) {
    shown(1);
    const struct {
        int order;
        bool milliamp;
        const char* typed;
        const char* sent;     // nullptr: refused
        const char* message;  // of the refusal
    } cases[] = {
        {1, true, "6553599.99998", "SCV 01 7FFFFFFFFE", nullptr},
        {1, true, "-6553600", nullptr,
         "Range for the 1st order is limited to +/- 6,553,599.99998 mA"},
        {2, true, "-200", "SCV 02 FFFEB851EC", nullptr},
        {2, false, "-128", nullptr, "Range for the 2nd order is limited to +/- 127.9999999997 mV"},
        {3, false, "0.4999999999", nullptr,
         "Range for the 3rd order is limited to +/- .4999999998 mV"},
        {0, true, "32768", nullptr, "Order 0 Range is limited to +/- 32767.9999999"},
        {0, false, "1e30", nullptr, "Order 0 Range is limited to +/- 32767.9999999"},
    };
    // What the logger holds (the fetch's orders 3 to 0), in millivolt terms.
    const double held[] = {0, *DecodeCoefficientDigits("0001000000", 1), 0, 0};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        f.optmA.value = c.milliamp;
        f.optmV.value = !c.milliamp;
        dialogs.shown.clear();
        TextBox* boxes[] = {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3};
        boxes[c.order]->text = c.typed;
        boxes[c.order]->back = kWhite;
        groups.txtOrder_Enter(c.order);
        if (c.sent) {
            EXPECT_EQ(inFlight(), c.sent);
            EXPECT_TRUE(dialogs.shown.empty());
            dropLine();
            continue;
        }
        EXPECT_EQ(inFlight(), "");
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.last().text, c.message);
        EXPECT_EQ(dialogs.last().title, "Entry Error:");
        // A refused value does not stay: the box shows what the logger holds, in step.
        EXPECT_NE(boxes[c.order]->text, c.typed);
        const double factor = c.milliamp ? MilliampFactor(c.order) : 1;
        EXPECT_NEAR(BoxNumber(boxes[c.order]->text), held[c.order] * factor, 1e-6);
        EXPECT_EQ(boxes[c.order]->back, kInStep);
    }
}

TEST_F(GroupEntryTest, EquationChainSendsOrdersThreeToZeroThenTheTitle) {
    shown(5);
    f.txtOrder3.text = "0";
    f.txtOrder2.text = "0.001";
    f.txtOrder1.text = "2";
    f.txtOrder0.text = "-1";
    // "Accept Equation" starts the chain this way.
    engine.FetchNum = 3;
    groups.SendCoefficient(3);
    std::vector<std::string> lines;
    while (!inFlight().empty() && lines.size() < 8) {
        lines.push_back(inFlight());
        acceptLine();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"SCV 43 0000000000", "SCV 42 0000418937",
                                               "SCV 41 0002000000", "SCV 40 FFFF000000",
                                               "STT 4 mg/l Amazon River Mud"}));
    for (const TextBox* box : {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3}) {
        EXPECT_EQ(box->back, kInStep);
    }
    EXPECT_EQ(engine.FetchNum, 0);
    EXPECT_TRUE(f.txtOrder0.enabled);
}

TEST_F(GroupEntryTest, AGroupChosenDuringAnEquationWaitsForIt) {
    shown(5);
    engine.FetchNum = 3;
    groups.SendCoefficient(3);
    acceptLine();  // order 3 in; order 2 in flight
    ASSERT_EQ(inFlight(), "SCV 42 0000000000");
    f.cmbCurveNum.listIndex = 7;
    groups.cmbCurveNum_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "Please wait until the equation has been sent to the Keldervox.");
    EXPECT_EQ(f.cmbCurveNum.listIndex, 4);
    EXPECT_EQ(f.txtTitle.text, "Amazon River Mud");
    std::vector<std::string> lines;
    while (!inFlight().empty() && lines.size() < 8) {
        lines.push_back(inFlight());
        acceptLine();
    }
    // Every line of the chain is for group 5.
    for (const auto& line : lines) EXPECT_EQ(line[4], '4') << line;
    EXPECT_EQ(lines.back(), "STT 4 mg/l Amazon River Mud");
}

// An entered coefficient and its title line hold the group: a new choice is refused with the
// equation's message, and the line in flight is not thrown away.
TEST_F(GroupEntryTest, AnEnteredCoefficientInFlightIsNotAbandonedByANewChoice) {
    shown(5);
    f.txtOrder1.text = "2";
    groups.txtOrder_Enter(1);
    ASSERT_EQ(inFlight(), "SCV 41 0002000000");
    choose(8);
    EXPECT_EQ(inFlight(), "SCV 41 0002000000");
    EXPECT_EQ(f.cmbCurveNum.listIndex, 4);
    EXPECT_EQ(dialogs.last().text,
              "Please wait until the equation has been sent to the Keldervox.");
    acceptLine();
    EXPECT_EQ(inFlight(), "STT 4 mg/l Amazon River Mud");
    acceptLine();
    EXPECT_FALSE(groups.EquationRunning());
    EXPECT_EQ(f.txtOrder1.back, kInStep);
}

TEST_F(GroupEntryTest, AnOrderRefusedByTheEncoderEndsTheChain) {
    shown(1);
    f.optmA.value = true;  // the milliamp conversion at the very limit
    f.optmV.value = false;
    f.txtOrder3.text = "0";
    f.txtOrder2.text = "5200000";  // 0.13 mV: beyond order 2's limit in millivolts
    f.txtOrder1.text = "1";
    f.txtOrder0.text = "1";
    engine.FetchNum = 3;
    groups.SendCoefficient(3);
    acceptLine();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "Range for the 2nd order is limited to +/- 127.9999999997 mV");
    EXPECT_EQ(dialogs.last().title, "Ertry Error:");
    EXPECT_EQ(inFlight(), "");
    EXPECT_EQ(engine.FetchNum, 0);
    // The refused order shows again what the logger holds (0), in step.
    EXPECT_EQ(BoxNumber(f.txtOrder2.text), 0);
    EXPECT_EQ(f.txtOrder2.back, kInStep);
    EXPECT_EQ(f.txtOrder1.back, kInStep);  // as read: never sent, never changed
    EXPECT_TRUE(f.txtOrder2.enabled);
}

TEST_F(GroupEntryTest, UnitViewAndFormSwitchesRewriteTheBoxes) {
    shown(1);
    f.optDec.value = true;
    f.optSN.value = false;
    f.txtOrder3.text = "0.000001";
    f.txtOrder2.text = "-0.005";
    f.txtOrder1.text = "0.5";
    f.txtOrder0.text = "7";
    f.optmA.value = true;
    f.optmV.value = false;
    groups.optmA_Click();
    EXPECT_EQ(f.txtOrder3.text, "8");
    EXPECT_EQ(f.txtOrder2.text, "-200");
    EXPECT_EQ(f.txtOrder1.text, "100");
    EXPECT_EQ(f.txtOrder0.text, "7");
    EXPECT_EQ(f.O2Label.caption, "* mA^2");
    EXPECT_EQ(f.Label13.caption, "mA");
    f.optmV.value = true;
    f.optmA.value = false;
    groups.optmV_Click();
    EXPECT_EQ(f.txtOrder3.text, "0.000001");
    EXPECT_EQ(f.txtOrder2.text, "-0.005");
    EXPECT_EQ(f.txtOrder1.text, "0.5");
    EXPECT_EQ(f.O1Label.caption, "* mV");

    f.optSN.value = true;
    f.optDec.value = false;
    f.txtOrder0.text = "";
    groups.optSN_Click();
    EXPECT_EQ(f.txtOrder2.text, "-5.00e-3");
    EXPECT_EQ(f.txtOrder0.text, "0.00");
    f.optDec.value = true;
    f.optSN.value = false;
    groups.optDec_Click();
    EXPECT_EQ(f.txtOrder2.text, "-0.005");
    EXPECT_EQ(f.txtOrder0.text, "0");
    EXPECT_EQ(inFlight(), "");
    EXPECT_EQ(f.txtOrder2.back, kInStep);  // nothing sent, nothing edited
}

TEST_F(GroupEntryTest, DemoShowsFixedContentsAndSendsNothing) {
    engine.DemoMode = true;
    choose(1);
    EXPECT_EQ(f.txtTitle.text, "Amazon River Mud");
    EXPECT_EQ(f.txtEngUnits.text, "mg/l");
    EXPECT_EQ(f.txtOrder3.text, "0.00");
    EXPECT_EQ(f.txtOrder2.text, "2.34e-1");
    EXPECT_EQ(f.txtOrder1.text, "1.23e-1");
    EXPECT_EQ(f.txtOrder0.text, "1.20e-2");
    EXPECT_EQ(f.PgmDate.caption, "08/25/02");
    EXPECT_EQ(f.frmCurveNum.border, kBlack);
    EXPECT_TRUE(f.txtTitle.enabled);
    f.txtOrder1.text = "99999";
    groups.txtOrder_Enter(1);
    EXPECT_EQ(f.txtOrder1.back, kInStep);  // the demo marks even a refused entry
    EXPECT_EQ(port.written, "");
}

}  // namespace
}  // namespace kv::test
