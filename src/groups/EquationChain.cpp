#include <string>

#include "engine/Engine.h"
#include "groups/Groups.h"

namespace kv {

namespace {

constexpr const char* kCommWarning = "Communications Warning:";

}  // namespace

// The chain that starts with the coefficient about to be offered: its lines are its orders
// (FetchNum counts the lower ones still to come) and, when it can be sent, the title line.
void Groups::BeginEquation() {
    equationGroup_ = SelectedGroup();
    equationGain_ = e_.form.cmbGain.listIndex < 0 ? 0 : e_.form.cmbGain.listIndex;
    equationOrders_ = e_.FetchNum + 1 + (titleKnown && unitsKnown ? 1 : 0);
    equationCoefficients_ = e_.FetchNum + 1;
    equationSent_ = 0;
    stopEquation_ = false;
    e_.history.ChainComing();
}

void Groups::EquationEnded() {
    if (!EquationRunning()) return;
    lastEquationGroup_ = equationGroup_;
    equationGroup_ = -1;
    // Cut while the history's reads ran: nothing of the equation was sent.
    e_.survey.Abandon();
    stopEquation_ = false;
    e_.xmt.ReleaseLine(LineUser::Equation);
    // A chain cut short (an order given up and not resumed) leaves no countdown behind for the
    // next group's fetch to trip over.
    if (!e_.CurveLoad && e_.FetchNum != 0) {
        e_.FetchNum = 0;
        ModifyCurves(true);
    }
    // Once the chain has let go of the line: a box about the history must find it ended.
    e_.history.ChainEnded();
    RunWaitingChoice();
}

void Groups::StopEquation() {
    if (e_.survey.Running()) {
        EquationEnded();
        return;
    }
    stopEquation_ = EquationRunning();
}

void Groups::EquationTitleAccepted() {
    if (EquationRunning()) ++equationSent_;
    EquationEnded();
}

void Groups::EquationLineLost() {
    if (!EquationRunning()) return;
    e_.FetchNum = 0;
    EquationEnded();
    e_.Msg("Keldervox disconnected.\rThe equation was not sent whole: the Keldervox holds " +
               EquationProgress() + ". Send it again once the Keldervox is back.",
           "Communications Error:");
}

void Groups::EquationTick() {
    // Between two lines of the chain the transmitter is never idle: the next line leaves in the
    // same reply. Idle with no order still to come means the line was given up or refused.
    if (EquationRunning() && !e_.xmt.busy() && e_.FetchNum == 0) EquationEnded();
    RunWaitingChoice();
}

// A line that writes into the group shown: a new choice lets it finish rather than cutting it
// off (a cut coefficient or gains line would be lost without a word). Reads are abandoned.
bool Groups::WriteLineInFlight() const {
    if (e_.LoadingFile || e_.SaveGroup != 0 || !e_.xmt.busy()) return false;
    const std::string& line = e_.xmt.xmtString;
    return line.starts_with("SCV ") || line.starts_with("STT ") || line.starts_with("NOS ") ||
           line.starts_with("SGV ");
}

void Groups::RunWaitingChoice() {
    if (!waitingChoice_ || EquationRunning() || WriteLineInFlight()) return;
    const WaitingChoice choice = *waitingChoice_;
    waitingChoice_.reset();
    Form& f = e_.form;
    f.cmbCurveNum.listIndex = choice.group;
    if (choice.gainEntry < 0) {
        cmbCurveNum_Click();
        return;
    }
    f.cmbGain.listIndex = choice.gainEntry;
    cmbGain_Click();
}

// An equation (also one entered order and its title line) goes to the group and gain range it
// was made for, whole: it holds the line, the lists show its group and range again and the
// choice is not made.
bool Groups::RefuseDuringEquation(bool gainChoice) {
    if (!EquationRunning()) return false;
    Form& f = e_.form;
    f.cmbCurveNum.listIndex = equationGroup_;
    f.cmbQCch.listIndex = equationGroup_;
    if (gainChoice) f.cmbGain.listIndex = equationGain_;
    e_.Msg(e_.survey.Running() ? e_.xmt.WaitText() : WaitForOwnerText(LineUser::Equation),
           kCommWarning);
    return true;
}

// The lists show the group and range the line writes into until it is done: the lines that
// follow it (the sampling and title lines after gains) take their group from the list.
bool Groups::WaitForLineInFlight(bool gainChoice) {
    if (!WriteLineInFlight()) return false;
    Form& f = e_.form;
    waitingChoice_ = WaitingChoice{f.cmbCurveNum.listIndex, gainChoice ? f.cmbGain.listIndex : -1};
    f.cmbCurveNum.listIndex = shownGroup_;
    f.cmbQCch.listIndex = shownGroup_;
    if (gainChoice) f.cmbGain.listIndex = shownGain_;
    return true;
}

std::string Groups::EquationProgress() const {
    const int group = EquationRunning() ? equationGroup_ : lastEquationGroup_;
    return std::to_string(equationSent_) + " of " + std::to_string(equationOrders_) +
           " lines of the equation for group " + std::to_string(group + 1);
}

std::string Groups::HalfDoneText() const {
    return "An equation is being sent: stopped now, the Keldervox would hold " +
           EquationProgress() + ", part of the new equation beside the old.";
}

}  // namespace kv
