/*
 * Rebuilds the calibration graph from the entered points, fits the curve column, and fills the
 * captions that show the fit's status, evidence and equations. DoGraph is the hub: deleting or
 * editing a point, printing and saving a PDF all end in it, so the chart, fit and captions match
 * the table again. Each point has its reading in column 0, its entered concentration in column 1
 * and the ordinate the fit uses in column 2. MatchPointUnit keeps column 0 in the unit the form
 * shows. The report is built from the same table and fit, with a print title and colour.
 */
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "calibration/AssistedCalibration.h"
#include "calibration/EvidenceText.h"
#include "calibration/ReportNames.h"
#include "engine/Engine.h"
#include "engine/TextNumbers.h"
#include "groups/CoefficientCodec.h"
#include "groups/NumberText.h"

namespace kv {

namespace {

constexpr Colour kDataPointColour = 0x000000C0;  // dark red
constexpr Colour kCurveColour = 0x00FF0000;      // blue
constexpr Colour kScreenTitleColour = 0x000000B0;
constexpr Colour kPrintTitleColour = kBlack;
constexpr int kMarkerSize = 5;
constexpr const char* kAdjustHeading = "Delete or Adjust Data Point # ";
constexpr const char* kReportKind = "KVcal";

// Copies points 1 to count out of the table; a point never written reads as 0, so a count past the
// table's end yields rows of zeros rather than failing.
std::vector<GraphRow> TableRows(const GraphComponent& graph, int count) {
    std::vector<GraphRow> rows;
    for (int point = 1; point <= count; ++point) {
        rows.push_back(
            {graph.DataCell(point, 0), graph.DataCell(point, 1), graph.DataCell(point, 2)});
    }
    return rows;
}

// Writes the rows back as points 1 onward; writing past the end extends the table, so after
// ClearData it holds exactly rows.size() points.
void WriteRows(GraphComponent& graph, const std::vector<GraphRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const int point = static_cast<int>(i) + 1;
        graph.setDataCell(point, 0, rows[i].x);
        graph.setDataCell(point, 1, rows[i].y);
        graph.setDataCell(point, 2, rows[i].yFit);
    }
}

}  // namespace

std::string AssistedCalibration::GroupHeading() const {
    return std::to_string(e_.groups.SelectedGroup() + 1);
}

void AssistedCalibration::DoGraph() {
    Form& f = e_.form;
    MatchPointUnit();
    // 1.
    const std::vector<GraphRow> rows = TableRows(graph, PointCount);
    // ResetChart empties the table along with the fits and series, so step 1 copies the points out
    // first and keeps firstView around the reset; WriteRows then puts the points back.
    const bool firstView = graph.firstView;
    graph.ResetChart();
    graph.firstView = firstView;
    WriteRows(graph, rows);
    // 2.
    f.frmGraphPage.visible = true;
    // The fit refuses order 0 as BadOrder, so it becomes 1 here and stays 1 for later fits.
    if (EqOrder == 0) EqOrder = 1;
    // 3.
    graph.series(0).plotted = false;
    // Column 0 is only the abscissa and is not drawn; column 1 is drawn as markers, and column 2,
    // the only column given a fit order here, as the curve.
    GraphSeries& points = graph.series(1);
    points.plotted = true;
    points.markerSize = kMarkerSize;
    points.legend = "Data Points   ";
    points.colour = kDataPointColour;
    GraphSeries& curve = graph.series(2);
    curve.plotted = true;
    curve.markerSize = kMarkerSize;
    curve.colour = kCurveColour;
    curve.legend = "Result of Equation";
    // 4.
    graph.xTitle = f.Label13.caption;
    graph.yTitle = f.txtEngUnits.text;
    // 5.
    graph.SelectSeries(2);
    graph.setFitOrder(EqOrder);
    // This fit uses column 2 as it stands; FitWithForcing below fits again whenever there are
    // points, so the fit left in place follows the forcing option.
    graph.ComputeFit();
    // 6.
    graph.title = "Group # " + GroupHeading() + " - " + f.txtTitle.text;
    graph.titleColour = kScreenTitleColour;
    // 7.
    FitWithForcing();
    const PolynomialFit& fit = graph.fitOf(2);
    f.lblFitStatus.caption = fit.ok() ? std::string() : FitStatusText(fit.status, EqOrder);
    ShowEvidence();
    ++graphRevision;
}

void AssistedCalibration::MatchPointUnit() {
    // pointsMilliamp_ records the unit column 0 is in, so the points are scaled once for each
    // change of the option and repeated calls leave them alone.
    const bool milliamp = e_.form.optmA.value;
    if (milliamp == pointsMilliamp_) return;
    pointsMilliamp_ = milliamp;
    // The readings were taken as mV or as mA (mV / 200): the same sensor signal either way, so
    // the points move to the unit now shown and the fit follows them exactly.
    const double factor = milliamp ? 1.0 / MilliampFactor(1) : MilliampFactor(1);
    for (int point = 1; point <= PointCount; ++point) {
        graph.setDataCell(point, 0, graph.DataCell(point, 0) * factor);
    }
}

// The fit is judged against column 1, the concentrations as entered, not column 2, whose point 1
// the forcing may have moved; the force option tells AssessFit how the curve was made.
FitQuality AssistedCalibration::Quality() const {
    std::vector<double> x;
    std::vector<double> y;
    for (int point = 1; point <= PointCount; ++point) {
        x.push_back(graph.DataCell(point, 0));
        y.push_back(graph.DataCell(point, 1));
    }
    const FittedEquation eq = Equation();
    return AssessFit(x, y, eq.c, eq.order, e_.form.optForceYes.value);
}

FittedEquation AssistedCalibration::PreviousEquation() const {
    FittedEquation eq = PreviousEquationMv;
    if (!e_.form.optmA.value) return eq;
    // The stored coefficients belong to mV readings; in mA each c_k is multiplied by
    // MilliampFactor(k), while c0 is the value at a zero reading, which is zero in either unit, so
    // it is left as it is.
    for (int k = 1; k <= 3; ++k) eq.c[static_cast<size_t>(k)] *= MilliampFactor(k);
    return eq;
}

void AssistedCalibration::ShowEvidence() {
    Form& f = e_.form;
    // With no valid fit the three captions are emptied rather than left showing an earlier fit's
    // numbers.
    if (!graph.fitOf(2).ok()) {
        f.lblFitEvidence.caption.clear();
        f.lblNewEquation.caption.clear();
        f.lblOldEquation.caption.clear();
        return;
    }
    f.lblFitEvidence.caption = FitEvidenceLine(Quality(), f.txtEngUnits.text);
    f.lblNewEquation.caption = "New:  " + GetEquation();
    f.lblOldEquation.caption = "Before:  " + EquationText(PreviousEquation());
}

std::string AssistedCalibration::EquationText(const FittedEquation& eq) const {
    const Form& f = e_.form;
    return kv::GetEquation(f.txtEngUnits.text, eq,
                           {f.O1Label.caption, f.O2Label.caption, f.O3Label.caption});
}

void AssistedCalibration::FitWithForcing() {
    // With no points there is no point 1 to reset, and writing it would extend the table by a row.
    if (PointCount == 0) return;
    if (!e_.form.optForceYes.value) {
        // Unforced: point 1's fit ordinate goes back to its entered value, undoing any move an
        // earlier forced fit made, before the column is fitted again.
        graph.setDataCell(1, 2, graph.DataCell(1, 1));
        graph.SelectSeries(2);
        graph.setFitOrder(EqOrder);
        graph.ComputeFit();
        return;
    }
    const ForcingOutcome outcome = ForceGraphThroughFirst(graph, EqOrder);
    // Once per fit: a loop that does not converge grows at every round, and a box per round
    // would bury the page (the rounds are capped, the message is not needed more than once).
    if (!outcome.growths.empty()) {
        const ForcingOutcome::Growth& g = outcome.growths.front();
        e_.Msg("it's getting larger  " + NumberText(g.bound) + "  " + NumberText(g.mismatch));
    }
}

FittedEquation AssistedCalibration::Equation() const {
    const PolynomialFit& fit = graph.fitOf(2);
    FittedEquation eq;
    // An order outside 1 to 3 is reported as 1; the coefficients are the fit's own, all zero after
    // a failed fit.
    eq.order = EqOrder >= 1 && EqOrder <= 3 ? EqOrder : 1;
    eq.c = fit.c;
    return eq;
}

std::string AssistedCalibration::GetEquation() const {
    return EquationText(Equation());
}

void AssistedCalibration::Command9_Click() {
    graph.SelectSeries(2);
    if (RefuseFailedFit("Coefficients and Equation:")) return;
    e_.Msg(ViewEquationText(Equation(), GetEquation()), "Coefficients and Equation:");
}

CalibrationReport AssistedCalibration::BuildReport() {
    const Form& f = e_.form;
    CalibrationReport report;
    // 1.
    graph.SelectSeries(2);
    report.title = "Keldervox Calibration for Graph: Group # " + GroupHeading() + ":  " +
                   f.txtTitle.text + "   " + f.dateLabel.caption;
    // 2. to 4.
    const FittedEquation eq = Equation();
    report.coefficientText = ReportCoefficientText(eq);
    const FitQuality quality = Quality();
    report.dataText = ReportDataText(TableRows(graph, PointCount), quality, f.Label13.caption,
                                     f.txtEngUnits.text);
    report.equation = GetEquation();
    report.evidenceText =
        ReportEvidenceText(quality, f.txtEngUnits.text, PointCount, f.optForceYes.value);
    report.previousText = ReportPreviousText(PreviousEquation(), EquationText(PreviousEquation()));
    report.groupNumber = e_.groups.SelectedGroup() + 1;
    report.documentName = ReportDocumentName(kReportKind, report.groupNumber, e_.clock.now());
    report.order = eq.order;
    report.forcedThroughFirst = f.optForceYes.value;
    report.serialNumber = ReportSerialNumber(e_.SNstring);
    report.firmware = ReportFirmwareText(e_.FirmwareVersion);
    report.groupTitle = f.txtTitle.text;
    report.printedAt = ReportTimeText(e_.clock.now());
    report.graph = graph;
    report.graph.title = report.title;
    report.graph.titleColour = kPrintTitleColour;
    return report;
}

void AssistedCalibration::butPrintCalGraph_Click() {
    if (!printer || RefuseFailedFit("Print Error:")) return;
    const PrintOutcome outcome = printer->printReport(BuildReport());
    if (outcome.result == PrintOutcome::Result::Failed) e_.Msg(outcome.error, "Print Error:");
    // 6. The screen's own title and colours again.
    DoGraph();
}

// Refused before a name is asked for, so a fit without an equation never leads to a dialog.
void AssistedCalibration::butSaveCalGraphPdf_Click() {
    if (!printer || RefuseFailedFit("Print Error:")) return;
    const std::optional<std::string> path =
        e_.dialogs.saveFile("Save the calibration report", DefaultPdfName(), "PDF files|*.pdf");
    if (path) SaveGraphPdf(*path);
}

void AssistedCalibration::SaveGraphPdf(const std::string& path) {
    if (!printer || RefuseFailedFit("Print Error:")) return;
    const PrintOutcome outcome = printer->saveReportPdf(BuildReport(), path);
    if (outcome.result == PrintOutcome::Result::Failed) e_.Msg(outcome.error, "File Error:");
    DoGraph();
}

std::string AssistedCalibration::DefaultPdfName() const {
    // The default file sits in the application folder and takes the same kind, group number and
    // clock as the report's document name.
    return e_.AppFolder + "/" +
           ReportDocumentName(kReportKind, e_.groups.SelectedGroup() + 1, e_.clock.now()) + ".pdf";
}

void AssistedCalibration::PositionText(const std::string& text) {
    GraphPosText = text;
}

void AssistedCalibration::CurveClick() {
    Form& f = e_.form;
    // 1.
    f.lblDPyUnit.caption = f.txtEngUnits.text;
    f.lblDPxUnit.caption = f.Label13.caption;
    // 2.
    const std::string& text = GraphPosText;
    // Step 2 reads the first run of digits as a whole number: "x: 1250.7 mV" gives 1250, with the
    // decimal part dropped. Text with no digits, or text that ends in that first run, picks
    // nothing.
    size_t first = 0;
    while (first < text.size() && !std::isdigit(static_cast<unsigned char>(text[first]))) ++first;
    if (first == text.size()) return;
    size_t end = first;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
    if (end == text.size()) return;
    double v = 0;
    for (size_t i = first; i < end; ++i) v = v * 10 + (text[i] - '0');
    // 3.
    double limit = kPickLimit;
    // Step 3 picks the point whose reading is nearest to v and closer than kPickLimit. On a tie
    // the strict < keeps the lower-numbered point, and when no point is close enough SelPoint
    // keeps its earlier value.
    for (int j = 1; j <= PointCount; ++j) {
        const double distance = std::fabs(graph.DataCell(j, 0) - v);
        if (distance < limit) {
            SelPoint = static_cast<int16_t>(j);
            limit = distance;
        }
    }
    // No point picked yet, or the one picked before is gone: nothing to adjust.
    if (SelPoint < 1 || SelPoint > PointCount) return;
    // 4.
    f.frmDPAdjust.caption = kAdjustHeading + std::to_string(SelPoint);
    f.txtDPx.text = NumberText(graph.DataCell(SelPoint, 0));
    f.txtDPy.text = NumberText(graph.DataCell(SelPoint, 1));
    f.frmDPAdjust.visible = true;
}

void AssistedCalibration::butDeleteDP_Click() {
    Form& f = e_.form;
    // 1.
    if (SelPoint < 1 || SelPoint > PointCount || e_.FlagLoad) return;
    // 2.
    if (PointCount == 4 && f.opt3rdOrder.value) {
        // Step 2 lowers the order before the point goes, so the order still fits the count left: 4
        // points at 3rd order leave 3, enough for 2nd; 3 points leave 2, enough only for 1st.
        SelectOrder(2);
    } else if (PointCount == 3) {
        SelectOrder(1);
    }
    // 3.
    std::vector<GraphRow> rows = TableRows(graph, PointCount);
    rows.erase(rows.begin() + (SelPoint - 1));
    --PointCount;
    ShowPointButton();
    // The table is cleared before writing back, or the old last row would remain past the
    // shortened table.
    graph.ClearData();
    WriteRows(graph, rows);
    // 4.
    f.frmDPAdjust.visible = false;
    // Fewer than two points cannot make any fit, so the page closes and the create button turns
    // grey instead of redrawing.
    if (PointCount < 2) {
        f.frmGraphPage.visible = false;
        f.butCreateCurve.back = kButtonGrey;
        ++graphRevision;
        return;
    }
    DoGraph();
}

void AssistedCalibration::butSetNewVaule_Click() {
    Form& f = e_.form;
    if (SelPoint < 1 || SelPoint > PointCount) return;
    const double x = LeadingNumber(f.txtDPx.text);
    const double y = LeadingNumber(f.txtDPy.text);
    graph.setDataCell(SelPoint, 0, x);
    graph.setDataCell(SelPoint, 1, y);
    // Column 2 also takes the new concentration, so an edited point starts unforced; the sort then
    // keeps the readings ascending, which can give the edited point another number.
    graph.setDataCell(SelPoint, 2, y);
    SortGraphData(graph, PointCount);
    DoGraph();
    f.frmDPAdjust.visible = false;
}

void AssistedCalibration::butCancelDPAdj_Click() {
    e_.form.frmDPAdjust.visible = false;
}

}  // namespace kv
