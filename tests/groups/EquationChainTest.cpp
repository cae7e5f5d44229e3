// The chain of lines that writes an equation, against the virtual logger: choices, refusals and
// old firmware never leave a group holding part of an equation or a title it did not have.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/LoggerMemory.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

using sim::LoggerMemory;

constexpr const char* kEquationWait =
    "Please wait until the equation has been sent to the Keldervox.";

sim::LoggerConfig Logger(const char* firmware = "3.16") {
    sim::LoggerConfig c;
    c.charTimeUs = 100;
    c.firmware = firmware;
    return c;
}

class EquationChainTest : public ::testing::Test {
protected:
    explicit EquationChainTest(const char* firmware = "3.16") : rig(Logger(firmware)) {}

    void SetUp() override {
        // Group 4 has three gain ranges: 1, 10 and 100.
        LoggerMemory& m = rig.logger.memory();
        m.loadFactorySettings();
        const uint32_t info = LoggerMemory::infoBase(3);
        m.set(info + LoggerMemory::kInfoGainConfig, 0x30);
        m.set(info + LoggerMemory::kInfoGains + 1, 10);
        m.set(info + LoggerMemory::kInfoGains + 2, 100);
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(rig.settle());
    }

    void choose(int n) {
        f.cmbCurveNum.listIndex = n - 1;
        engine.groups.cmbCurveNum_Click();
        ASSERT_TRUE(rig.settle());
    }

    // The user picks entry `entry` of the gain list, or of the group list.
    void pick(bool gain, int entry) {
        if (gain) {
            f.cmbGain.listIndex = entry;
            engine.groups.cmbGain_Click();
            return;
        }
        f.cmbCurveNum.listIndex = entry;
        engine.groups.cmbCurveNum_Click();
    }

    // Runs until the line in flight begins with `prefix` (and has begun to leave).
    bool until(const std::string& prefix) {
        for (int guard = 0; guard < 3000; ++guard) {
            if (engine.xmt.xmtString.starts_with(prefix) && engine.xmt.ChrIndex > 1) return true;
            rig.run(10);
        }
        return false;
    }

    std::string stored(int group, int gain, int order) const {
        return rig.logger.memory().hex(LoggerMemory::coefficientAddress(group - 1, gain, order),
                                       LoggerMemory::kCoefficientBytes);
    }
    std::string title(int group) const {
        return rig.logger.memory().text(
            LoggerMemory::infoBase(group - 1) + LoggerMemory::kInfoTitle,
            LoggerMemory::kTitleLength);
    }
    bool accepted(const std::string& prefix) const {
        const auto& lines = rig.logger.acceptedLines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.starts_with(prefix); });
    }
    int shown(const std::string& text) const {
        return static_cast<int>(std::count_if(rig.dialogs.shown.begin(), rig.dialogs.shown.end(),
                                              [&](const auto& b) { return b.text == text; }));
    }

    // The boxes of an equation, in the millivolt view.
    void fill(const char* c3, const char* c2, const char* c1, const char* c0) {
        f.txtOrder3.text = c3;
        f.txtOrder2.text = c2;
        f.txtOrder1.text = c1;
        f.txtOrder0.text = c0;
    }

    VirtualLoggerRig rig;
    Engine& engine = rig.engine;
    Form& f = engine.form;
};

// A group or gain chosen at any moment of an equation's chain is refused with the lists put
// back; the whole equation and its title line reach the group and gain range it was made for.
TEST_F(EquationChainTest, ChoicesDuringAnEquationAreRefusedAndTheEquationArrivesWhole) {
    struct Case {
        const char* moment;  // the line in flight when the choice is made
        bool gainChoice;
    };
    const Case cases[] = {
        {"SCV 33", false}, {"SCV 33", true}, {"SCV 31", true}, {"SCV 30", false},
        {"SCV 30", true},  {"STT 3", false}, {"STT 3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.moment) + (c.gainChoice ? " gain" : " group"));
        rig.dialogs.shown.clear();
        choose(4);
        ASSERT_EQ(f.cmbGain.listCount(), 3);
        fill("0.25", "-1", "2", "-3");
        engine.groups.SendEquation();
        ASSERT_TRUE(until(c.moment));
        pick(c.gainChoice, c.gainChoice ? 1 : 6);
        EXPECT_EQ(f.cmbCurveNum.listIndex, 3);
        EXPECT_EQ(f.cmbGain.listIndex, 0);
        EXPECT_EQ(shown(kEquationWait), 1);
        ASSERT_TRUE(rig.settle());
        EXPECT_FALSE(engine.groups.EquationRunning());
        EXPECT_EQ(stored(4, 0, 3), "4000000000");
        EXPECT_EQ(stored(4, 0, 2), "FF00000000");
        EXPECT_EQ(stored(4, 0, 1), "0002000000");
        EXPECT_EQ(stored(4, 0, 0), "FFFD000000");
        EXPECT_EQ(stored(4, 1, 1), "0001000000");  // gain set 2 untouched
        EXPECT_EQ(stored(4, 1, 3), "0000000000");
        EXPECT_EQ(stored(7, 0, 0), "0000000000");
        EXPECT_TRUE(accepted("STT 3 "));
        EXPECT_TRUE(engine.xmt.LineFree());
        // The logger's memory goes back to the factory equation for the next case.
        rig.logger.memory().loadFactorySettings();
        const uint32_t info = LoggerMemory::infoBase(3);
        rig.logger.memory().set(info + LoggerMemory::kInfoGainConfig, 0x30);
        rig.logger.memory().set(info + LoggerMemory::kInfoGains + 1, 10);
        rig.logger.memory().set(info + LoggerMemory::kInfoGains + 2, 100);
    }
}

// A coefficient entered just before a group or gain choice reaches the logger with its title
// line; the choice is refused with a message, never made silently over the entry.
TEST_F(EquationChainTest, AnEnteredCoefficientIsNotDroppedByAChoice) {
    for (const bool gainChoice : {false, true}) {
        SCOPED_TRACE(gainChoice ? "gain" : "group");
        rig.dialogs.shown.clear();
        choose(4);
        f.txtOrder1.text = "1.5";
        engine.groups.txtOrder_Change(1);
        engine.groups.txtOrder_Enter(1);
        rig.run(100);
        ASSERT_TRUE(engine.xmt.busy());
        pick(gainChoice, gainChoice ? 2 : 4);
        EXPECT_EQ(shown(kEquationWait), 1);
        EXPECT_EQ(f.cmbCurveNum.listIndex, 3);
        EXPECT_EQ(f.cmbGain.listIndex, 0);
        ASSERT_TRUE(rig.settle());
        EXPECT_EQ(stored(4, 0, 1), "0001800000");
        EXPECT_TRUE(accepted("STT 3 "));
        EXPECT_EQ(f.txtOrder1.back, kInStep);
        EXPECT_TRUE(engine.xmt.LineFree());
        rig.logger.memory().set(LoggerMemory::coefficientAddress(3, 0, 1) + 2, 0x00);
    }
}

// A choice made while a title, sampling or gains line is in flight lets that line (and the lines
// that follow it) finish, then is made: what the user entered reaches the logger.
TEST_F(EquationChainTest, AChoiceWaitsForTheWriteLineInFlightThenIsMade) {
    struct Case {
        const char* name;
        bool gainChoice;
        bool autoGain;  // the gains sent on leaving the AUTO-GAIN tab, instead of a title
    };
    const Case cases[] = {
        {"title, then a group", false, false},
        {"title, then a gain", true, false},
        {"gains, then a group", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.dialogs.shown.clear();
        choose(4);
        if (c.autoGain) {
            f.TextG2.text = "20";
            engine.groups.TextG_Change(2);
            engine.groups.LeaveAutoGainTab();
        } else {
            f.txtTitle.text = "Nitrate";
            engine.groups.txtTitle_Change();
            engine.groups.txtTitle_Enter();
        }
        rig.run(100);
        ASSERT_TRUE(engine.xmt.busy());
        pick(c.gainChoice, c.gainChoice ? 2 : 4);
        // Until the line is done the lists show the group it writes into.
        EXPECT_EQ(f.cmbCurveNum.listIndex, 3);
        const size_t mark = rig.logger.acceptedLines().size();
        ASSERT_TRUE(rig.settle());
        // Every line that followed was for group 4, until the new choice read its group.
        for (size_t i = mark; i < rig.logger.acceptedLines().size(); ++i) {
            const std::string& line = rig.logger.acceptedLines()[i];
            if (line.starts_with("GED")) continue;
            EXPECT_EQ(line[4], '3') << line;
        }
        EXPECT_EQ(shown(kEquationWait), 0);
        EXPECT_FALSE(engine.CurveLoad);
        if (c.autoGain) {
            EXPECT_EQ(
                rig.logger.memory().at(LoggerMemory::infoBase(3) + LoggerMemory::kInfoGains + 1),
                20);
        } else {
            EXPECT_EQ(title(4), "Nitrate         ");
        }
        // The new choice was made afterwards.
        if (c.gainChoice) {
            EXPECT_EQ(f.cmbCurveNum.listIndex, 3);
            EXPECT_EQ(f.cmbGain.listIndex, 2);
            EXPECT_EQ(f.txtOrder1.text, "1.00");
        } else {
            EXPECT_EQ(f.cmbCurveNum.listIndex, 4);
            EXPECT_EQ(f.txtTitle.text, "Group 5         ");
        }
        EXPECT_TRUE(engine.xmt.LineFree());
    }
}

// A coefficient the logger accepted turns its box in step in every gain range.
TEST_F(EquationChainTest, AcceptedCoefficientsTurnInStepInEveryGainRange) {
    LoggerMemory& m = rig.logger.memory();
    m.set(LoggerMemory::infoBase(3) + LoggerMemory::kInfoGainConfig, 0x40);
    m.set(LoggerMemory::infoBase(3) + LoggerMemory::kInfoGains + 3, 200);
    choose(4);
    ASSERT_EQ(f.cmbGain.listCount(), 4);
    TextBox* boxes[] = {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3};
    for (int gain = 0; gain < 4; ++gain) {
        f.cmbGain.listIndex = gain;
        engine.groups.cmbGain_Click();
        ASSERT_TRUE(rig.settle());
        for (int order = 0; order < 4; ++order) {
            SCOPED_TRACE("gain " + std::to_string(gain + 1) + " order " + std::to_string(order));
            boxes[order]->text = "0.125";
            engine.groups.txtOrder_Change(order);
            engine.groups.txtOrder_Enter(order);
            ASSERT_TRUE(rig.settle());
            EXPECT_EQ(boxes[order]->back, kInStep);
            EXPECT_NE(stored(4, gain, order), "0000000000");
        }
    }
}

// Every order is checked before the first line: one beyond the encoder's limit sends none.
TEST_F(EquationChainTest, AnEquationWithAnOrderBeyondTheLimitSendsNothing) {
    choose(4);
    const size_t before = rig.logger.acceptedLines().size();
    struct Case {
        const char* c3;
        const char* c2;
        const char* c1;
        const char* c0;
        const char* message;
    };
    const Case cases[] = {
        {"0.6", "0", "1", "0", "Range for the 3rd order is limited to +/- .4999999998 mV"},
        {"0.1", "200", "1", "0", "Range for the 2nd order is limited to +/- 127.9999999997 mV"},
        {"0.1", "0", "1", "40000",
         "Range for the offset or 1st order are limited to +/- 32767.9999999 mV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fill(c.c3, c.c2, c.c1, c.c0);
        engine.groups.SendEquation();
        ASSERT_TRUE(rig.settle());
        EXPECT_EQ(rig.dialogs.last().text, c.message);
        EXPECT_EQ(rig.logger.acceptedLines().size(), before);
        EXPECT_EQ(stored(4, 0, 3), "0000000000");
        EXPECT_EQ(stored(4, 0, 1), "0001000000");
        EXPECT_EQ(engine.FetchNum, 0);
        EXPECT_FALSE(engine.groups.EquationRunning());
    }
}

// Closing the window while an equation is sent asks first and says how much of it the logger
// would hold.
TEST_F(EquationChainTest, ClosingDuringAnEquationAsks) {
    choose(4);
    fill("0.25", "-1", "2", "-3");
    engine.groups.SendEquation();
    ASSERT_TRUE(until("SCV 31"));
    rig.dialogs.answers = {Dialogs::Answer::No};
    EXPECT_FALSE(engine.ConfirmClose());
    EXPECT_NE(rig.dialogs.last().text.find("would hold 2 of 5 lines of the equation for group 4"),
              std::string::npos)
        << rig.dialogs.last().text;
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(engine.ConfirmClose());
}

// The title, units, number-form and sampling controls carry their tooltips, also after a group
// was read; the AUTO-GAIN tab names the group it edits.
TEST_F(EquationChainTest, TooltipsAndTheGroupOfTheAutoGainTab) {
    EXPECT_EQ(f.lblAGGroup.caption, "");
    choose(4);
    EXPECT_EQ(f.txtTitle.tooltip, "Any description you'd like - Up to 16 Characters ");
    EXPECT_EQ(f.txtEngUnits.tooltip, "Units of your choice - Up to 4 Characters ");
    EXPECT_EQ(f.optDec.tooltip, "Display in standard Decimal Format.");
    EXPECT_EQ(f.optSN.tooltip, "Display in Scientific Notation.");
    EXPECT_EQ(f.cmbReading.tooltip, "Readings gathered at 1000 times per second.");
    EXPECT_EQ(f.cmbBursts.tooltip, "Bursts averaged 30 times per second.");
    EXPECT_EQ(f.lblAGGroup.caption, "Group 4");
}

class OldFirmwareTest : public EquationChainTest {
protected:
    OldFirmwareTest() : EquationChainTest("1.07") {}
};

// Firmware below 1.08 cannot be read: a title line would carry blanks over the logger's title.
// Only what the user typed goes out, title and units together.
TEST_F(OldFirmwareTest, NoTitleLineIsBuiltFromATitleNeverRead) {
    choose(2);
    ASSERT_EQ(f.txtTitle.text, "");
    // A coefficient alone: the logger keeps its title.
    f.txtOrder1.text = "3";
    engine.groups.txtOrder_Change(1);
    engine.groups.txtOrder_Enter(1);
    ASSERT_TRUE(rig.settle());
    EXPECT_EQ(stored(2, 0, 1), "0003000000");
    EXPECT_FALSE(accepted("STT "));
    EXPECT_EQ(title(2), "Group 2         ");
    EXPECT_FALSE(engine.groups.EquationRunning());
    // Units alone are refused with a message; with the title typed too, both go out.
    f.txtEngUnits.text = "ppm";
    engine.groups.txtEngUnits_Enter();
    ASSERT_TRUE(rig.settle());
    EXPECT_FALSE(accepted("STT "));
    EXPECT_EQ(rig.dialogs.last().title, "Entry Error:");
    f.txtTitle.text = "Nitrate";
    engine.groups.txtTitle_Enter();
    ASSERT_TRUE(rig.settle());
    EXPECT_TRUE(accepted("STT 1 ppm  Nitrate"));
    EXPECT_EQ(title(2), "Nitrate         ");
}

}  // namespace
}  // namespace kv::test
