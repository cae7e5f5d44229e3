#include "setup/SetupOptions.h"

#include <algorithm>

#include "engine/Engine.h"
#include "setup/SetupBlock.h"
#include "setup/SetupCommands.h"
#include "setup/SetupLists.h"
#include "setup/TimeEntry.h"

namespace kv {

namespace {

// The display-mode lines are RST lines and, like the identification line, go out after a CR.
std::string WithLeadingCR(const std::string& line) {
    return std::string(1, kCR) + line;
}

// A code the list cannot show selects its nearest end instead of nothing.
void SelectClamped(ComboBox& list, int entry) {
    if (list.items.empty()) {
        list.listIndex = -1;
        return;
    }
    list.listIndex = std::clamp(entry, 0, list.listCount() - 1);
}

}  // namespace

void SetupOptions::InitialiseLists() {
    Form& f = e_.form;
    FillBacklightTimeList(f.cmbBLTime);
    FillVoltageList(f.cmbVoltage);
    FillWarmUpList(f.cmbWarmUp);
}

void SetupOptions::DecodeSetupBlock() {
    const auto block = ParseSetupReply(e_.xmt.EchoString);
    if (!block) return;
    Form& f = e_.form;
    const double fw = e_.FirmwareVersion;
    const bool secondsList = UsesSecondsWarmUpList(fw);

    // 1. Keep the change handlers quiet while the controls are filled.
    e_.FlagLoad = true;
    f.lblHitEnter.visible = false;

    // 2. Warm-up list in the firmware's form.
    MatchWarmUpListToFirmware(f.cmbWarmUp, secondsList);

    // 3. Warm-up selection.
    const int warmUp = block->bytes[kWarmUpByte];
    SelectClamped(f.cmbWarmUp, WarmUpEntry(warmUp, secondsList));

    // 4. Warm-up line from the raw byte.
    SavedWarmUpCmd = SavedWarmUpFromBlock(warmUp);
    f.cmbWarmUp.back = kInStep;

    // 5. Sensor voltage.
    const std::string& voltageDigits = block->digits[kVoltageByte];
    SelectClamped(f.cmbVoltage, VoltageEntry(voltageDigits, block->bytes[kVoltageByte]));
    SavedVoltageCmd = "SOV " + voltageDigits;
    f.cmbVoltage.back = kInStep;

    // 6. Backlight.
    const BacklightSetting backlight = DecodeBacklight(block->bytes[kBacklightByte]);
    f.cmbBLTime.back = kInStep;
    f.optLow.value = backlight.lowPower;
    f.optHigh.value = !backlight.lowPower;
    SavedBacklightCmd = backlight.savedCmd;
    if (backlight.autoShutOff) {
        f.cmbBLTime.enabled = true;
        f.optSetInterval.value = true;
        f.optBkLghtMan.value = false;
        SelectClamped(f.cmbBLTime, backlight.timeEntry);
    } else {
        f.optBkLghtMan.value = true;
        f.cmbBLTime.enabled = false;
        f.optSetInterval.value = false;
    }

    // 7. Logging interval.
    const std::string interval = IntervalText(*block);
    f.txtLogInterval.text = interval;
    LastInterval = interval;
    f.txtLogInterval.back = kInStep;
    SavedIntervalCmd = IntervalCmd(interval);

    // 8. Display mode.
    const bool showTitle = DisplayShowsTitle(block->bytes[kDisplayByte]);
    f.optTitle.value = showTitle;
    f.optDateTime.value = !showTitle;
    SavedDisplayCmd = DisplayModeCmd(showTitle, fw);

    // 9. Done; the dispatcher frees the transmitter.
    for (const Kind kind : {Kind::Display, Kind::Backlight, Kind::Voltage, Kind::WarmUp}) {
        Confirm(kind);
    }
    confirmed_.known = true;
    e_.FlagLoad = false;
    e_.SetupLoaded = true;
}

// ---- Display mode ----------------------------------------------------------------------------

void SetupOptions::optTitle_Click() {
    if (e_.FlagLoad) return;
    Offer(Kind::Display, WithLeadingCR(kDisplayTitleCmd), kDisplayTitleCmd);
}

void SetupOptions::optDateTime_Click() {
    if (e_.FlagLoad) return;
    // Below 1.08 the date-and-time line is the identification line itself; its reply is
    // handled as an identification.
    const std::string line = DisplayModeCmd(false, e_.FirmwareVersion);
    Offer(Kind::Display, WithLeadingCR(line), line);
}

// ---- Date and time ---------------------------------------------------------------------------

void SetupOptions::optPCTime_Click() {
    Form& f = e_.form;
    for (Label* label : {&f.timeLabel, &f.dateLabel}) {
        label->visible = true;
        label->enabled = true;
    }
    for (TextBox* box : {&f.txtTime, &f.txtDate}) {
        box->visible = false;
        box->enabled = false;
    }
    f.lblHitEnter.visible = false;
}

void SetupOptions::optManualTime_Click() {
    Form& f = e_.form;
    for (Label* label : {&f.timeLabel, &f.dateLabel}) {
        label->visible = false;
        label->enabled = false;
    }
    f.txtTime.text = f.timeLabel.caption;
    f.txtDate.text = f.dateLabel.caption;
    for (TextBox* box : {&f.txtTime, &f.txtDate}) {
        box->visible = true;
        box->enabled = true;
    }
}

void SetupOptions::SendDateTimeNow() {
    Form& f = e_.form;
    if (f.optPCTime.value) {
        const LocalTime now = e_.clock.now();
        e_.xmt.SendCommand(TimeCmd(ClockTimeText(now)));
        PendingDateCmd = DateCmd(ClockDateText(now));
        return;
    }
    const bool sent = CheckDateTime();
    f.lblHitEnter.visible = false;
    // Demo mode has no logger to confirm the lines; a refused entry is not marked in step.
    if (sent && e_.DemoMode) {
        f.txtTime.back = kInStep;
        f.txtDate.back = kInStep;
    }
}

bool SetupOptions::CheckDateTime() {
    const EntryCheck time = CheckTimeEntry(e_.form.txtTime.text);
    if (!time.ok()) {
        e_.Msg(time.error, kEntryErrorTitle);
        return false;
    }
    const EntryCheck date = CheckDateEntry(e_.form.txtDate.text);
    if (!date.ok()) {
        e_.Msg(date.error, kEntryErrorTitle);
        return false;
    }
    // The date follows once the logger has accepted the time (see the dispatcher).
    PendingDateCmd = DateCmd(date.text);
    e_.xmt.SendCommand(TimeCmd(time.text));
    return true;
}

void SetupOptions::txtTime_Change() {
    if (e_.FlagLoad) return;
    e_.form.lblHitEnter.visible = true;
    e_.form.txtTime.back = kWhite;
}

void SetupOptions::txtDate_Change() {
    if (e_.FlagLoad) return;
    e_.form.lblHitEnter.visible = true;
    e_.form.txtDate.back = kWhite;
}

void SetupOptions::txtTime_Enter() {
    e_.form.lblHitEnter.visible = false;
    CheckDateTime();
}

void SetupOptions::txtDate_Enter() {
    e_.form.lblHitEnter.visible = false;
    CheckDateTime();
}

// ---- Logging interval ------------------------------------------------------------------------

void SetupOptions::IntervalEntered(bool byEnterKey) {
    Form& f = e_.form;
    // Service words share the box with the interval and are tried first.
    if (e_.hidden.Handle(f.txtLogInterval.text)) return;

    const EntryCheck interval = CheckIntervalEntry(f.txtLogInterval.text);
    if (!interval.ok()) {
        e_.Msg(interval.error, kEntryErrorTitle);
        return;
    }
    LastInterval = interval.text;
    const std::string line = IntervalCmd(interval.text);
    Offer(Kind::Interval, line, line);
    f.lblHitEnter.visible = false;
    // Demo mode has no logger to accept the line, so the box is marked in step at once; a
    // refused entry is not.
    if (byEnterKey && e_.DemoMode) f.txtLogInterval.back = kInStep;
}

void SetupOptions::txtLogInterval_Change() {
    if (e_.FlagLoad) return;
    e_.form.lblHitEnter.visible = true;
    e_.form.txtLogInterval.back = kWhite;
}

// ---- Backlight, sensor voltage, warm-up ------------------------------------------------------

void SetupOptions::SendBackLight() {
    if (e_.FlagLoad) return;
    Form& f = e_.form;
    f.cmbBLTime.back = kWhite;
    const std::string line =
        BacklightCmd(f.optSetInterval.value, f.cmbBLTime.itemData(), f.optLow.value);
    Offer(Kind::Backlight, line, line);
    if (e_.DemoMode) f.cmbBLTime.back = kInStep;
}

void SetupOptions::optBkLghtMan_Click() {
    e_.form.cmbBLTime.enabled = e_.form.optSetInterval.value;
    SendBackLight();
}

void SetupOptions::optSetInterval_Click() {
    e_.form.cmbBLTime.enabled = e_.form.optSetInterval.value;
    SendBackLight();
}

void SetupOptions::optLow_Click() {
    SendBackLight();
}

void SetupOptions::optHigh_Click() {
    SendBackLight();
}

void SetupOptions::cmbBLTime_Click() {
    if (e_.FlagLoad) return;
    SendBackLight();
}

void SetupOptions::cmbVoltage_Click() {
    if (e_.FlagLoad) return;
    Form& f = e_.form;
    f.cmbVoltage.back = kWhite;
    const std::string line = SensorVoltageCmd(f.cmbVoltage.itemData());
    Offer(Kind::Voltage, line, line);
    if (e_.DemoMode) f.cmbVoltage.back = kInStep;
}

void SetupOptions::cmbWarmUp_Click() {
    Form& f = e_.form;
    f.cmbWarmUp.back = kWhite;
    if (e_.FlagLoad) return;
    // The code follows the list on show, which is the firmware's list once the setup block has
    // been read. Firmware that has no setup block keeps the start-up list, whose item values
    // are already tenths of a second.
    const int code = WarmUpCode(f.cmbWarmUp.itemData(), IsSecondsWarmUpList(f.cmbWarmUp));
    const std::string line = WarmUpCmd(code);
    Offer(Kind::WarmUp, line, line);
    if (e_.DemoMode) f.cmbWarmUp.back = kInStep;
}

// ---- Changes on their way to the logger ------------------------------------------------------

void SetupOptions::Offer(Kind kind, const std::string& line, std::string saved) {
    if (e_.DemoMode) {
        // Nothing is sent in the demo; the change stands as the demo logger's value.
        *SavedLine(kind) = std::move(saved);
        Confirm(kind);
        return;
    }
    if (!e_.xmt.SendCommand(line)) {
        Restore(kind);
        return;
    }
    pending_ = PendingLine{kind, line, std::move(saved)};
}

void SetupOptions::SetupLineAccepted(const std::string& reply) {
    if (!pending_ || !reply.starts_with(pending_->line)) return;
    *SavedLine(pending_->kind) = std::move(pending_->saved);
    Confirm(pending_->kind);
    pending_.reset();
}

void SetupOptions::SetupLineFailed(bool linkLost) {
    if (!pending_) return;
    const PendingLine failed = std::move(*pending_);
    pending_.reset();
    Restore(failed.kind);
    if (linkLost) {
        e_.Msg(
            "Keldervox disconnected.\rThis change was not confirmed and is not in the "
            "Keldervox: " +
                failed.saved,
            "Communications Error:");
    }
}

std::string* SetupOptions::SavedLine(Kind kind) {
    switch (kind) {
        case Kind::Display:
            return &SavedDisplayCmd;
        case Kind::Interval:
            return &SavedIntervalCmd;
        case Kind::Backlight:
            return &SavedBacklightCmd;
        case Kind::Voltage:
            return &SavedVoltageCmd;
        case Kind::WarmUp:
            return &SavedWarmUpCmd;
    }
    return &SavedDisplayCmd;
}

void SetupOptions::Confirm(Kind kind) {
    const Form& f = e_.form;
    Confirmed& c = confirmed_;
    switch (kind) {
        case Kind::Display:
            c.optTitle = f.optTitle;
            c.optDateTime = f.optDateTime;
            break;
        case Kind::Backlight:
            c.cmbBLTime = f.cmbBLTime;
            c.optBkLghtMan = f.optBkLghtMan;
            c.optSetInterval = f.optSetInterval;
            c.optLow = f.optLow;
            c.optHigh = f.optHigh;
            break;
        case Kind::Voltage:
            c.cmbVoltage = f.cmbVoltage;
            break;
        case Kind::WarmUp:
            c.cmbWarmUp = f.cmbWarmUp;
            break;
        case Kind::Interval:
            break;  // the box keeps the text as typed
    }
}

// Shows the logger's value again. Without a value the logger has confirmed (no setup block
// yet), the control is left as chosen but white, which says it is not in step.
void SetupOptions::Restore(Kind kind) {
    Form& f = e_.form;
    const Confirmed& c = confirmed_;
    const auto restoreList = [&](ComboBox& list, const ComboBox& was) {
        if (!c.known) {
            list.back = kWhite;
            return;
        }
        list.listIndex = was.listIndex;
        list.enabled = was.enabled;
        list.back = kInStep;
    };
    switch (kind) {
        case Kind::Display:
            if (!c.known) return;
            f.optTitle.value = c.optTitle.value;
            f.optDateTime.value = c.optDateTime.value;
            return;
        case Kind::Backlight:
            restoreList(f.cmbBLTime, c.cmbBLTime);
            if (!c.known) return;
            f.optBkLghtMan.value = c.optBkLghtMan.value;
            f.optSetInterval.value = c.optSetInterval.value;
            f.optLow.value = c.optLow.value;
            f.optHigh.value = c.optHigh.value;
            return;
        case Kind::Voltage:
            restoreList(f.cmbVoltage, c.cmbVoltage);
            return;
        case Kind::WarmUp:
            restoreList(f.cmbWarmUp, c.cmbWarmUp);
            return;
        case Kind::Interval:
            f.txtLogInterval.back = kWhite;
            return;
    }
}

}  // namespace kv
