#include "calibration/AssistedCalibration.h"

#include <array>

#include "engine/Engine.h"
#include "engine/TextNumbers.h"
#include "groups/CoefficientCodec.h"
#include "groups/NumberText.h"

namespace kv {

namespace {

constexpr const char* kEntryError = "Entry Error:";
constexpr const char* kWarning = "Warning:";
constexpr const char* kGraphError = "Graph Error:";
constexpr const char* kPointCaption = "Make Datapoint ";
constexpr int kMinGraphPoints = 2;

bool Blank(const std::string& text) {
    return text.empty();
}

}  // namespace

void AssistedCalibration::Command1_Click() {
    Form& f = e_.form;
    // 1.
    if (!e_.DemoMode) {
        if (e_.CurveLoad) {
            e_.Msg("Please wait until group data has finished loading", "Communications Error:");
            return;
        }
        if (!f.txtOrder0.enabled) {
            e_.Msg("You must first select a Group Number,\rthen wait while it loads.", kWarning);
            return;
        }
        e_.sensor.OptAutoGather_Click();
    }
    // A reading left from before (another group, the other unit, the quick calibration) is no
    // reading of this calibration: "Make Datapoint" would record it. The stream fills the field
    // again; in demo mode, where nothing streams, readings are typed.
    f.txtSensorReading.text.clear();
    if (e_.DemoMode) e_.sensor.optManualGather_Click();
    // 2.
    RememberPreviousEquation();
    pointsMilliamp_ = f.optmA.value;
    e_.FlagLoad = true;
    f.frmDataPointCreator.visible = true;
    f.Text10.text.clear();
    ResetDataPoints();
    f.lblCreatorHeading.caption = "Create Data Points for Group # " +
                                  std::to_string(e_.groups.SelectedGroup() + 1) + ":  " +
                                  f.txtTitle.text;
    f.frmGraphPage.visible = false;
    f.frmCaution.visible = false;
    f.frmDPAdjust.visible = false;
    e_.FlagLoad = false;
}

void AssistedCalibration::RememberPreviousEquation() {
    const Form& f = e_.form;
    const std::array<const TextBox*, 4> boxes{&f.txtOrder0, &f.txtOrder1, &f.txtOrder2,
                                              &f.txtOrder3};
    FittedEquation eq;
    eq.order = 1;
    for (int k = 0; k <= 3; ++k) {
        const auto i = static_cast<size_t>(k);
        double c = BoxNumber(boxes[i]->text);
        if (f.optmA.value && k > 0) c /= MilliampFactor(k);
        eq.c[i] = c;
        if (k > 1 && c != 0) eq.order = k;
    }
    PreviousEquationMv = eq;
}

void AssistedCalibration::ResetDataPoints() {
    Form& f = e_.form;
    PointCount = 0;
    f.opt1stOrder.value = false;
    f.opt2ndOrder.value = true;
    f.opt3rdOrder.value = false;
    ShowPointButton();
    f.butDatapoint.back = kPaleGreen;
    f.butCreateCurve.back = kButtonGrey;
}

void AssistedCalibration::ShowPointButton() {
    e_.form.butDatapoint.caption = kPointCaption + std::to_string(PointCount + 1);
}

void AssistedCalibration::butDatapoint_Click() {
    Form& f = e_.form;
    const double y = LeadingNumber(f.Text10.text);
    const double x = LeadingNumber(f.txtSensorReading.text);
    // 1. to 3.
    if (y < 0 || x < 0) {
        e_.Msg("Please; No Netagive Numbers.", kEntryError);
        return;
    }
    if (Blank(f.Text10.text)) {
        e_.Msg("You must first enter a Concentration Value.", kWarning);
        return;
    }
    if (Blank(f.txtSensorReading.text) && !e_.ReadingsOn) {
        e_.Msg("You must first enter a Sensor Value.", kWarning);
        return;
    }
    // Streaming, the field is empty only before the first reading: taken as 0 it would be a
    // point that was never measured.
    if (Blank(f.txtSensorReading.text)) {
        e_.Msg("Please wait for the first sensor reading.", kWarning);
        return;
    }
    // The points made so far are in the unit shown now, as this one is.
    MatchPointUnit();
    // The count is one byte: a 256th point would wrap it to 0 and lose every point.
    if (PointCount >= kMaxPoints) {
        e_.Msg("A calibration holds at most 255 Data Points.", kEntryError);
        return;
    }
    ++PointCount;
    graph.setDataCell(PointCount, 0, x);
    graph.setDataCell(PointCount, 1, y);
    graph.setDataCell(PointCount, 2, y);
    SortGraphData(graph, PointCount);
    ShowPointButton();
    f.butCreateCurve.back = PointCount >= kMinGraphPoints ? kLightCyan : kButtonGrey;
    f.Text10.text.clear();
    if (!e_.ReadingsOn) f.txtSensorReading.text.clear();
}

void AssistedCalibration::SelectOrder(int order) {
    Form& f = e_.form;
    f.opt1stOrder.value = order == 1;
    f.opt2ndOrder.value = order == 2;
    f.opt3rdOrder.value = order == 3;
    if (order == 1) opt1stOrder_Click();
    if (order == 2) opt2ndOrder_Click();
    if (order == 3) opt3rdOrder_Click();
}

void AssistedCalibration::opt1stOrder_Click() {
    if (e_.FlagLoad) return;
    EqOrder = 1;
    DoGraph();
}

void AssistedCalibration::opt2ndOrder_Click() {
    if (e_.FlagLoad) return;
    EqOrder = 2;
    if (PointCount <= 2) {
        e_.Msg("You'll need more Data Points", kGraphError);
        SelectOrder(1);
        return;
    }
    DoGraph();
}

void AssistedCalibration::opt3rdOrder_Click() {
    if (e_.FlagLoad) return;
    EqOrder = 3;
    if (PointCount <= 3) {
        e_.Msg("You'll need more Data Points", kGraphError);
        SelectOrder(PointCount >= 3 ? 2 : 1);
        return;
    }
    DoGraph();
}

void AssistedCalibration::optForceYes_Click() {
    DoGraph();
}

void AssistedCalibration::optForceNo_Click() {
    DoGraph();
}

void AssistedCalibration::butCreateCurve_Click() {
    if (e_.FlagLoad) return;
    Form& f = e_.form;
    if (PointCount < kMinGraphPoints) {
        e_.Msg("A minimum of two Data Points is required to make a Graph.", kGraphError);
        return;
    }
    // The order the points allow, forced through point 1: the options show it, and one redraw
    // stands for the three their handlers would make.
    EqOrder = PointCount == 2 ? 1 : PointCount == 3 ? 2 : 3;
    f.opt1stOrder.value = EqOrder == 1;
    f.opt2ndOrder.value = EqOrder == 2;
    f.opt3rdOrder.value = EqOrder == 3;
    f.optForceYes.value = true;
    f.optForceNo.value = false;
    graph.firstView = true;
    DoGraph();
}

void AssistedCalibration::Command8_Click() {
    Form& f = e_.form;
    f.frmGraphPage.visible = false;
    f.frmDPAdjust.visible = false;
    ++graphRevision;
    if (f.frmDataPointCreator.visible && !e_.ReadingsOn && f.OptAutoGather.value) {
        e_.sensor.SensorReadingsOn();
    }
}

void AssistedCalibration::Command7_Click() {
    Form& f = e_.form;
    // A change of the "mV"/"mA" view since the last redraw: the points follow it, so the
    // equation is fitted in the unit the boxes show and converted once, when it is sent.
    MatchPointUnit();
    // 1.
    graph.SelectSeries(2);
    graph.setFitOrder(EqOrder);
    graph.ComputeFit();
    // An equation that could not be fitted is not sent as zeros.
    if (RefuseFailedFit(kGraphError)) return;
    const FittedEquation eq = Equation();
    history::CalibrationStart made = HistoryStart();
    // 2., 3.
    e_.CurveLoad = true;
    const std::array<TextBox*, 4> boxes{&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3};
    for (TextBox* box : boxes) box->text = "0.00";
    const NumberForm form = e_.groups.DisplayForm();
    const int top = eq.order >= 2 ? eq.order : 1;
    for (int k = 0; k <= top; ++k) {
        const auto i = static_cast<size_t>(k);
        boxes[i]->text = Sround(eq.c[i], kCoefficientPlaces[i], form);
    }
    // 4.
    for (TextBox* box : boxes) box->back = kWhite;
    e_.CurveLoad = false;
    // 5.
    f.frmCaution.visible = false;
    f.frmDataPointCreator.visible = false;
    f.frmGraphPage.visible = false;
    f.frmDPAdjust.visible = false;
    e_.xmt.SendCtrlC();
    graph.ClearData();
    PointCount = 0;
    ++graphRevision;
    // Demo mode has no logger to confirm the equation: it stands as shown, as typed entries do.
    if (e_.DemoMode) {
        for (TextBox* box : boxes) box->back = kInStep;
        return;
    }
    // 6. The dispatcher sends orders 2, 1 and 0, then the title, one accepted reply at a time.
    e_.history.Announce(std::move(made));
    e_.groups.SendEquation();
    // Refused before its first line: the next chain is not this calibration.
    e_.history.Withdraw();
}

// The points as entered, the fit and its evidence: the chain of lines that follows is this
// calibration. Readings are kept in mV whichever view the points were taken in.
history::CalibrationStart AssistedCalibration::HistoryStart() const {
    const FittedEquation eq = Equation();
    const FitQuality quality = Quality();
    history::CalibrationStart start;
    start.method = "assisted";
    start.order = eq.order;
    start.forced = e_.form.optForceYes.value;
    const double toMillivolt = e_.form.optmA.value ? MilliampFactor(1) : 1.0;
    for (int point = 1; point <= PointCount; ++point) {
        const auto i = static_cast<size_t>(point - 1);
        start.points.push_back({graph.DataCell(point, 0) * toMillivolt, graph.DataCell(point, 1),
                                i < quality.residuals.size() ? quality.residuals[i] : 0.0});
    }
    if (!quality.exact) {
        start.r2 = quality.r2;
        start.standardError = quality.standardError;
    }
    return start;
}

void AssistedCalibration::butCancelCal_Click() {
    if (PointCount > 0) {
        e_.form.frmCaution.visible = true;
        return;
    }
    if (e_.ReadingsOn) e_.xmt.SendCtrlC();
    CloseCalibration();
}

void AssistedCalibration::butContinueCal_Click() {
    e_.form.frmCaution.visible = false;
}

void AssistedCalibration::butCancelCalConfirm_Click() {
    if (e_.ReadingsOn) e_.xmt.SendCtrlC();
    CloseCalibration();
}

void AssistedCalibration::CloseCalibration() {
    Form& f = e_.form;
    f.frmCaution.visible = false;
    f.frmDataPointCreator.visible = false;
    f.frmGraphPage.visible = false;
    f.frmDPAdjust.visible = false;
    graph.ClearData();
    PointCount = 0;
    ++graphRevision;
}

bool AssistedCalibration::RefuseFailedFit(const char* title) {
    const PolynomialFit& fit = graph.fitOf(2);
    if (fit.ok()) return false;
    e_.Msg(FitStatusText(fit.status, EqOrder), title);
    return true;
}

bool AssistedCalibration::AcceptPoints(std::span<const FitPoint> points, int order,
                                       bool forceThroughFirst) {
    Form& f = e_.form;
    if (points.size() > static_cast<size_t>(kMaxPoints)) {
        e_.Msg("A calibration holds at most 255 Data Points.", kEntryError);
        return false;
    }
    graph.ClearData();
    ResetDataPoints();
    RememberPreviousEquation();
    pointsMilliamp_ = f.optmA.value;
    for (const FitPoint& p : points) {
        ++PointCount;
        graph.setDataCell(PointCount, 0, p.x);
        graph.setDataCell(PointCount, 1, p.y);
        graph.setDataCell(PointCount, 2, p.y);
    }
    SortGraphData(graph, PointCount);
    EqOrder = static_cast<uint8_t>(order);
    f.opt1stOrder.value = order == 1;
    f.opt2ndOrder.value = order == 2;
    f.opt3rdOrder.value = order == 3;
    f.optForceYes.value = forceThroughFirst;
    f.optForceNo.value = !forceThroughFirst;
    DoGraph();
    if (!graph.fitOf(2).ok()) {
        RefuseFailedFit(kGraphError);
        CloseCalibration();
        return false;
    }
    Command7_Click();
    return true;
}

}  // namespace kv
