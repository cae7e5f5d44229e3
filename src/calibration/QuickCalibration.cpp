#include "calibration/QuickCalibration.h"

#include <algorithm>

#include "calibration/SensorStream.h"
#include "engine/Engine.h"
#include "groups/GroupCommands.h"

namespace kv {

namespace {

constexpr int kBlankStep = 1;
constexpr int kStandardEntryStep = 2;
constexpr int kStandardStep = 3;
// QCgainNum of the pass after gain 4 in the blank gathering.
constexpr int kBlankDonePass = 5;
constexpr int kFirstResultItem = 1;
constexpr int kLastResultItem = 16;
// A failed result line is sent again this many times before the user is asked.
constexpr int kSilentResultResumes = 2;

const char* const kUnits[] = {"ppm", "ppb", "NTU", "mg/L", "ug/L", "RFUB"};
const char* const kRfub = "RFUB";
const char* const kZeroCoefficient = "0000000000";
const char* const kGainsTooltip =
    "If these gains are not correct, please go to the AUTO-GAIN tab to make changes.";

std::string GainText(int gain) {
    return std::to_string(gain);
}

// QCstepNum counts from 0; the wizard and the status line count from 1.
int StepShown(int step) {
    return step + 1;
}

std::string StepCaption(int step) {
    return "Step " + std::to_string(StepShown(step)) + " of 4";
}

std::string ItemName(int item) {
    const QCResultItem r = ResultItem(item);
    return "Gain " + std::to_string(r.gain) + (r.order == 0 ? " offset" : " slope");
}

}  // namespace

QuickCalibration::QuickCalibration(Engine& engine) : e_(engine) {
    e_.sensor.onQuickCalReading = [this] { ReadingArrived(); };
}

void QuickCalibration::Form_Initialize() {
    ComboBox& units = e_.form.ComboQCunits;
    units.clear();
    for (const char* u : kUnits) units.addItem(u);
    e_.form.cmbQCch.tooltip = "Set Me First";
    QCstep(0);
}

int QuickCalibration::Ranges() const {
    const int index = e_.form.cmbTGains.listIndex;
    return index >= 0 ? index + 1 : 1;
}

bool QuickCalibration::GainInUse(int n) const {
    const Form& f = e_.form;
    const Label* labels[] = {&f.LabelGain1, &f.LabelGain2, &f.LabelGain3, &f.LabelGain4};
    return n >= 1 && n <= kQCRanges && labels[n - 1]->enabled;
}

bool QuickCalibration::UnitsRfub() const {
    return e_.form.ComboQCunits.text() == kRfub;
}

// Ignored while a stream, a command line, a group load or a settings save holds the logger.
bool QuickCalibration::Busy() const {
    return e_.ReadingsOn || e_.form.Label2.visible || e_.CurveLoad || e_.SaveGroup != 0;
}

void QuickCalibration::StopStream() {
    if (e_.ReadingsOn) e_.xmt.SendCtrlC();
}

void QuickCalibration::StartStream() {
    e_.sensor.SensorReadingsOn();
}

void QuickCalibration::ClearGathering() {
    e_.QCgainNum = 0;
    RangeTime = 0;
    TotalTime = 0;
}

void QuickCalibration::QCstep(int step) {
    Form& f = e_.form;
    f.FrameQCstep.visible = true;
    // Step 4 is shown only once its standard has passed the check below: while the refusal is
    // open the wizard still is, and says it is, at step 3.
    if (step != kStandardStep) {
        e_.QCstepNum = step;
        f.FrameQCstep.caption = StepCaption(step);
    }
    const bool loaded = e_.groups.GroupSelected();
    TextBox* values[] = {&f.TextQC1, &f.TextQC2, &f.TextQC3, &f.TextQC4};
    Label* labels[] = {&f.LabelG1, &f.LabelG2, &f.LabelG3, &f.LabelG4};

    if (step == 0) {
        // A gathering left behind (the auto-gain settings changed under it) ends here, or its
        // gain number would steer the next stream.
        ClearGathering();
        f.LabelQCInst.caption =
            "Select the group you wish to calibrate and verify gain settings.\r"
            "Change the Group Title, if desired, up to 16 characters - then hit ENTER.\r"
            "Have your sensor in your Blank solution before proceeding.";
        f.LabelG1.caption = "Gain Values:";
        f.LabelG1.visible = true;
        f.LabelG1.enabled = loaded;
        f.TextQC1Wide = true;
        f.TextQC1.visible = true;
        f.TextQC1.locked = true;
        f.TextQC1.enabled = loaded;
        f.TextQC1.text = e_.groups.GainsSummary;
        f.TextQC1.tooltip = kGainsTooltip;
        for (int i = 1; i < kQCRanges; ++i) {
            values[i]->visible = false;
            labels[i]->visible = false;
        }
        f.ComboQCunits.visible = false;
        f.cmbQCch.enabled = true;
        f.TextChName.locked = false;
        f.CommandQC1.caption = "OK - PROCEED TO STEP 2";
        f.CommandQC1.back = kQCLightGreen;
        f.CommandQC1.enabled = loaded;
        f.CommandQC2.visible = false;
        return;
    }

    if (step == kBlankStep) {
        // A new calibration: the last one's results and report are no longer what is shown.
        f.LabelQCResults.visible = false;
        f.CommandQCReport.visible = false;
        f.LabelQCInst.caption = "Gathering data will require several seconds.";
        for (int n = 1; n <= kQCRanges; ++n) {
            const bool inUse = GainInUse(n);
            Label& label = *labels[n - 1];
            TextBox& value = *values[n - 1];
            label.caption = "Blank @ x" + GainText(e_.groups.GainValue[n - 1]) + ":";
            label.visible = inUse || n == 1;
            label.enabled = inUse;
            value.visible = inUse || n == 1;
            value.enabled = inUse;
            value.locked = true;
            value.text = "0";
        }
        f.TextQC1.tooltip.clear();
        f.TextQC1Wide = false;
        f.ComboQCunits.visible = false;
        f.ComboQCunits.listIndex = -1;
        f.cmbQCch.enabled = false;
        f.TextChName.locked = true;
        f.CommandQC1.caption = "Gathering Data...";
        f.CommandQC1.back = kQCPaleGreen;
        // The blanks complete it; a click before would take blanks not yet gathered.
        f.CommandQC1.enabled = false;
        f.CommandQC2.caption = "RETURN TO STEP 1";
        f.CommandQC2.visible = true;

        Blank = {};
        SetRangeTime();
        if (TotalTime == 0) TotalTime = RangeTime * Ranges();
        e_.QCgainNum = 1;
        // Choosing "Keldervox Sensor" counts as the user's choice. The demo gathers the
        // invented readings of its own sensor (SensorStream::DemoTick): no refusal here.
        e_.sensor.demoSolution = 0;  // the blank
        if (!e_.DemoMode) e_.sensor.OptAutoGather_Click();
        if (!e_.ReadingsOn) StartStream();
        return;
    }

    if (step == kStandardEntryStep) {
        f.LabelQCInst.caption =
            "Set the value of your standard and select the units of measure.\r"
            "(A standard value is not needed for display of RFUB.)\r"
            "Have your sensor in your Standard solution before proceeding.";
        f.LabelG1.caption = "Enter Standard Value:";
        f.LabelG1.visible = true;
        f.TextQC1.visible = true;
        f.TextQC1.locked = false;
        f.TextQC1.enabled = true;
        f.TextQC1.tooltip.clear();
        f.TextQC1Wide = false;
        f.LabelG2.caption = "Units";
        f.LabelG2.visible = true;
        f.LabelG2.enabled = true;
        f.ComboQCunits.visible = true;
        f.ComboQCunits.enabled = true;
        for (int i = 1; i < kQCRanges; ++i) values[i]->visible = false;
        f.LabelG3.visible = false;
        f.LabelG4.visible = false;
        f.CommandQC1.enabled = true;
        f.CommandQC2.caption = "RETURN TO STEP 2";
        f.CommandQC2.visible = true;
        UpdateStdButton();
        return;
    }

    if (step != kStandardStep) return;
    StdValue = LeadingNumber(f.TextQC1.text);
    if (StdValue <= 0) {
        e_.Msg("The value of the Standard must be greater then 0.", "Entry Error");
        f.TextQC1.text.clear();
        QCstep(kStandardEntryStep);
        return;
    }
    e_.QCstepNum = step;
    f.FrameQCstep.caption = StepCaption(step);
    f.LabelG1.caption = "Standard RFU:";
    f.LabelG1.enabled = true;
    // The field shows the readings from here on; until the first one it shows none, so that the
    // range search never takes the typed value for a reading.
    f.TextQC1.text.clear();
    f.TextQC1.locked = true;
    f.TextQC1.enabled = true;
    f.TextQC1Wide = false;
    f.ComboQCunits.visible = true;
    // The unit belongs to step 3: chosen here it would change the calculation under way.
    f.ComboQCunits.enabled = false;
    f.LabelG2.visible = false;
    for (int i = 1; i < kQCRanges; ++i) {
        values[i]->visible = false;
        labels[i]->visible = false;
    }
    f.CommandQC1.caption = "Gathering Data...";
    f.CommandQC1.back = kQCPaleGreen;
    f.CommandQC1.enabled = false;
    f.CommandQC2.caption = "RETURN TO STEP 3";
    f.CommandQC2.visible = true;

    SetRangeTime();
    if (TotalTime == 0) TotalTime = RangeTime;
    e_.QCgainNum = 1;
    ShowRemainingTime();
    e_.sensor.demoSolution = StdValue;
    StartStream();
}

void QuickCalibration::UpdateStdButton() {
    if (e_.QCstepNum != kStandardEntryStep) return;
    Form& f = e_.form;
    if (UnitsRfub()) {
        f.TextQC1.text = NumberText(kRfubValue);
        f.TextQC1.enabled = false;
        f.LabelG1.enabled = false;
        f.CommandQC1.caption = "FINALIZE CALCULATIONS";
        f.CommandQC1.back = kQCLightGreen;
        return;
    }
    const bool unitChosen = !f.ComboQCunits.text().empty();
    if (f.TextQC1.text == NumberText(kRfubValue) && unitChosen) f.TextQC1.text.clear();
    if (!f.TextQC1.text.empty() && unitChosen) {
        f.CommandQC1.caption = "PROCEED TO STEP 4";
        f.CommandQC1.back = kQCLightGreen;
    } else {
        f.CommandQC1.caption = "Please make selections...";
        f.CommandQC1.back = kQCPaleGreen;
    }
    f.TextQC1.enabled = true;
    f.LabelG1.enabled = true;
}

void QuickCalibration::SetRangeTime() {
    RangeTime = RangeTicks(e_.FirmwareVersion, e_.form.cmbWarmUp.listIndex, RangeTime);
}

void QuickCalibration::CommandQC1_Click() {
    Form& f = e_.form;
    // 1.
    if (Busy()) return;
    // 2.
    if (e_.QCstepNum == 0) {
        std::array<int, kQCRanges> gains{};
        for (size_t i = 0; i < gains.size(); ++i) gains[i] = e_.groups.GainValue[i];
        if (!GainValuesValid(Ranges(), gains)) {
            e_.Msg(
                "Gain Values appear to be entered incorrectly.\rGain1 must be the lowest value of "
                "gain.\rEach higher Gain number should have a higher gain value.\rGain entries "
                "of 0 are invalid.");
            f.tabControl.tab = MainTick::kAutoGainTab;
            return;
        }
    }
    // 3.
    if (e_.QCstepNum == kBlankStep) f.TextQC1.text.clear();
    // 4.
    if (e_.QCstepNum == kStandardStep || (e_.QCstepNum == kStandardEntryStep && UnitsRfub())) {
        Finalize();
        return;
    }
    // 5.
    QCstep(e_.QCstepNum + 1);
}

void QuickCalibration::Finalize() {
    const double S = LeadingNumber(e_.form.TextQC1.text);
    const bool aboveBlanks =
        std::all_of(Blank.begin(), Blank.end(), [S](double b) { return S > b; });
    if (!aboveBlanks) {
        e_.Msg("Standard values must be greater than Blank values.  Please start over.",
               "Calculation Error");
        QCstep(0);
        return;
    }
    if (!CalculateSlopes()) return;
    // Another operation holds the line: the wizard stays where it is, to be finalized again.
    if (!e_.xmt.LineFree()) return;
    // From the history's reads to the last result line the calibration holds the line: nothing
    // else may put a line between two of its sixteen.
    const auto acting = e_.xmt.TakeLine(LineUser::QuickCalibration);
    // The demo sends nothing, and no reply would end the hold.
    if (e_.DemoMode) e_.xmt.ReleaseLine(LineUser::QuickCalibration);
    // The results overwrite all four gain ranges: the history reads what the window has not
    // read of the group first, so that it records the logger's memory as it was. A transmitter
    // that gives up meanwhile meets the results' own resumes and their message.
    const int group = std::max(e_.form.cmbQCch.listIndex, 0);
    if (e_.survey.Start(group, [this, S](bool) { SendResults(S); })) return;
    SendResults(S);
}

void QuickCalibration::SendResults(double standardReading) {
    AnnounceToHistory(standardReading);
    e_.QCsendNum = kFirstResultItem;
    lastItem_ = 0;
    resultResumes_ = 0;
    refusedItems_.clear();
    SendQCResults();
}

// The two points the slopes come from: the blank of the first range and the standard. Every
// result line of all four ranges belongs to this one calibration.
void QuickCalibration::AnnounceToHistory(double standardReading) {
    history::CalibrationStart start;
    start.method = "quick";
    start.order = 1;
    start.points = {{Blank[0], 0, 0}, {standardReading, StdValue, 0}};
    e_.history.Announce(std::move(start));
    e_.history.ChainStarted(std::max(e_.form.cmbQCch.listIndex, 0), -1,
                            kLastResultItem - kFirstResultItem + 1);
}

bool QuickCalibration::CalculateSlopes() {
    Form& f = e_.form;
    double S = LeadingNumber(f.TextQC1.text);
    double C = StdValue;
    double Gs = e_.sensor.RangeGain;
    if (UnitsRfub()) {
        Gs = 1;
        C = kRfubValue;
        e_.sensor.RangeGain = Gs;
        StdValue = C;
        S = kRfubReading;
    }
    CalcSlope = {};
    CalcOffset = {};
    for (int n = 1; n <= kQCRanges; ++n) {
        const auto i = static_cast<size_t>(n - 1);
        const double Gn = e_.groups.GainValue[i];
        if (!(Gn > 0 && GainInUse(n))) continue;
        QCResult r;
        if (!CalculateRangeResult(S, C, Gs, Gn, Blank[i], r)) {
            // Only an RFUB blank at the top of the converter's range gets here: the standard
            // reading is taken as that same top, and no slope goes through both.
            CalcSlope = {};
            CalcOffset = {};
            e_.Msg("The Blank reading on gain " + std::to_string(n) + " is " +
                       NumberText(Blank[i]) +
                       " mV, the top of the sensor's range: no RFUB equation can be "
                       "calculated.\rNothing was sent to the Keldervox.  Please start over.",
                   "Calculation Error");
            QCstep(0);
            return false;
        }
        CalcSlope[i] = r.slope;
        CalcOffset[i] = r.offset;
    }
    return true;
}

void QuickCalibration::SendQCResults() {
    // A value the encoder refuses is not sent; no reply will drive the next line, so the next
    // one follows at once rather than the transfer standing still.
    while (e_.QCsendNum >= kFirstResultItem && e_.QCsendNum <= kLastResultItem) {
        const int item = e_.QCsendNum;
        const QCResultItem r = ResultItem(item);
        const auto gainIndex = static_cast<size_t>(r.gain - 1);
        std::string digits = kZeroCoefficient;
        if (r.order == 0) {
            digits = e_.groups.EncodeCoefficient(RoundSignificant15(CalcOffset[gainIndex]), 0);
        } else if (r.order == 1) {
            digits = e_.groups.EncodeCoefficient(CalcSlope[gainIndex], 1);
        }
        ++e_.QCsendNum;
        if (digits.empty()) {
            refusedItems_.push_back(item);
            continue;
        }
        // The demo sends nothing and no reply drives the next line: each follows at once.
        if (e_.DemoMode) continue;
        const int group = std::max(e_.form.cmbQCch.listIndex, 0);
        // A new item means the line before it was accepted: its failures are forgotten.
        if (item > lastItem_) resultResumes_ = 0;
        lastItem_ = item;
        e_.xmt.SendCommand(CoefficientLine(group, r.gain - 1, r.order, digits));
        return;
    }
    if (e_.QCsendNum > kLastResultItem) CompleteResults();
}

void QuickCalibration::CompleteResults() {
    // The transfer is over before the box opens: the main tick runs while it is open, and a
    // transfer still marked as running would be "resumed" with its last line sent again.
    e_.QCsendNum = 0;
    lastItem_ = 0;
    e_.xmt.ReleaseLine(LineUser::QuickCalibration);
    e_.history.ChainEnded();
    RememberCompleted();
    std::string text = "This Calibration is Complete.\rThe Keldervox is programmed.";
    if (!refusedItems_.empty()) {
        // The encoder's own message said why; the summary says what the logger still lacks.
        text += "\rNot sent (outside the coefficient range):";
        for (int item : refusedItems_) text += " " + ItemName(item) + ".";
    }
    e_.Msg(text, "Quick Cal:");
    QCstep(0);
    Form& f = e_.form;
    // The box keeps the words it has always had; what was sent stays on the wizard, where it can
    // be read and compared with the logger's display after the box is closed.
    f.LabelQCResults.caption = "Sent to the Keldervox for group # " +
                               std::to_string(completed_->group) + ":\r" + ResultsText();
    f.LabelQCResults.visible = true;
    f.CommandQCReport.visible = true;
    f.CommandQCReport.enabled = true;
    e_.xmt.ResetTransmitter();
    cmbQCch_Click();
}

std::string QuickCalibration::HalfDoneText() const {
    const int sent = std::max(lastItem_ - 1, 0);
    return "A quick calibration is being sent: stopped now, the Keldervox would hold " +
           std::to_string(sent) + " of 16 coefficient lines for group " +
           std::to_string(std::max(e_.form.cmbQCch.listIndex, 0) + 1) +
           ", a mixture of old and new values.";
}

void QuickCalibration::ResumeResults() {
    if (e_.QCsendNum == 0 || e_.xmt.busy() || lastItem_ == 0) return;
    // QCsendNum already points past the line that failed: that line goes again, not the next.
    e_.QCsendNum = lastItem_;
    SendQCResults();
}

// A result line that the transmitter gave up on leaves the transmitter idle with the transfer
// unfinished (an accepted line queues the next one at once). It is sent again a few times, then
// the user chooses between going on and abandoning with a clear word about the half set.
void QuickCalibration::WatchResults() {
    if (e_.QCsendNum == 0 || e_.xmt.busy() || e_.DemoMode) return;
    if (resultResumes_ < kSilentResultResumes) {
        ++resultResumes_;
        ResumeResults();
        return;
    }
    const auto answer = e_.Msg("Error Sending or Loading Data", "Communication Error",
                               Dialogs::Buttons::RetryCancel, Dialogs::Icon::Warning);
    if (answer == Dialogs::Answer::Retry) {
        resultResumes_ = 0;
        ResumeResults();
        return;
    }
    AbandonResults();
}

void QuickCalibration::AbandonResults() {
    const int sent = std::max(lastItem_ - 1, 0);
    e_.QCsendNum = 0;
    lastItem_ = 0;
    resultResumes_ = 0;
    e_.xmt.ReleaseLine(LineUser::QuickCalibration);
    e_.history.ChainEnded();
    e_.Msg("The Quick Calibration was not completed: " + std::to_string(sent) +
               " of 16 coefficient lines reached the Keldervox.\rIts equation for this group "
               "may be a mixture of old and new values.  Please run the calibration again.",
           "Quick Cal:");
    QCstep(0);
}

void QuickCalibration::CommandQC2_Click() {
    StopStream();
    if (e_.QCstepNum == kBlankStep || e_.QCstepNum == kStandardStep) {
        // Left mid-gathering, the countdown would otherwise run on into the step returned to.
        ClearGathering();
    }
    if (e_.QCstepNum == kBlankStep) e_.form.OptAutoGather.value = false;
    // Back at step 3 the field asks for the standard's value again: the reading it showed at
    // step 4 is not one, and PROCEED stays dark until one is typed.
    if (e_.QCstepNum == kStandardStep) e_.form.TextQC1.text.clear();
    QCstep(std::max(e_.QCstepNum - 1, 0));
}

void QuickCalibration::CommandQC3_Click() {
    e_.form.FrameQC.visible = false;
    StopStream();
    if (e_.QCstepNum == kBlankStep || e_.QCstepNum == kStandardStep) {
        ClearGathering();
        if (e_.QCstepNum == kBlankStep) e_.form.OptAutoGather.value = false;
    }
}

void QuickCalibration::cmdReturnToQC_Click() {
    e_.form.FrameQC.visible = true;
    QCstep(0);
}

int QuickCalibration::ShownStep() const {
    return StepShown(e_.QCstepNum);
}

void QuickCalibration::GroupChosen(int group) {
    if (completed_ && completed_->group == group + 1) return;
    Form& f = e_.form;
    f.LabelQCResults.visible = false;
    f.CommandQCReport.visible = false;
}

void QuickCalibration::cmbQCch_Click() {
    Form& f = e_.form;
    if (f.cmbQCch.listIndex < 0) return;
    f.cmbCurveNum.listIndex = f.cmbQCch.listIndex;
    e_.groups.cmbCurveNum_Click();
}

void QuickCalibration::TextChName_Change() {
    Form& f = e_.form;
    if (e_.CurveLoad) return;
    f.TextChName.back = kWhite;
    if (e_.DemoMode) {
        f.TextChName.back = kInStep;
        f.txtTitle.back = kInStep;
    }
}

void QuickCalibration::TextChName_Enter() {
    Form& f = e_.form;
    // Locked while the wizard gathers: a title line would be typed into a running stream.
    if (e_.CurveLoad || f.TextChName.locked) return;
    f.TextChName.back = kWhite;
    f.txtTitle.back = kWhite;
    f.txtTitle.text = f.TextChName.text;
    if (f.TextChName.text.size() > kTitleLength) {
        e_.Msg(
            "'Title' may only have 16 characters. Truncating to 16.\rAfterwards, hit Enter "
            "again to accept.",
            "Entry Error:");
        f.TextChName.text.resize(kTitleLength);
        f.txtTitle.text.resize(kTitleLength);
        return;
    }
    f.lblHitEnter3.visible = false;
    e_.groups.titleKnown = true;  // typed by the user
    e_.groups.SendTitle();
    if (e_.DemoMode) {
        f.TextChName.back = kInStep;
        f.txtTitle.back = kInStep;
    }
}

void QuickCalibration::ComboQCunits_Click() {
    Form& f = e_.form;
    if (e_.QCstepNum == kStandardStep) return;
    UpdateStdButton();
    QCstep(e_.QCstepNum);
    f.txtEngUnits.text = f.ComboQCunits.text();
    // In step again once the logger has taken the title line.
    f.ComboQCunits.back = kWhite;
    e_.groups.unitsKnown = true;  // chosen by the user
    e_.groups.SendTitle();
}

void QuickCalibration::TextQC1_Change() {
    UpdateStdButton();
}

void QuickCalibration::ShowRemainingTime() {
    const std::string remaining = RemainingTimeText(TotalTime);
    if (e_.QCstepNum == kBlankStep) {
        e_.form.LabelQCInst.caption =
            "Gathering Blank data will require several seconds.\r Remaining Time: " + remaining;
    } else if (e_.QCstepNum == kStandardStep) {
        e_.form.LabelQCInst.caption =
            "Gathering Standard data will require several seconds on each gain range tested.\r"
            "Several gain ranges may be tested to find the optimum range.\r"
            "Remaining Time on this range: " +
            remaining;
    }
}

void QuickCalibration::GatheringTick() {
    WatchResults();
    // 1.
    if (RangeTime > 0) {
        RangeTime -= 1;
        if (TotalTime > 1) TotalTime -= 1;
        ShowRemainingTime();
    }
    // 2.
    if (RangeTime == kStreamStopTicks && e_.ReadingsOn) e_.xmt.SendCtrlC();
    // 3.
    if (RangeTime == 0 && e_.QCgainNum > 0) {
        if (e_.QCstepNum == kStandardStep) {
            const double v = LeadingNumber(e_.form.TextQC1.text);
            const RangeMove move = NextRange(v, e_.QCgainNum, Ranges());
            if (move == RangeMove::Stay) {
                FinishStandardSearch();
            } else {
                e_.QCgainNum += move == RangeMove::Up ? 1 : -1;
                StartStream();
                SetRangeTime();
                TotalTime = RangeTime;
            }
        } else if (e_.QCstepNum == kBlankStep) {
            e_.QCgainNum += 1;
            StartStream();
            SetRangeTime();
        }
    }
    // 4.
    if (e_.QCgainNum > kBlankDonePass) {
        e_.QCgainNum = 0;
        RangeTime = 0;
        StopStream();
        if (e_.QCstepNum == kBlankStep) {
            // Every range has passed without the readings that complete the blanks.
            e_.form.LabelQCInst.caption =
                "No readings came from the sensor: the Blank data is not complete.\r"
                "Check the sensor and its connection, then RETURN TO STEP 1.";
        }
    }
}

void QuickCalibration::FinishStandardSearch() {
    Form& f = e_.form;
    ClearGathering();
    f.LabelQCInst.caption = "Ready to Calculate and Transmit Results.";
    f.CommandQC1.caption = "FINALIZE CALCULATIONS";
    f.CommandQC1.back = kQCLightGreen;
    f.CommandQC1.enabled = true;
}

void QuickCalibration::ReadingArrived() {
    Form& f = e_.form;
    // The wizard's fields hold millivolts, whatever the reading field shows: the range search,
    // the blanks and the standard reading are all read back from them.
    const std::string R = ReadingText(e_.sensor.ReadingMv, false);
    if (e_.QCstepNum == kStandardStep) {
        f.TextQC1.text = R;
        return;
    }
    if (e_.QCstepNum != kBlankStep) return;
    TextBox* values[] = {&f.TextQC1, &f.TextQC2, &f.TextQC3, &f.TextQC4};
    const int g = e_.QCgainNum;
    if (g == 1) {
        f.TextQC1.text = R;
        return;
    }
    if (g >= 2 && g <= kQCRanges) {
        // The previous range's last reading is its blank.
        Blank[static_cast<size_t>(g - 2)] = LeadingNumber(values[g - 2]->text);
        if (GainInUse(g)) {
            values[g - 1]->text = R;
        } else {
            e_.QCgainNum = g + 1;
        }
        return;
    }
    if (g == kBlankDonePass) {
        Blank[kQCRanges - 1] = LeadingNumber(f.TextQC4.text);
        FinishBlanks();
    }
}

void QuickCalibration::FinishBlanks() {
    Form& f = e_.form;
    f.LabelQCInst.caption = "The gathering of Blank data has been completed.\rProceed to Step 3.";
    f.CommandQC1.enabled = true;
    f.CommandQC1.caption = "OK - PROCEED TO STEP 3";
    f.CommandQC1.back = kQCLightGreen;
    ClearGathering();
    StopStream();
}

}  // namespace kv
