#include "link/Dispatcher.h"

#include "engine/Engine.h"
#include "link/FirmwareVersion.h"
#include "setup/SetupBlock.h"

namespace kv {

void Dispatcher::Dispatch() {
    // A follow-up line clears EchoString when it is queued, so keep the reply.
    const std::string reply = e_.xmt.EchoString;
    ColourConfirmedFields(reply);
    e_.setup.SetupLineAccepted(reply);
    DecodeSetupBlockIfAny(reply);
    FreeTransmitter();
    StartFollowUp(reply);
}

void Dispatcher::ColourConfirmedFields(const std::string& reply) {
    Form& f = e_.form;
    if (reply.starts_with("STT ")) {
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
        // Character 6 is the coefficient's order: "SCV " + group digit + order digit.
        const char order = reply.size() > 5 ? reply[5] : '\0';
        TextBox* boxes[] = {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3};
        if (order >= '0' && order <= '3') boxes[order - '0']->back = kInStep;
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
