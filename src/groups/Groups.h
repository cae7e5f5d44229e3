#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "form/Controls.h"
#include "groups/BlockVote.h"
#include "groups/CoefficientCodec.h"
#include "groups/GroupFetch.h"
#include "groups/NumberText.h"

namespace kv {

class Engine;

// The sixteen groups of the logger, shown one at a time: the group fetch, the coefficients of
// the interpretation equation, title, units and sampling, and the auto-gain settings. The window
// holds the group's fields (the Form); this object holds what the behaviour keeps beside them.
class Groups {
public:
    explicit Groups(Engine& engine) : e_(engine) {}

    // --- Selection and fetch (Groups.cpp, GroupFetch.cpp) ---

    // Start-up contents of the group selector, the sampling lists and the auto-gain list.
    void InitialiseLists();
    // Locks (false) or unlocks (true) the group fields. Locking also clears them while the
    // group's data is no longer trustworthy, and marks "no group" when no logger is attached.
    void ModifyCurves(bool enable);
    // A group chosen in the group selector, by the user or by a program that counts as the user.
    void cmbCurveNum_Click();
    // Clears the group fields and reads the chosen group from step 1.
    void DoCurveNum();
    // Sends the read of the current fetch step (FetchNum 1 to 6).
    void FetchGroupStep();
    // The dispatcher's group-block step for an accepted 49-character "GED XA6" reply: decode the
    // block of the current step, then fetch the next step or finish.
    void GroupBlockReply();
    // Selects the quick calibration's group in the group selector, which reads it again.
    void ReselectQuickCalibrationGroup();
    // A gain range chosen in the gain list: the group is read again with that range.
    void cmbGain_Click();
    // Reads one group with all four coefficient sets (4 down to 1), as a settings save does:
    // steps 1 and 2, then steps 3 to 6 once per set. `onBlockDecoded` sees every block;
    // `onWalkDone` runs when the group is complete (without it the walk just ends).
    void StartGainSetWalk(int groupIndex);
    // The line went away under a walk that no settings save runs (the command line's read): it
    // ends now, quietly, since the transmitter or the disconnect has said why; `onWalkFailed`
    // runs.
    void WalkLineLost();
    // The logger took a coefficient line for the group and range shown: its value is what the
    // logger holds for that order (`digits`: the line's ten hexadecimal digits).
    void CoefficientConfirmed(int order, std::string_view digits);
    // A value refused for an order: the box shows again what the logger holds, where that is
    // known, in step; otherwise it stays as typed.
    void ShowLoggerCoefficient(int order);
    // The group shown: its index 0 to 15, or -1 when none is selected.
    int SelectedGroup() const;
    // Whether a group is selected (the group frame is not red).
    bool GroupSelected() const;
    // The titles the identified logger holds, by group number 1 to 16, for the groups read from
    // it or whose title line it accepted since it was identified: what names the groups of its
    // records.
    std::map<int, std::string> LoggerTitles() const;
    // A title line the logger accepted.
    void TitleLineAccepted(const std::string& line);

    // --- Coefficients (Coefficients.cpp) ---

    // The ten digits of v for the order; beyond the encoder limit its message is shown and the
    // result is empty.
    std::string EncodeCoefficient(double v, int order);
    // The value of ten stored digits as the order's box shows it, in the display form chosen.
    std::string DecodeCoefficient(std::string_view digits, int order);
    // Sends the SCV line for the order's box, of the selected group and gain range.
    void SendCoefficient(int order);
    // Enter in an order's box, and an edit of it.
    void txtOrder_Enter(int order);
    void txtOrder_Change(int order);
    // The dispatcher's coefficient chain after an accepted "SCV " line: the next lower order,
    // or the title line once order 0 is in.
    void CoefficientAccepted();
    // "Accept Equation": all four orders from their boxes, then the title line. Every order is
    // checked first; when one is beyond the encoder's limit nothing is sent.
    void SendEquation();

    // --- The equation chain (EquationChain.cpp) ---

    // An equation (the four orders, or one entered order) and its title line are on their way:
    // the chain holds the line and its group until the title line is accepted, refused or given
    // up.
    bool EquationRunning() const { return equationGroup_ >= 0; }
    // The chain ended: its title line was accepted (EquationTitleAccepted), or it ended
    // without one.
    void EquationEnded();
    void EquationTitleAccepted();
    // The line went away under the chain (the logger switched off or unplugged).
    void EquationLineLost();
    // Each main tick: a chain whose line was given up or refused ends; a choice that waited for
    // a line in flight is made once that line is done.
    void EquationTick();
    // After every accepted reply: a choice that waited is made once no write line is in flight.
    void RunWaitingChoice();
    // What a stop now would leave undone, while an equation holds the line.
    std::string HalfDoneText() const;
    // An interrupt: the equation ends after the line in flight; while the history still reads
    // its group, none of its lines has gone and it ends at once.
    void StopEquation();
    // How much of the last equation the logger has taken ("2 of 5 lines of the equation for
    // group 4").
    std::string EquationProgress() const;
    // "mV", "mA", "Dec.", "S.N." chosen.
    void optmV_Click();
    void optmA_Click();
    void optDec_Click();
    void optSN_Click();
    NumberForm DisplayForm() const;

    // --- Title, units and sampling (TitleAndSampling.cpp) ---

    // False when no title line went out (no group, title or units unknown, or refused).
    bool SendTitle();
    void SendNOS();
    void txtTitle_Enter();
    void txtEngUnits_Enter();
    void txtTitle_Change();
    void txtEngUnits_Change();
    void cmbReading_Click();
    void cmbBursts_Click();

    // --- Auto-gain (AutoGain.cpp) ---

    void SetSensorDisplay();
    void SendGains();
    void cmbTGains_Click();
    void OptionNormGain_Click();
    void OptionRvrsGain_Click();
    // A gain box edited: gain n (1 to 4) takes the box's value.
    void TextG_Change(int n);
    void btnOrbelinDefault_Click();
    void btnHQuarnDefault_Click();
    // Leaving the AUTO-GAIN tab with a group selected: the gain list is rebuilt from the gains,
    // which are sent (SGV, then NOS, then the group is read again).
    void LeaveAutoGainTab();
    // The multiplier of gain number n (1 to 4, the gain list's item value); 0 outside.
    int RangeGain(int gainNumber) const;

    // Multipliers of gain ranges 1 to 4.
    std::array<int16_t, 4> GainValue{};
    // "x1, x10, x100": the gains in use, for the quick calibration's "Gain Values:" box.
    std::string GainsSummary;
    // "NOS ", the group digit and the sampling byte as read: the line that reproduces the
    // group's sampling, for the settings save.
    std::string SavedSamplingCmd;
    // After an auto-gain change: the group is read again once the logger has its title line.
    bool reselectAfterTitle = false;
    // Watchdog resumptions of the current group load since it last made progress.
    int resumeCount = 0;

    // Hooks for the settings save and the command line: every decoded block (step, gain set,
    // the block), and the end of a four-gain-set walk.
    std::function<void(const GroupBlock&)> onBlockDecoded;
    std::function<void()> onWalkDone;
    // A walk whose blocks did not read the same twice in five reads ended; the message is shown.
    std::function<void()> onWalkFailed;
    // Blocks read by walks and re-read because two reads differed (for the cost of checking).
    int blocksReread = 0;

    // The title and the units the boxes show came from the logger or from the user: only then
    // may a title line carry them.
    bool titleKnown = false;
    bool unitsKnown = false;

private:
    // A group or gain choice made while a write line was in flight, made once it is done.
    struct WaitingChoice {
        int group = -1;
        int gainEntry = -1;  // -1: a group choice
    };

    void ShowAutoGainGroup();
    void ShowDemoGains();
    void BeginEquation();
    void SendFirstLine(const std::string& line);
    bool WriteLineInFlight() const;
    bool RefuseDuringEquation(bool gainChoice);
    bool WaitForLineInFlight(bool gainChoice);
    bool BlockAgreed(const GroupBlock& block);
    void WalkFailed();
    bool AbandonRunningLoad();
    bool ChainRunning() const;
    void DecodeTitle(const GroupBlock& block);
    void DecodeInformation(const GroupBlock& block);
    void DecodeOrder(const GroupBlock& block, int order);
    void ShowGroupLoaded();
    void ShowCoefficient(int order, double millivolts);
    void RewriteCoefficients(bool toMilliamp, bool formChange, NumberForm form);
    void EntryChanged(TextBox& box);
    int GainIndex() const;
    static void RebuildGainList(ComboBox& list, const std::array<int, 4>& gains);

    void NoteLoggerTitle(int groupIndex, std::string title);
    // The records tab's title box takes the title of `group` when that is the group chosen
    // there.
    void ShowDownloadTitle(int group, const std::string& title);

    Engine& e_;
    std::map<int, std::string> loggerTitles_;
    std::string titlesOf_;  // the identification of the logger the titles are from
    int fetchGroup_ = -1;   // the group of the read last sent
    int equationGroup_ = -1;
    int lastEquationGroup_ = -1;
    // The group and gain entry whose fetch was last started: what the fields show, and what the
    // lists show again when a choice is refused.
    int shownGroup_ = -1;
    int shownGain_ = 0;
    int equationGain_ = 0;
    bool stopEquation_ = false;
    int equationOrders_ = 0;  // lines of the chain: its orders and the title line
    int equationCoefficients_ = 0;  // of them coefficient lines
    int equationSent_ = 0;    // of them accepted
    std::optional<WaitingChoice> waitingChoice_;
    BlockVote blockVote_;  // a walk's reads of the step so far
    // What the logger holds for each order of the group and range shown, in millivolt terms,
    // as last read or accepted; empty where not known.
    std::array<std::optional<double>, kOrders> loggerOrders_{};
};

}  // namespace kv
