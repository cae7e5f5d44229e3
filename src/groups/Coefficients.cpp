#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "groups/CoefficientCodec.h"
#include "groups/GroupCommands.h"
#include "groups/Groups.h"

namespace kv {

namespace {

// Decimal places of a typed coefficient, and of the view and form switches.
constexpr int kEntryPrecision = 14;

std::array<TextBox*, kOrders> orderBoxes(Form& f) {
    return {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3};
}

std::array<Label*, kOrders> unitLabels(Form& f) {
    return {nullptr, &f.O1Label, &f.O2Label, &f.O3Label};
}

const char* unitText(int order, bool milliamp) {
    static constexpr const char* kMillivolt[] = {"", "* mV", "* mV^2", "* mV^3"};
    static constexpr const char* kMilliamp[] = {"", "* mA", "* mA^2", "* mA^3"};
    return milliamp ? kMilliamp[order] : kMillivolt[order];
}

bool validOrder(int order) {
    return order >= 0 && order < kOrders;
}

}  // namespace

NumberForm Groups::DisplayForm() const {
    return e_.form.optDec.value ? NumberForm::Decimal : NumberForm::Scientific;
}

std::string Groups::EncodeCoefficient(double v, int order) {
    std::optional<std::string> digits = EncodeCoefficientDigits(v, order);
    if (digits) return *digits;
    const CoefficientLimit& limit = EncoderLimit(order);
    e_.Msg(limit.message, limit.title);
    return {};
}

std::string Groups::DecodeCoefficient(std::string_view digits, int order) {
    const std::optional<double> value = DecodeCoefficientDigits(digits, order);
    if (!value) return {};
    return Sround(*value, DecodePrecision(order), DisplayForm());
}

void Groups::ShowCoefficient(int order, double millivolts) {
    Form& f = e_.form;
    const bool milliamp = f.optmA.value;
    TextBox& box = *orderBoxes(f)[static_cast<size_t>(order)];
    if (order == 0) {
        box.text = Sround(millivolts, DecodePrecision(order), DisplayForm());
        return;
    }
    box.text = milliamp ? NumberText(millivolts * MilliampFactor(order))
                        : Sround(millivolts, DecodePrecision(order), DisplayForm());
    unitLabels(f)[static_cast<size_t>(order)]->caption = unitText(order, milliamp);
}

void Groups::CoefficientConfirmed(int order, std::string_view digits) {
    if (!validOrder(order)) return;
    if (const auto value = DecodeCoefficientDigits(digits, order)) {
        loggerOrders_[static_cast<size_t>(order)] = *value;
    }
}

void Groups::ShowLoggerCoefficient(int order) {
    if (!validOrder(order)) return;
    const std::optional<double>& held = loggerOrders_[static_cast<size_t>(order)];
    if (!held) return;
    ShowCoefficient(order, *held);
    orderBoxes(e_.form)[static_cast<size_t>(order)]->back = kInStep;
}

void Groups::SendCoefficient(int order) {
    // 1.
    if (!validOrder(order)) return;
    Form& f = e_.form;
    const int group = SelectedGroup();
    if (group < 0) return;
    // 2, 3.
    TextBox& box = *orderBoxes(f)[static_cast<size_t>(order)];
    double v = BoxNumber(box.text);
    if (f.optmA.value) v /= MilliampFactor(order);
    // 4.
    const std::string digits = EncodeCoefficient(v, order);
    box.back = kWhite;
    if (digits.empty()) {
        // The box does not keep a value the logger never took.
        ShowLoggerCoefficient(order);
        // A refused order ends the equation here: sending the lower orders would leave the
        // logger with a mixture, and resuming would only meet the same refusal again. The
        // boxes not sent stay white.
        if (!e_.CurveLoad && e_.FetchNum != 0) {
            e_.FetchNum = 0;
            ModifyCurves(true);
        }
        EquationEnded();
        return;
    }
    // 5. The first line of an equation takes the line and the group for the whole chain; the
    // settings load and the quick calibration's results run chains of their own.
    int gainIndex = f.cmbGain.listIndex;
    if (gainIndex < 0) gainIndex = 0;
    const std::string line = CoefficientLine(group, gainIndex, order, digits);
    if (EquationRunning() || e_.LoadingFile || e_.QCsendNum != 0) {
        e_.xmt.SendCommand(line);
        return;
    }
    if (!e_.xmt.LineFree()) return;
    const auto acting = e_.xmt.TakeLine(LineUser::Equation);
    BeginEquation();
    // The history records the group's whole memory before the first line: what the window has
    // not read of it is read now, once per group and logger.
    const bool surveying = e_.survey.Start(group, [this, line](bool lineWorks) {
        if (!lineWorks) {
            EquationEnded();
            return;
        }
        SendFirstLine(line);
    });
    if (!surveying) SendFirstLine(line);
}

void Groups::SendFirstLine(const std::string& line) {
    e_.history.ChainStarted(equationGroup_, equationGain_, equationCoefficients_);
    if (!e_.xmt.SendCommand(line)) EquationEnded();
}

void Groups::txtOrder_Enter(int order) {
    if (!validOrder(order) || e_.CurveLoad) return;
    Form& f = e_.form;
    TextBox& box = *orderBoxes(f)[static_cast<size_t>(order)];
    f.lblHitEnter3.visible = false;
    const CoefficientLimit& limit = EntryLimit(order, f.optmA.value);
    if (!(std::fabs(BoxNumber(box.text)) <= limit.limit)) {
        e_.Msg(limit.message, limit.title);
        if (e_.DemoMode) box.back = kInStep;
        // The box does not keep a value the logger never took.
        ShowLoggerCoefficient(order);
        return;
    }
    box.text = Sround(box.text, kEntryPrecision, DisplayForm());
    SendCoefficient(order);
    // The box stays white until the logger accepts the line (the dispatcher colours it); with
    // nothing to send, the demo takes the value at once.
    if (e_.DemoMode) box.back = kInStep;
}

void Groups::txtOrder_Change(int order) {
    if (!validOrder(order)) return;
    EntryChanged(*orderBoxes(e_.form)[static_cast<size_t>(order)]);
}

void Groups::EntryChanged(TextBox& box) {
    if (e_.CurveLoad || e_.FlagLoad) return;
    e_.form.lblHitEnter3.visible = true;
    box.back = kWhite;
}

void Groups::CoefficientAccepted() {
    if (EquationRunning()) ++equationSent_;
    if (stopEquation_) {
        // Interrupted: nothing after the line that was in flight.
        e_.FetchNum = 0;
        EquationEnded();
        return;
    }
    if (e_.FetchNum == 0) {
        // The title line carries the title and units shown; one never read nor typed would
        // blank the group's own in the logger, so the chain ends without it.
        if (!SendTitle()) EquationEnded();
        return;
    }
    resumeCount = 0;
    --e_.FetchNum;
    SendCoefficient(e_.FetchNum);
    if (e_.FetchNum == 0) {
        e_.CurveLoad = false;
        ModifyCurves(true);
    }
}

void Groups::SendEquation() {
    Form& f = e_.form;
    const auto boxes = orderBoxes(f);
    // Every order is checked before the first line leaves: a refusal half-way would leave a new
    // order 3 over the old lower orders.
    for (int order = kOrders - 1; order >= 0; --order) {
        double v = BoxNumber(boxes[static_cast<size_t>(order)]->text);
        if (f.optmA.value) v /= MilliampFactor(order);
        if (EncodeCoefficient(v, order).empty()) return;
    }
    e_.FetchNum = kOrders - 1;
    SendCoefficient(kOrders - 1);
    if (!EquationRunning()) e_.FetchNum = 0;
}

void Groups::RewriteCoefficients(bool toMilliamp, bool formChange, NumberForm form) {
    Form& f = e_.form;
    e_.CurveLoad = true;
    const auto boxes = orderBoxes(f);
    for (int order = kOrders - 1; order >= 0; --order) {
        TextBox& box = *boxes[static_cast<size_t>(order)];
        if (formChange) {
            box.text = Sround(box.text, kEntryPrecision, form);
            continue;
        }
        if (order == 0) continue;
        const double factor = MilliampFactor(order);
        const double value = BoxNumber(box.text);
        box.text = Sround(toMilliamp ? value * factor : value / factor, kEntryPrecision, form);
        unitLabels(f)[static_cast<size_t>(order)]->caption = unitText(order, toMilliamp);
    }
    if (!formChange) f.Label13.caption = toMilliamp ? "mA" : "mV";
    e_.CurveLoad = false;
}

void Groups::optmV_Click() {
    if (e_.CurveLoad) return;
    RewriteCoefficients(false, false, DisplayForm());
}

void Groups::optmA_Click() {
    if (e_.CurveLoad) return;
    RewriteCoefficients(true, false, DisplayForm());
}

void Groups::optDec_Click() {
    if (e_.CurveLoad) return;
    RewriteCoefficients(false, true, NumberForm::Decimal);
}

void Groups::optSN_Click() {
    if (e_.CurveLoad) return;
    RewriteCoefficients(false, true, NumberForm::Scientific);
}

}  // namespace kv
