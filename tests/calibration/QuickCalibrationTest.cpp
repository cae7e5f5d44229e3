/*
 * Drives the four-step quick-calibration wizard through its window handlers and checks captions,
 * colours, enabled states, blanks, slopes and dialogs after each call. Step 1 shows the gains and
 * step 2 gathers one blank per gain range from the reading stream. Step 3 takes a standard value
 * and unit, and step 4 searches for the range that keeps the standard's reading in band before
 * results are calculated. The wizard keeps its state in engine fields such as QCstepNum, QCgainNum
 * and ReadingsOn, which tests also set directly to place it mid-range. GatheringTick plays the
 * timer and ReadingArrived plays the stream.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "calibration/QuickCalibration.h"
#include "support/EngineFixture.h"

namespace kv::test {
namespace {

// The wizard on a logger that has identified itself, group 3 loaded, gains 1, 10, 100 and the
// warm-up "5 Seconds". Handlers are called as the window calls them; a line the transmitter
// would be sending is dropped (`idle`) where a step needs the logger free.
class QuickCalibrationTest : public EngineFixture {
protected:
    // These are references into the fixture's engine, so handlers and assertions all see the same
    // form and wizard state.
    Form& f = engine.form;
    QuickCalibration& qc = engine.quickCal;

    // QCstep(0) runs last, so step 1 is drawn from the warm-up, gains, curve and channel chosen
    // above.
    void SetUp() override {
        engine.setup.InitialiseLists();
        engine.groups.InitialiseLists();
        qc.Form_Initialize();
        loggerIdentified();
        f.cmbWarmUp.listIndex = 1;  // "5 Seconds"
        setGains(3, {1, 10, 100, 0});
        // A red border on this frame disables step 1 (see the first test), so black lets the
        // wizard proceed.
        f.frmCurveNum.border = kBlack;
        f.cmbCurveNum.listIndex = 2;
        f.cmbQCch.listIndex = 2;
        // The group's title and units as read from the logger, as after its fetch.
        engine.groups.titleKnown = true;
        engine.groups.unitsKnown = true;
        qc.QCstep(0);
    }

    // The gains combo takes index ranges-1, and SetSensorDisplay refreshes from the new GainValue
    // array.
    void setGains(int ranges, std::array<int16_t, 4> gains) {
        engine.groups.GainValue = gains;
        f.cmbTGains.listIndex = ranges - 1;
        engine.groups.SetSensorDisplay();
    }

    // What the logger would be doing is done: no line in flight, no stream.
    void idle() {
        engine.xmt.ResetTransmitter();
        engine.ReadingsOn = false;
    }

    // A reading in mV as the stream delivers it (the field shows it in the view's unit).
    void reading(const std::string& text) {
        // std::stoi drops the leading zeros, so "0012" is stored as 12 while the field keeps the
        // text "0012".
        engine.sensor.ReadingMv = std::stoi(text);
        f.txtSensorReading.text = text;
        qc.ReadingArrived();
    }

    // Step 3 with a standard value and a unit, the blanks given.
    void atStandardEntry(std::array<double, 4> blanks) {
        // Blanks are set directly rather than gathered, so any blank values can be tested against
        // the standard.
        qc.Blank = blanks;
        idle();
        f.TextQC1.text.clear();  // as the main button of step 2 leaves it
        qc.QCstep(2);
    }

    void chooseUnit(int index) {
        f.ComboQCunits.listIndex = index;
        qc.ComboQCunits_Click();
        idle();
    }
};

TEST_F(QuickCalibrationTest, StepOneShowsTheGainsAndWaitsForAGroup) {
    EXPECT_EQ(engine.QCstepNum, 0);
    EXPECT_EQ(f.FrameQCstep.caption, "Step 1 of 4");
    EXPECT_EQ(f.LabelG1.caption, "Gain Values:");
    EXPECT_EQ(f.TextQC1.text, "x1, x10, x100");
    EXPECT_TRUE(f.TextQC1.locked);
    EXPECT_TRUE(f.TextQC1Wide);
    EXPECT_EQ(f.CommandQC1.caption, "OK - PROCEED TO STEP 2");
    EXPECT_EQ(f.CommandQC1.back, kQCLightGreen);
    EXPECT_TRUE(f.CommandQC1.enabled);
    EXPECT_FALSE(f.CommandQC2.visible);
    EXPECT_FALSE(f.ComboQCunits.visible);
    // Six units are offered, and the last, "RFUB", is the one that sets the standard to 64000 on
    // its own.
    ASSERT_EQ(f.ComboQCunits.listCount(), 6);
    EXPECT_EQ(f.ComboQCunits.items[5].text, "RFUB");

    // Redrawn with a red curve frame, step 1 disables both its button and its field.
    f.frmCurveNum.border = kRed;
    qc.QCstep(0);
    EXPECT_FALSE(f.CommandQC1.enabled);
    EXPECT_FALSE(f.TextQC1.enabled);
}

TEST_F(QuickCalibrationTest, GainValuesAreCheckedBeforeTheBlank) {
    const struct {
        std::array<int16_t, 4> gains;
        bool accepted;
    } cases[] = {{{1, 10, 100, 0}, true}, {{10, 10, 100, 0}, false}, {{1, 0, 100, 0}, false}};
    // Each case starts clean: dialogs are cleared, the transmitter is idled and step 1 is redrawn.
    // The tab is moved to 2 so a refusal can be seen switching it.
    for (const auto& c : cases) {
        dialogs.shown.clear();
        idle();
        setGains(3, c.gains);
        qc.QCstep(0);
        f.tabControl.tab = 2;
        qc.CommandQC1_Click();
        if (c.accepted) {
            EXPECT_EQ(engine.QCstepNum, 1);
            EXPECT_TRUE(dialogs.shown.empty());
            continue;
        }
        // A refused gain set stays at step 1, opens the auto-gain tab and shows exactly one
        // untitled dialog.
        EXPECT_EQ(engine.QCstepNum, 0);
        EXPECT_EQ(f.tabControl.tab, MainTick::kAutoGainTab);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.last().text,
                  "Gain Values appear to be entered incorrectly.\rGain1 must be the lowest value "
                  "of gain.\rEach higher Gain number should have a higher gain value.\rGain "
                  "entries of 0 are invalid.");
        EXPECT_EQ(dialogs.last().title, "");
    }
}

TEST_F(QuickCalibrationTest, BlankGatheringTimeFollowsTheWarmUp) {
    qc.CommandQC1_Click();
    ASSERT_EQ(engine.QCstepNum, 1);
    // The "5 Seconds" warm-up gives 52 ticks per range, and three ranges make 3*52=156. One tick
    // later 155 tenths remain, shown as 00:15.5.
    EXPECT_EQ(qc.RangeTime, 52);
    EXPECT_EQ(qc.TotalTime, 156);
    EXPECT_EQ(engine.QCgainNum, 1);
    EXPECT_EQ(f.FrameQCstep.caption, "Step 2 of 4");
    EXPECT_EQ(f.CommandQC1.caption, "Gathering Data...");
    EXPECT_EQ(f.CommandQC1.back, kQCPaleGreen);
    EXPECT_FALSE(f.CommandQC1.enabled);
    EXPECT_EQ(f.CommandQC2.caption, "RETURN TO STEP 1");
    EXPECT_EQ(f.LabelG3.caption, "Blank @ x100:");
    EXPECT_TRUE(f.TextQC3.visible);
    EXPECT_FALSE(f.TextQC4.visible);
    EXPECT_EQ(f.TextQC2.text, "0");

    qc.GatheringTick();
    EXPECT_EQ(f.LabelQCInst.caption,
              "Gathering Blank data will require several seconds.\r Remaining Time: 00:15.5");
}

TEST_F(QuickCalibrationTest, EachBlankIsTheLastReadingOfItsRange) {
    qc.CommandQC1_Click();
    ASSERT_EQ(engine.QCstepNum, 1);
    // Readings overwrite the field while the range lasts. Only when QCgainNum moves on is the last
    // one, 12, kept as that range's blank.
    reading("0011");
    reading("0012");
    EXPECT_EQ(f.TextQC1.text, "0012");
    engine.QCgainNum = 2;  // the range has ended
    reading("0120");
    EXPECT_EQ(qc.Blank[0], 12);
    EXPECT_EQ(f.TextQC2.text, "0120");
    engine.QCgainNum = 3;
    reading("1200");
    engine.QCgainNum = 4;
    reading("1300");  // gain 4 is not in use: passed over at once
    EXPECT_EQ(qc.Blank[2], 1200);
    // With three ranges, gain 4 is stepped over to 5 and its field stays "0". The next reading
    // then ends the gathering.
    EXPECT_EQ(engine.QCgainNum, 5);
    EXPECT_EQ(f.TextQC4.text, "0");
    reading("1300");
    // The end clears QCgainNum and RangeTime and stops the stream, and the unused Blank[3] stays
    // 0.
    EXPECT_EQ(qc.Blank, (std::array<double, 4>{12, 120, 1200, 0}));
    EXPECT_EQ(engine.QCgainNum, 0);
    EXPECT_EQ(qc.RangeTime, 0);
    EXPECT_FALSE(engine.ReadingsOn);
    EXPECT_EQ(f.LabelQCInst.caption,
              "The gathering of Blank data has been completed.\rProceed to Step 3.");
    EXPECT_EQ(f.CommandQC1.caption, "OK - PROCEED TO STEP 3");
    EXPECT_TRUE(f.CommandQC1.enabled);

    qc.CommandQC1_Click();
    EXPECT_EQ(engine.QCstepNum, 2);
    EXPECT_EQ(f.TextQC1.text, "");
    EXPECT_EQ(f.FrameQCstep.caption, "Step 3 of 4");
}

TEST_F(QuickCalibrationTest, BlankGatheringWithoutReadingsSaysSo) {
    qc.CommandQC1_Click();
    // The 6*52-tick bound is twice the 156 ticks the three ranges need, so the loop stops even if
    // gathering never ends. The idle after each tick keeps the logger free for the next range.
    for (int i = 0; i < 6 * 52 && engine.QCgainNum != 0; ++i) {
        qc.GatheringTick();
        idle();
    }
    EXPECT_EQ(engine.QCgainNum, 0);
    EXPECT_EQ(engine.QCstepNum, 1);
    EXPECT_FALSE(f.CommandQC1.enabled);
    // rfind at position 0 checks only that the caption starts with this text.
    EXPECT_EQ(f.LabelQCInst.caption.rfind("No readings came from the sensor", 0), 0u);
}

// A stream that brings nothing usable (garbage lines are no readings): the search climbs to the
// highest range, and the empty reading is refused as below the blanks.
TEST_F(QuickCalibrationTest, StandardGatheringWithoutReadingsIsRefused) {
    atStandardEntry({10, 100, 1000, 0});
    f.TextQC1.text = "100";
    qc.CommandQC1_Click();
    ASSERT_EQ(engine.QCstepNum, 3);
    // This tracks the highest gain the search reaches before the button turns to FINALIZE
    // CALCULATIONS.
    int highest = 0;
    for (int i = 0; i < 10 * 52 && f.CommandQC1.caption != "FINALIZE CALCULATIONS"; ++i) {
        highest = std::max(highest, engine.QCgainNum);
        qc.GatheringTick();
        idle();
    }
    EXPECT_EQ(highest, 3);
    EXPECT_EQ(f.TextQC1.text, "");
    qc.CommandQC1_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "Calculation Error");
    EXPECT_EQ(engine.QCstepNum, 0);
    EXPECT_EQ(engine.QCsendNum, 0);
}

TEST_F(QuickCalibrationTest, StandardButtonWaitsForValueAndUnit) {
    atStandardEntry({});
    EXPECT_EQ(f.LabelG1.caption, "Enter Standard Value:");
    EXPECT_EQ(f.LabelG2.caption, "Units");
    EXPECT_FALSE(f.TextQC1.locked);
    EXPECT_EQ(f.CommandQC1.caption, "Please make selections...");
    EXPECT_EQ(f.CommandQC2.caption, "RETURN TO STEP 2");

    chooseUnit(0);  // "ppm" before the value
    EXPECT_EQ(f.CommandQC1.caption, "Please make selections...");
    EXPECT_EQ(f.CommandQC1.back, kQCPaleGreen);
    // The unit text carries two trailing spaces.
    EXPECT_EQ(f.txtEngUnits.text, "ppm  ");
    f.TextQC1.text = "25";
    qc.TextQC1_Change();
    // PROCEED lights only once both a unit and a value are present, here with the unit chosen
    // first.
    EXPECT_EQ(f.CommandQC1.caption, "PROCEED TO STEP 4");
    EXPECT_EQ(f.CommandQC1.back, kQCLightGreen);

    chooseUnit(5);  // "RFUB"
    // RFUB fills in the standard itself and locks the field, so the button goes straight to
    // FINALIZE CALCULATIONS.
    EXPECT_EQ(f.TextQC1.text, "64000");
    EXPECT_FALSE(f.TextQC1.enabled);
    EXPECT_FALSE(f.LabelG1.enabled);
    EXPECT_EQ(f.CommandQC1.caption, "FINALIZE CALCULATIONS");

    chooseUnit(3);  // back to "mg/L": the RFUB value goes
    EXPECT_EQ(f.TextQC1.text, "");
    EXPECT_TRUE(f.TextQC1.enabled);
    EXPECT_EQ(f.CommandQC1.caption, "Please make selections...");
}

TEST_F(QuickCalibrationTest, AStandardOfZeroReturnsToStepThree) {
    // Zero, negative and unparsable text are all refused the same way: the field is emptied and no
    // gain range is started.
    for (const char* typed : {"0", "-5", "abc"}) {
        dialogs.shown.clear();
        atStandardEntry({});
        f.TextQC1.text = typed;
        qc.CommandQC1_Click();
        EXPECT_EQ(engine.QCstepNum, 2) << typed;
        EXPECT_EQ(f.TextQC1.text, "") << typed;
        ASSERT_EQ(dialogs.shown.size(), 1u) << typed;
        EXPECT_EQ(dialogs.last().text, "The value of the Standard must be greater then 0.");
        EXPECT_EQ(dialogs.last().title, "Entry Error");
        EXPECT_EQ(engine.QCgainNum, 0);
    }
}

// While the refusal is open the wizard is still at step 3, and its caption says so.
TEST_F(QuickCalibrationTest, TheStepCaptionFollowsTheStandardsCheck) {
    std::string captionWhileOpen;
    int stepWhileOpen = -1;
    // whileOpen runs while the dialog is showing, so it captures the caption and step at that
    // moment rather than after the handler returns.
    dialogs.whileOpen = [&](const FakeDialogs::Shown&) {
        captionWhileOpen = f.FrameQCstep.caption;
        stepWhileOpen = engine.QCstepNum;
    };
    atStandardEntry({});
    f.TextQC1.text = "0";
    qc.CommandQC1_Click();
    EXPECT_EQ(captionWhileOpen, "Step 3 of 4");
    EXPECT_EQ(stepWhileOpen, 2);
    EXPECT_EQ(f.FrameQCstep.caption, "Step 3 of 4");

    idle();
    f.TextQC1.text = "50";
    qc.CommandQC1_Click();
    EXPECT_EQ(engine.QCstepNum, 3);
    EXPECT_EQ(f.FrameQCstep.caption, "Step 4 of 4");
}

// Back from step 4, the reading step 4 showed is not taken for the standard: the field is empty,
// PROCEED is dark, and pressing it is refused until a standard is typed.
TEST_F(QuickCalibrationTest, ReturnToStepThreeAsksForTheStandardAgain) {
    atStandardEntry({10, 100, 1000, 0});
    chooseUnit(0);
    f.TextQC1.text = "50";
    qc.TextQC1_Change();
    EXPECT_EQ(f.CommandQC1.caption, "PROCEED TO STEP 4");
    qc.CommandQC1_Click();
    ASSERT_EQ(engine.QCstepNum, 3);
    reading("0102");
    EXPECT_EQ(f.TextQC1.text, "0102");

    qc.CommandQC2_Click();  // "RETURN TO STEP 3"
    EXPECT_EQ(engine.QCstepNum, 2);
    EXPECT_EQ(f.LabelG1.caption, "Enter Standard Value:");
    EXPECT_EQ(f.TextQC1.text, "");
    EXPECT_EQ(f.CommandQC1.caption, "Please make selections...");
    EXPECT_EQ(f.CommandQC1.back, kQCPaleGreen);

    // With the field empty, the click is refused just as for a typed 0.
    idle();
    dialogs.shown.clear();
    qc.CommandQC1_Click();
    EXPECT_EQ(engine.QCstepNum, 2);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text, "The value of the Standard must be greater then 0.");

    f.TextQC1.text = "50";
    qc.TextQC1_Change();
    EXPECT_EQ(f.CommandQC1.caption, "PROCEED TO STEP 4");
    qc.CommandQC1_Click();
    EXPECT_EQ(engine.QCstepNum, 3);
    EXPECT_EQ(qc.StdValue, 50);
}

TEST_F(QuickCalibrationTest, StandardRangeSearch) {
    const struct {
        const char* reading;
        int gain;
        int next;  // 0: the search is over
    } cases[] = {{"0300", 1, 2}, {"4800", 2, 1}, {"2000", 1, 0}, {"0300", 3, 0}, {"4800", 1, 0}};
    for (const auto& c : cases) {
        atStandardEntry({});
        f.TextQC1.text = "100";
        qc.CommandQC1_Click();
        ASSERT_EQ(engine.QCstepNum, 3);
        EXPECT_EQ(f.FrameQCstep.caption, "Step 4 of 4");
        EXPECT_EQ(f.LabelG1.caption, "Standard RFU:");
        EXPECT_EQ(qc.StdValue, 100);
        // Step 4 times one range at a time, so TotalTime is a single 52-tick range.
        EXPECT_EQ(qc.TotalTime, 52);
        idle();
        engine.QCgainNum = c.gain;
        qc.RangeTime = 1;
        reading(c.reading);
        EXPECT_EQ(f.TextQC1.text, c.reading);
        qc.GatheringTick();
        EXPECT_EQ(engine.QCgainNum, c.next) << c.reading << " on gain " << c.gain;
        if (c.next != 0) {
            EXPECT_EQ(qc.RangeTime, 52);
            EXPECT_EQ(qc.TotalTime, 52);
            EXPECT_FALSE(f.CommandQC1.enabled);
        } else {
            EXPECT_EQ(qc.RangeTime, 0);
            EXPECT_EQ(qc.TotalTime, 0);
            EXPECT_EQ(f.LabelQCInst.caption, "Ready to Calculate and Transmit Results.");
            EXPECT_EQ(f.CommandQC1.caption, "FINALIZE CALCULATIONS");
            EXPECT_TRUE(f.CommandQC1.enabled);
        }
        idle();
        // The wizard goes back to step 1 so the next row starts fresh.
        qc.QCstep(0);
    }
}

TEST_F(QuickCalibrationTest, TheStreamStopsTwoTicksBeforeTheRangeEnds) {
    qc.CommandQC1_Click();
    engine.ReadingsOn = true;
    // Starting from 4, the first tick leaves the stream on, and the second, reaching 2, turns it
    // off before the range's last ticks.
    qc.RangeTime = 4;
    qc.GatheringTick();
    EXPECT_TRUE(engine.ReadingsOn);
    qc.GatheringTick();
    EXPECT_EQ(qc.RangeTime, 2);
    EXPECT_FALSE(engine.ReadingsOn);
}

TEST_F(QuickCalibrationTest, AStandardNotAboveEveryBlankStartsOver) {
    atStandardEntry({10, 100, 1000, 0});
    f.TextQC1.text = "50";
    qc.CommandQC1_Click();
    idle();
    // With gain 0 the search is over, so the click checks the typed 900 against every blank.
    engine.QCgainNum = 0;
    f.TextQC1.text = "0900";  // above two blanks, not the third
    qc.CommandQC1_Click();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().text,
              "Standard values must be greater than Blank values.  Please start over.");
    EXPECT_EQ(dialogs.last().title, "Calculation Error");
    EXPECT_EQ(engine.QCstepNum, 0);
    EXPECT_EQ(engine.QCsendNum, 0);
}

TEST_F(QuickCalibrationTest, RfubSlopesAndTheBlankAtTheTop) {
    atStandardEntry({1000, 1800, 4360, 0});
    chooseUnit(5);
    // Each offset is minus slope times that range's blank: -16*1000, -2*1800 and -1*4360. The
    // unused fourth gain gets slope 0.
    qc.CalculateSlopes();
    EXPECT_DOUBLE_EQ(qc.CalcSlope[0], 16);
    EXPECT_DOUBLE_EQ(qc.CalcOffset[0], -16000);
    EXPECT_DOUBLE_EQ(qc.CalcSlope[1], 2);
    EXPECT_DOUBLE_EQ(qc.CalcOffset[1], -3600);
    EXPECT_DOUBLE_EQ(qc.CalcSlope[2], 1);
    EXPECT_DOUBLE_EQ(qc.CalcOffset[2], -4360);
    EXPECT_EQ(qc.CalcSlope[3], 0);
    EXPECT_EQ(engine.sensor.RangeGain, 1);
    EXPECT_EQ(qc.StdValue, 64000);

    // A blank of 5000 leaves nothing to divide by: refused before anything is sent.
    atStandardEntry({5000, 5000, 5000, 0});
    chooseUnit(5);
    qc.CommandQC1_Click();
    ASSERT_FALSE(dialogs.shown.empty());
    EXPECT_EQ(dialogs.last().title, "Calculation Error");
    EXPECT_NE(dialogs.last().text.find("no RFUB equation can be calculated"), std::string::npos);
    EXPECT_EQ(engine.QCsendNum, 0);
    EXPECT_EQ(engine.QCstepNum, 0);
    // The transmitter is left not busy, so nothing was queued.
    EXPECT_FALSE(engine.xmt.busy());
}

TEST_F(QuickCalibrationTest, ReturnAndAdvancedEndTheGathering) {
    qc.CommandQC1_Click();
    engine.ReadingsOn = true;
    // RETURN during step 2 stops the stream, clears the gathering state and turns automatic
    // gathering off.
    qc.CommandQC2_Click();
    EXPECT_EQ(engine.QCstepNum, 0);
    EXPECT_FALSE(engine.ReadingsOn);
    EXPECT_EQ(engine.QCgainNum, 0);
    EXPECT_EQ(qc.TotalTime, 0);
    EXPECT_FALSE(f.OptAutoGather.value);

    idle();
    atStandardEntry({});
    f.TextQC1.text = "100";
    qc.CommandQC1_Click();
    ASSERT_EQ(engine.QCstepNum, 3);
    // The third button hides the wizard's frame and halts the range search but keeps the step
    // number. cmdReturnToQC then shows the frame again and restarts at step 1.
    qc.CommandQC3_Click();
    EXPECT_FALSE(f.FrameQC.visible);
    EXPECT_EQ(engine.QCstepNum, 3);
    EXPECT_EQ(engine.QCgainNum, 0);
    EXPECT_EQ(qc.RangeTime, 0);
    qc.cmdReturnToQC_Click();
    EXPECT_TRUE(f.FrameQC.visible);
    EXPECT_EQ(engine.QCstepNum, 0);
    EXPECT_EQ(f.FrameQCstep.caption, "Step 1 of 4");
}

TEST_F(QuickCalibrationTest, AUnitChosenDuringStepFourChangesNothing) {
    atStandardEntry({});
    chooseUnit(0);
    f.TextQC1.text = "100";
    qc.CommandQC1_Click();
    ASSERT_EQ(engine.QCstepNum, 3);
    // The combo is disabled in step 4, but its handler is called anyway to show it leaves the
    // standard and the search alone.
    EXPECT_FALSE(f.ComboQCunits.enabled);
    const int gain = engine.QCgainNum;
    f.ComboQCunits.listIndex = 5;
    qc.ComboQCunits_Click();
    EXPECT_EQ(engine.QCstepNum, 3);
    EXPECT_EQ(qc.StdValue, 100);
    EXPECT_EQ(engine.QCgainNum, gain);
}

TEST_F(QuickCalibrationTest, TitleFieldSendsTheTitleOrTruncates) {
    // A title over 16 characters is cut to its first 16, copied into txtTitle and reported in a
    // dialog, and nothing is sent.
    f.TextChName.text = "A title far too long";
    qc.TextChName_Enter();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.last().title, "Entry Error:");
    EXPECT_EQ(f.TextChName.text, "A title far too ");
    EXPECT_EQ(f.txtTitle.text, "A title far too ");
    EXPECT_EQ(f.TextChName.back, kWhite);
    EXPECT_FALSE(engine.xmt.busy());

    // Entered again, the title now fits, so there is no new dialog and a line starting "STT 2 " is
    // sent.
    qc.TextChName_Enter();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(engine.xmt.xmtString.rfind("STT 2 ", 0), 0u);
}

}  // namespace
}  // namespace kv::test
