#include "groups/Groups.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/Engine.h"
#include "groups/CoefficientCodec.h"
#include "groups/GroupCommands.h"
#include "link/FirmwareVersion.h"

namespace kv {

namespace {

constexpr int kReadingsPerBurst[] = {1, 2, 4, 8, 16};
constexpr int kBurstsPerSample[] = {1, 2, 4, 8};
constexpr int kGainRanges = 4;
constexpr std::chrono::milliseconds kAbandonPause{100};
constexpr int kMaxBlockReads = BlockVote::kMaxReads;
constexpr const char* kLoadingCaption = "LOADING... PLEASE WAIT";
constexpr const char* kCollectCaption = "Collect Data and Create New Equation";
constexpr const char* kUnshownCharacters =
    "The logger's text holds control characters that cannot be shown; they appear as \"?\".";

// Entry 0, when the list has one; an empty list keeps no selection.
void selectFirst(ComboBox& list) {
    list.listIndex = list.listCount() > 0 ? 0 : -1;
}

void fillGroupList(ComboBox& list) {
    list.clear();
    for (int n = 1; n <= kGroupCount; ++n) list.addItem(std::to_string(n), n);
}

constexpr const char* kTitleTip = "Any description you'd like - Up to 16 Characters ";
constexpr const char* kUnitsTip = "Units of your choice - Up to 4 Characters ";

// A text from the logger as a box shows it; the tooltip says so when something could not be
// shown, and is the box's own otherwise.
void showLoggerText(TextBox& box, const std::string& raw, const char* ownTip = "") {
    box.text = LoggerText(raw);
    box.tooltip = box.text == raw ? ownTip : kUnshownCharacters;
}

}  // namespace

void Groups::InitialiseLists() {
    Form& f = e_.form;
    // Until a group is chosen the selectors show none, as the red frame says.
    fillGroupList(f.cmbCurveNum);
    fillGroupList(f.cmbQCch);
    f.cmbReading.clear();
    for (int n : kReadingsPerBurst) f.cmbReading.addItem(std::to_string(n), n);
    f.cmbBursts.clear();
    for (int n : kBurstsPerSample) f.cmbBursts.addItem(std::to_string(n), n);
    f.cmbTGains.clear();
    for (int n = 1; n <= kGainRanges; ++n) f.cmbTGains.addItem(std::to_string(n), n);
    f.txtTitle.tooltip = kTitleTip;
    f.txtEngUnits.tooltip = kUnitsTip;
    f.optDec.tooltip = "Display in standard Decimal Format.";
    f.optSN.tooltip = "Display in Scientific Notation.";
    f.cmbReading.tooltip = "Readings gathered at 1000 times per second.";
    f.cmbBursts.tooltip = "Bursts averaged 30 times per second.";
}

int Groups::SelectedGroup() const {
    const ComboBox& list = e_.form.cmbCurveNum;
    return list.listIndex >= 0 && list.listIndex < list.listCount() ? list.listIndex : -1;
}

bool Groups::GroupSelected() const {
    return e_.form.frmCurveNum.border != kRed;
}

int Groups::GainIndex() const {
    if (e_.SaveGroup != 0) return e_.GainSet - 1;
    const int entry = e_.form.cmbGain.listIndex;
    return entry < 0 ? 0 : entry;
}

void Groups::ModifyCurves(bool enable) {
    Form& f = e_.form;
    for (Control* c : std::initializer_list<Control*>{
             &f.optmV, &f.optmA, &f.optDec, &f.optSN, &f.txtOrder0, &f.txtOrder1, &f.txtOrder2,
             &f.txtOrder3, &f.txtEngUnits, &f.txtTitle, &f.cmbGain, &f.cmbReading, &f.cmbBursts}) {
        c->enabled = enable;
    }

    // With the logger present and no load running, the group shown is still the logger's.
    if (enable || (e_.CtsPresent && !e_.CurveLoad)) return;

    for (TextBox* box :
         {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3, &f.txtTitle, &f.txtEngUnits}) {
        box->text.clear();
    }
    titleKnown = false;
    unitsKnown = false;
    f.cmbGain.back = kWhite;
    selectFirst(f.cmbReading);
    f.cmbReading.back = kWhite;
    selectFirst(f.cmbBursts);
    f.cmbBursts.back = kWhite;
    f.txtEngUnits.back = kWhite;

    if (e_.CtsPresent) return;

    // No logger: no group is selected any more. The red border says so to the tab guards, and
    // the selectors show no group rather than one whose fields are empty.
    f.frmCurveNum.border = kRed;
    f.cmbCurveNum.back = kWhite;
    f.cmbCurveNum.listIndex = -1;
    f.lblAGGroup.caption.clear();
    f.cmbQCch.listIndex = -1;
    f.lblSetMeFirst.fore = kRed;
    f.lblSetMeFirst.visible = true;
}

// Ends whatever group line is on its way, so that no follow-up of the old group's chain (the
// next coefficient, the title after a sampling line) can be written into the new group.
bool Groups::AbandonRunningLoad() {
    const std::string& line = e_.xmt.xmtString;
    const bool groupLine = line.starts_with("GED XA6") || line.starts_with("SCV ") ||
                           line.starts_with("STT ") || line.starts_with("NOS ") ||
                           line.starts_with("SGV ");
    if (!e_.CurveLoad && !groupLine) return false;
    // The CR and the flush below would cut into a line or a stream another operation owns.
    if (!e_.xmt.MayUseLine()) return false;
    e_.xmt.xmtString.clear();
    e_.xmt.ChrIndex = 0;
    e_.FetchNum = 0;
    e_.xmt.TimerCount = 0;
    e_.ReselectGroupOnNOS = false;
    reselectAfterTitle = false;
    e_.xmt.SendCR();
    e_.clock.pause(kAbandonPause);
    e_.xmt.EmptyInput();
    e_.form.Label2.visible = false;
    return true;
}

void Groups::cmbCurveNum_Click() {
    Form& f = e_.form;

    // An equation is being written: it goes to the group it was made for, whole.
    if (RefuseDuringEquation(false)) return;
    // A line writing into the group shown finishes first; the choice is made then.
    if (WaitForLineInFlight(false)) return;

    // Another operation holds the line (a download, the quick calibration's results): the list
    // shows the group it showed, which the quick calibration's list still holds. (The settings
    // save and load choose groups themselves, acting for their own hold.)
    if (e_.xmt.LineOwner() != LineUser::None && !e_.xmt.LineFree()) {
        f.cmbCurveNum.listIndex = f.cmbQCch.listIndex;
        return;
    }

    // 1. The quick calibration follows the group list.
    e_.quickCal.GroupChosen(f.cmbCurveNum.listIndex);
    f.CommandQC1.enabled = true;
    f.TextChName.enabled = true;
    f.TextQC1.enabled = true;
    f.cmbQCch.listIndex = f.cmbCurveNum.listIndex;

    // 2. Demo contents.
    if (e_.DemoMode) {
        f.Command1.back = kCollectButton;
        f.Command1.caption = kCollectCaption;
        for (Control* c : std::initializer_list<Control*>{
                 &f.cmbCurveNum, &f.txtOrder3, &f.txtOrder2, &f.txtOrder1, &f.txtOrder0,
                 &f.txtTitle, &f.TextChName, &f.txtEngUnits, &f.cmbReading, &f.cmbGain,
                 &f.cmbBursts}) {
            c->back = kInStep;
        }
        const NumberForm form = DisplayForm();
        f.txtOrder3.text = Sround(0.0, 14, form);
        f.txtOrder2.text = Sround(0.234, 12, form);
        f.txtOrder1.text = Sround(0.123, 9, form);
        f.txtOrder0.text = Sround(0.012, 9, form);
        f.txtTitle.text = "Amazon River Mud";
        titleKnown = true;
        unitsKnown = true;
        f.TextChName.text = f.txtTitle.text;
        f.txtEngUnits.text = "mg/l";
        f.frmCurveNum.border = kBlack;
        f.lblSetMeFirst.fore = kDarkRed;
        f.lblSetMeFirst.visible = false;
        f.PgmDate.caption = "08/25/02";
        ShowDemoGains();
        ShowAutoGainGroup();
        e_.CurveLoad = false;
        e_.FlagLoad = false;
        ModifyCurves(true);
        f.lblHitEnter.visible = false;
        return;
    }

    // 3.
    if (e_.FlagLoad) return;

    // 4. A new choice abandons the running fetch (not while a settings file is being sent).
    if (!e_.LoadingFile) AbandonRunningLoad();

    // 5.
    e_.CurveLoad = true;
    ModifyCurves(false);
    e_.TitleOnlyFetch = false;
    shownGroup_ = f.cmbCurveNum.listIndex;
    shownGain_ = f.cmbGain.listIndex;
    DoCurveNum();
}

// The AUTO-GAIN tab names the group it edits, which is the group chosen on the CALIBRATION tab.
void Groups::ShowDemoGains() {
    // Invented as the rest of the demo group is: three ranges a quick calibration can run on.
    constexpr std::array<int, kGainRanges> kDemoGains{1, 10, 100, 0};
    constexpr int kDemoRanges = 3;
    Form& f = e_.form;
    RebuildGainList(f.cmbGain, kDemoGains);
    if (f.cmbGain.listIndex < 0) f.cmbGain.listIndex = 0;
    f.cmbTGains.listIndex = kDemoRanges - 1;
    for (size_t i = 0; i < GainValue.size(); ++i)
        GainValue[i] = static_cast<int16_t>(kDemoGains[i]);
    f.OptionRvrsGain.value = false;
    f.OptionNormGain.value = true;
    SetSensorDisplay();
}

void Groups::ShowAutoGainGroup() {
    const int group = SelectedGroup();
    e_.form.lblAGGroup.caption = group < 0 ? std::string() : "Group " + std::to_string(group + 1);
}

void Groups::DoCurveNum() {
    Form& f = e_.form;
    loggerOrders_ = {};
    f.txtEngUnits.text.clear();
    f.txtTitle.text.clear();
    titleKnown = false;
    unitsKnown = false;
    ShowDownloadTitle(SelectedGroup(), {});
    f.PgmDate.caption.clear();
    if (e_.SaveGroup == 0) {
        for (TextBox* box : {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3}) {
            box->text.clear();
        }
    }
    selectFirst(f.cmbReading);
    selectFirst(f.cmbBursts);
    for (Control* c : std::initializer_list<Control*>{
             &f.cmbCurveNum, &f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3, &f.txtEngUnits,
             &f.txtTitle, &f.cmbGain, &f.cmbReading, &f.cmbBursts}) {
        c->back = kWhite;
    }
    // The unit and display options stay locked until the fetch ends.
    for (Control* c : std::initializer_list<Control*>{&f.txtEngUnits, &f.txtTitle, &f.txtOrder0,
                                                      &f.txtOrder1, &f.txtOrder2, &f.txtOrder3,
                                                      &f.cmbGain, &f.cmbReading, &f.cmbBursts}) {
        c->enabled = true;
    }
    f.frmCurveNum.border = kBlack;
    f.lblSetMeFirst.fore = kDarkRed;
    f.lblSetMeFirst.visible = false;  // said only while no group is chosen
    ShowAutoGainGroup();
    f.lblHitEnter3.visible = false;
    f.Command1.back = kButtonGrey;
    if (!e_.DemoMode) f.Command1.caption = kLoadingCaption;
    resumeCount = 0;
    e_.FetchNum = 1;
    FetchGroupStep();
}

void Groups::FetchGroupStep() {
    Form& f = e_.form;
    // 1. Firmware before 1.08 cannot read memory; values can still be sent.
    if (e_.FirmwareVersion > 0 && !HasSetupBlock(e_.FirmwareVersion)) {
        // The fetch is over before the box opens: the main tick runs while it is open, and its
        // watchdog would take a fetch still marked as loading for a stalled one and ask again.
        e_.FetchNum = 0;
        e_.CurveLoad = false;
        ModifyCurves(true);
        f.Command1.back = kCollectButton;
        f.Command1.caption = kCollectCaption;
        f.cmbCurveNum.back = kInStep;
        e_.Msg("Data is not retrievable.\rHowever, you can still send data to the Keldervox.",
               "Version Warning:");
        return;
    }
    // 2.
    e_.CurveLoad = true;
    if (e_.FetchNum == 0) return;
    // 3.
    const ComboBox& list = e_.TitleOnlyFetch ? f.cmbCURVE : f.cmbCurveNum;
    const int group = list.listIndex;
    if (group < 0 || group >= kGroupCount) {
        // No group to read (the logger went away and the selection with it): nothing is pending.
        e_.FetchNum = 0;
        e_.CurveLoad = false;
        return;
    }
    // 4, 5.
    fetchGroup_ = group;
    const FetchRequest request = MakeFetchRequest(group, e_.FetchNum, GainIndex());
    e_.xmt.SrvTimerCount();
    e_.xmt.SendCommand(request.command);
}

void Groups::GroupBlockReply() {
    std::optional<GroupBlock> block = ParseGroupBlock(e_.xmt.EchoString);
    // Damaged data is a failed read: nothing is shown, the watchdog reads the step again.
    if (!block) return;
    block->step = e_.FetchNum;
    block->gainSet = e_.SaveGroup != 0 ? e_.GainSet : 0;
    resumeCount = 0;
    // A walk (a settings save, the command line's read) keeps a block only once two of its reads
    // agree: the block carries no checksum, and a wrong digit would be kept for good.
    if (e_.SaveGroup != 0 && e_.FetchNum != 0 && !BlockAgreed(*block)) return;

    // 1. Decode the block of the current step.
    switch (e_.FetchNum) {
        case 0:
            break;  // a late reply
        case 1:
            DecodeTitle(*block);
            break;
        case 2:
            DecodeInformation(*block);
            break;
        default: {
            const int order = kFetchSteps - e_.FetchNum;
            DecodeOrder(*block, order);
            const ComboBox& list = e_.TitleOnlyFetch ? e_.form.cmbCURVE : e_.form.cmbCurveNum;
            e_.history.CoefficientRead(list.listIndex, GainIndex() * kOrders + order,
                                       block->digits(0, 5));
            break;
        }
    }
    if (e_.FetchNum == kFetchSteps) ShowGroupLoaded();
    if (block->step != 0 && onBlockDecoded) onBlockDecoded(*block);

    // 2. Advance; after step 6 a save reads the next lower gain set from step 3.
    if (e_.FetchNum == kFetchSteps && e_.SaveGroup != 0 && e_.GainSet > 1) {
        e_.FetchNum = 2;
        --e_.GainSet;
    }
    if (e_.FetchNum != 0) {
        ++e_.FetchNum;
        if (e_.FetchNum > kFetchSteps) e_.FetchNum = 0;
    }
    if (e_.FetchNum != 0) {
        FetchGroupStep();
        return;
    }
    // 3. Group complete.
    if (e_.SaveGroup == 0) {
        ModifyCurves(true);
        e_.form.cmbCurveNum.enabled = true;
        return;
    }
    if (onWalkDone) {
        onWalkDone();
        return;
    }
    e_.SaveGroup = 0;
    ModifyCurves(true);
    e_.form.cmbCurveNum.enabled = true;
}

// True when this read of the step agrees with an earlier one; otherwise the step is read again,
// at most kMaxBlockReads times in all, after which the walk fails.
bool Groups::BlockAgreed(const GroupBlock& block) {
    const bool readBefore = blockVote_.reads() > 0;
    if (blockVote_.add(block.hex)) {
        blockVote_.clear();
        return true;
    }
    if (readBefore) ++blocksReread;
    if (blockVote_.exhausted()) {
        WalkFailed();
        return false;
    }
    FetchGroupStep();
    return false;
}

void Groups::WalkFailed() {
    const int group = e_.SaveGroup;
    blockVote_.clear();
    e_.FetchNum = 0;
    e_.CurveLoad = false;
    e_.SaveGroup = 0;
    ModifyCurves(true);
    e_.form.cmbCurveNum.enabled = true;
    e_.Msg("Group " + std::to_string(group) + " did not read the same twice in " +
               std::to_string(kMaxBlockReads) +
               " reads.\rThe connection to the Keldervox is damaging data; nothing was kept.",
           "Communications Error:");
    if (onWalkFailed) onWalkFailed();
}

void Groups::DecodeTitle(const GroupBlock& block) {
    Form& f = e_.form;
    if (e_.SaveGroup != 0) {
        for (TextBox* box : {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3}) {
            box->text.clear();
        }
    }
    const std::string title = HexToText(block.hex);
    NoteLoggerTitle(fetchGroup_, title);
    if (e_.TitleOnlyFetch) {
        showLoggerText(f.txtDLtitle, title);
        e_.FetchNum = 0;
        e_.CurveLoad = false;
        e_.TitleOnlyFetch = false;
        return;
    }
    showLoggerText(f.txtTitle, title, kTitleTip);
    titleKnown = true;
    showLoggerText(f.TextChName, title);
    f.txtTitle.back = kInStep;
    f.TextChName.back = kInStep;
}

void Groups::NoteLoggerTitle(int groupIndex, std::string title) {
    if (groupIndex < 0 || groupIndex >= kGroupCount) return;
    if (titlesOf_ != e_.SNstring) {
        loggerTitles_.clear();
        titlesOf_ = e_.SNstring;
    }
    title.erase(title.find_last_not_of(' ') + 1);
    loggerTitles_[groupIndex + 1] = title;
}

void Groups::TitleLineAccepted(const std::string& line) {
    if (const auto parsed = ParseTitleLine(line)) NoteLoggerTitle(parsed->group, parsed->title);
}

std::map<int, std::string> Groups::LoggerTitles() const {
    if (titlesOf_ != e_.SNstring || e_.SNstring.empty()) return {};
    return loggerTitles_;
}

void Groups::DecodeInformation(const GroupBlock& block) {
    Form& f = e_.form;
    const GroupInformation info = DecodeInformationBlock(block);
    f.PgmDate.caption = info.date;
    showLoggerText(f.txtEngUnits, info.units, kUnitsTip);
    unitsKnown = true;

    RebuildGainList(f.cmbGain, info.gains);

    // Auto-gain settings.
    f.cmbTGains.listIndex =
        info.gainCount >= 1 && info.gainCount <= kGainRanges ? info.gainCount - 1 : -1;
    for (size_t i = 0; i < GainValue.size(); ++i) {
        GainValue[i] = static_cast<int16_t>(info.gains[i]);
    }
    f.OptionRvrsGain.value = info.reversed;
    f.OptionNormGain.value = !info.reversed;
    SetSensorDisplay();

    // Sampling: a count the lists do not offer leaves its list without a choice, not in step.
    f.cmbReading.listIndex = info.readingsEntry;
    f.cmbBursts.listIndex = info.burstsEntry;
    const int group = SelectedGroup();
    SavedSamplingCmd = std::string("NOS ") + HexDigit(group < 0 ? 0 : group) + block.digits(8, 1);

    f.Label1.caption = f.txtEngUnits.text;
    f.Label5.caption = f.txtEngUnits.text + " =";
    f.cmbGain.back = kInStep;
    f.cmbBursts.back = info.burstsEntry >= 0 ? kInStep : kWhite;
    f.cmbReading.back = info.readingsEntry >= 0 ? kInStep : kWhite;
    f.txtEngUnits.back = kInStep;
}

void Groups::DecodeOrder(const GroupBlock& block, int order) {
    TextBox* boxes[] = {&e_.form.txtOrder0, &e_.form.txtOrder1, &e_.form.txtOrder2,
                        &e_.form.txtOrder3};
    const std::optional<double> value = DecodeCoefficientDigits(block.digits(0, 5), order);
    if (!value) return;
    // A walk decodes every range into the boxes; only the range shown is what they show.
    if (block.gainSet == 0 || block.gainSet - 1 == std::max(e_.form.cmbGain.listIndex, 0)) {
        loggerOrders_[static_cast<size_t>(order)] = *value;
    }
    boxes[order]->back = kInStep;
    ShowCoefficient(order, *value);
}

void Groups::ShowGroupLoaded() {
    Form& f = e_.form;
    f.Command1.back = kCollectButton;
    f.Command1.caption = kCollectCaption;
    f.cmbCurveNum.back = kInStep;
    e_.CurveLoad = false;
    ShowDownloadTitle(SelectedGroup(), f.txtTitle.text);
}

void Groups::ShowDownloadTitle(int group, const std::string& title) {
    // The records tab's title belongs to the group chosen there; the group editor may show
    // another one.
    if (group < 0 || group != e_.form.cmbCURVE.listIndex) return;
    e_.form.txtDLtitle.text = title.substr(0, kTitleLength);
}

// One entry per gain range in use (a gain of 1 or more; the first range always), showing its
// gain; an entry's item value is its gain number, also for entries added again.
void Groups::RebuildGainList(ComboBox& list, const std::array<int, 4>& gains) {
    while (list.listCount() < kGainRanges) list.addItem("0", list.listCount() + 1);
    for (int entry = kGainRanges - 1; entry >= 1; --entry) {
        const int gain = gains[static_cast<size_t>(entry)];
        if (gain >= 1) {
            list.items[static_cast<size_t>(entry)].text = std::to_string(gain);
            continue;
        }
        // The selection moves to the entry before the one removed.
        if (list.listIndex == entry) list.listIndex = entry - 1;
        list.removeItem(entry);
    }
    list.items[0].text = std::to_string(gains[0]);
    // The list always shows the range whose coefficients are read.
    if (list.listIndex < 0) list.listIndex = 0;
}

void Groups::cmbGain_Click() {
    if (RefuseDuringEquation(true)) return;
    if (WaitForLineInFlight(true)) return;
    if (e_.FlagLoad || e_.CurveLoad) return;
    // Another operation holds the line: the list shows the range it showed.
    if (e_.xmt.LineOwner() != LineUser::None && !e_.xmt.LineFree()) {
        e_.form.cmbGain.listIndex = shownGain_;
        return;
    }
    e_.form.cmbGain.back = kWhite;
    cmbCurveNum_Click();
    if (e_.DemoMode) e_.form.cmbGain.back = kInStep;
}

void Groups::ReselectQuickCalibrationGroup() {
    Form& f = e_.form;
    if (f.cmbQCch.listIndex >= 0) f.cmbCurveNum.listIndex = f.cmbQCch.listIndex;
    if (SelectedGroup() < 0) return;
    cmbCurveNum_Click();
}

void Groups::WalkLineLost() {
    if (e_.SaveGroup == 0) return;
    blockVote_.clear();
    e_.SaveGroup = 0;
    e_.FetchNum = 0;
    e_.CurveLoad = false;
    if (onWalkFailed) onWalkFailed();
}

void Groups::StartGainSetWalk(int groupIndex) {
    blockVote_.clear();
    e_.SaveGroup = groupIndex + 1;
    e_.GainSet = kGainSets;
    e_.CurveLoad = true;
    e_.form.cmbCurveNum.listIndex = groupIndex;
    cmbCurveNum_Click();
}

}  // namespace kv
