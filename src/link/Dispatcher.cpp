#include "link/Dispatcher.h"

#include <algorithm>

#include "engine/Engine.h"
#include "link/FirmwareVersion.h"
#include "setup/SetupBlock.h"

namespace kv {

namespace {

// "SCV " + group digit + slot digit, the slot being gain index x 4 + order. The box turns in
// step only when the line was for the group and gain range it shows.
void ColourConfirmedCoefficient(Engine& e, const std::string& reply) {
    constexpr size_t kGroupDigit = 4;
    constexpr size_t kSlotDigit = 5;
    constexpr int kOrdersPerSlotSet = 4;
    if (reply.size() <= kSlotDigit) return;
    const auto digit = [&](size_t at) -> int {
        const char c = reply[at];
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    const int group = digit(kGroupDigit);
    const int slot = digit(kSlotDigit);
    if (group < 0 || slot < 0 || group != e.groups.SelectedGroup()) return;
    const int shownGain = std::max(e.form.cmbGain.listIndex, 0);
    if (slot / kOrdersPerSlotSet != shownGain) return;
    Form& f = e.form;
    TextBox* boxes[] = {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3};
    boxes[slot % kOrdersPerSlotSet]->back = kInStep;
    constexpr size_t kDigitsAt = 7;  // "SCV " + group + slot + " "
    constexpr size_t kDigits = 10;
    if (reply.size() >= kDigitsAt + kDigits) {
        e.groups.CoefficientConfirmed(slot % kOrdersPerSlotSet, reply.substr(kDigitsAt, kDigits));
    }
}

}  // namespace

void Dispatcher::Dispatch() {
    // A follow-up line clears EchoString when it is queued, so keep the reply.
    const std::string reply = e_.xmt.EchoString;
    // Before any follow-up: the chain that this line may end is recorded with it.
    if (reply.starts_with("SCV ")) e_.history.CoefficientAccepted(reply, !e_.LoadingFile);
    ColourConfirmedFields(reply);
    e_.setup.SetupLineAccepted(reply);
    DecodeSetupBlockIfAny(reply);
    FreeTransmitter();
    StartFollowUp(reply);
    // A group or gain chosen while a write line was in flight is made once the line is done.
    e_.groups.RunWaitingChoice();
}

void Dispatcher::ColourConfirmedFields(const std::string& reply) {
    Form& f = e_.form;
    if (reply.starts_with("STT ")) {
        e_.groups.TitleLineAccepted(reply);
        f.txtEngUnits.back = kInStep;
        f.ComboQCunits.back = kInStep;
        f.txtTitle.back = kInStep;
        f.TextChName.back = kInStep;
    } else if (reply.starts_with("WRM ")) {
        f.cmbWarmUp.back = kInStep;
    } else if (reply.starts_with("SOV ")) {
        f.cmbVoltage.back = kInStep;
    } else if (reply.starts_with("TBW ")) {
        f.txtLogInterval.back = kInStep;
    } else if (reply.starts_with("BLT ")) {
        f.cmbBLTime.back = kInStep;
    } else if (reply.starts_with("SCV ") && e_.QCsendNum == 0) {
        ColourConfirmedCoefficient(e_, reply);
    } else if (reply.starts_with("NOS ")) {
        f.cmbGain.back = kInStep;
        f.cmbBursts.back = kInStep;
        f.cmbReading.back = kInStep;
    }
}

void Dispatcher::DecodeSetupBlockIfAny(const std::string& reply) {
    setupReadFailed_ = false;
    if (!IsSetupFetchReply(reply)) return;
    if (!ParseSetupReply(reply)) {
        // Wrong length or damaged data: the watchdog asks again, a few times, then tells the
        // user. Asking again at once would repeat for as long as the logger answers so.
        setupReadFailed_ = true;
        return;
    }
    e_.xmt.RetryErrCtr = 0;
    e_.FlagLoad = true;
    e_.form.lblHitEnter.visible = false;
    e_.setup.DecodeSetupBlock();
    e_.FlagLoad = false;
    e_.SetupLoaded = true;
}

void Dispatcher::FreeTransmitter() {
    e_.xmt.xmtString.clear();
    e_.xmt.ChrIndex = 0;
    e_.xmt.SrvTimerCount();
    e_.port.clearInput();
    // From now on data the logger sends unasked raises receive events.
    e_.port.setRThreshold(1);
}

// Each row either ends the dispatch or lets the later rows run, in this order.
void Dispatcher::StartFollowUp(const std::string& reply) {
    if (reply.starts_with("SGV ")) {
        if (e_.LoadingFile) {
            e_.settingsLoad.SendSamplingAfterGains(reply);
        } else {
            e_.groups.SendNOS();
        }
        return;
    }
    if (reply.starts_with("NOS ") && e_.ReselectGroupOnNOS) {
        e_.ReselectGroupOnNOS = false;
        // The group is read again once its title line (below) is in: started now, the fetch
        // would hold the transmitter and the title line would be refused as "BUSY".
        e_.groups.reselectAfterTitle = true;
    }
    if (reply.starts_with("STT ") && e_.groups.EquationRunning()) {
        // The title line ends an equation: the group and the line are free again.
        e_.groups.EquationTitleAccepted();
        return;
    }
    if (reply.starts_with("STT ") && e_.groups.reselectAfterTitle) {
        e_.groups.reselectAfterTitle = false;
        e_.groups.ReselectQuickCalibrationGroup();
    }
    if (reply.starts_with("SCV ") && e_.QCsendNum != 0) {
        e_.quickCal.SendQCResults();
        return;
    }
    if (e_.LoadingFile) {
        e_.settingsLoad.SendNextFileLine();
        return;
    }
    if (reply.starts_with("STM ")) {
        // The date goes only after the logger has taken the time.
        e_.xmt.SendCommand(e_.setup.PendingDateCmd);
        return;
    }
    if (reply.starts_with("GED XA6") && e_.survey.Running()) {
        e_.survey.Reply(reply);
        return;
    }
    if (reply.starts_with("GED XA6") && reply.size() == kGroupReplyLength) {
        e_.groups.GroupBlockReply();
        return;
    }
    if (reply.starts_with("SCV ")) {
        e_.groups.CoefficientAccepted();
    }
    if (reply.starts_with("NOS ")) {
        e_.groups.SendTitle();
    }
    if (reply.starts_with("DLD ")) {
        e_.records.download.BeginDownload();
        return;
    }
    if (HasSetupBlock(e_.FirmwareVersion) && !e_.SetupLoaded && !setupReadFailed_) {
        e_.xmt.SendCommand(std::string(kSetupFetchLine));
    }
}

}  // namespace kv
