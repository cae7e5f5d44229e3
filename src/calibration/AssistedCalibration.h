#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "calibration/CalibrationFit.h"
#include "calibration/EquationText.h"
#include "calibration/FitQuality.h"
#include "calibration/GraphComponent.h"
#include "history/Recorder.h"
#include "ports/ReportPrinter.h"

namespace kv {

class Engine;

// Computer-assisted calibration of the selected group: data points made from live or typed
// readings, a least-squares polynomial (optionally forced through the first point) shown on the
// graph page, and "Accept Equation", which writes the coefficients into the group's equation
// and sends them. AssistedCalibration.cpp holds the data points and the accept; GraphPage.cpp
// the graph page: redraw, equation texts, printing and point adjustment.
class AssistedCalibration {
public:
    // A calibration holds at most this many points (the count is one byte).
    static constexpr int kMaxPoints = 255;
    // A click picks the point whose reading is nearest, if nearer than this.
    static constexpr double kPickLimit = 5000;

    explicit AssistedCalibration(Engine& engine) : e_(engine) {}

    // --- Data points and fit (AssistedCalibration.cpp) ---

    // "Collect Data and Create New Equation".
    void Command1_Click();
    void ResetDataPoints();
    bool EnoughPoints() const { return PointCount > EqOrder; }
    // "Make Datapoint n".
    void butDatapoint_Click();
    // "View  Graph".
    void butCreateCurve_Click();
    // The order and force options, after the Form shows the choice.
    void opt1stOrder_Click();
    void opt2ndOrder_Click();
    void opt3rdOrder_Click();
    void optForceYes_Click();
    void optForceNo_Click();
    // "Add Data Point(s)".
    void Command8_Click();
    // "Accept Equation".
    void Command7_Click();
    // "Cancel Calibration", and the caution frame's "CONTINUE Calibration" and "CANCEL
    // Calibration".
    void butCancelCal_Click();
    void butContinueCal_Click();
    void butCancelCalConfirm_Click();

    // The command line's calibration: the points as if made one by one, the order and forcing
    // chosen on the graph page, then "Accept Equation". False (and a message shown) when the
    // points give no equation.
    bool AcceptPoints(std::span<const FitPoint> points, int order, bool forceThroughFirst);

    // --- Graph page (GraphPage.cpp) ---

    void DoGraph();
    std::string GetEquation() const;
    // The equation of the last fit of column 2 (intercept and slope for order 1).
    FittedEquation Equation() const;
    // How well that equation fits the points as entered.
    FitQuality Quality() const;
    // The group's equation when the calibration started, in millivolt terms, and in the unit
    // the readings are shown in: what "Accept Equation" replaces.
    FittedEquation PreviousEquationMv;
    FittedEquation PreviousEquation() const;
    // "View Equation".
    void Command9_Click();
    // "Print Graph", and the same report into a PDF file.
    void butPrintCalGraph_Click();
    void butSaveCalGraphPdf_Click();
    void SaveGraphPdf(const std::string& path);
    // A name for the report's PDF in the program's folder: group and date.
    std::string DefaultPdfName() const;
    // The report as "Print Graph" hands it to the printer.
    CalibrationReport BuildReport();
    // The graph's notifications: the pointer position text, then a click on the curve.
    void PositionText(const std::string& text);
    void CurveClick();
    // The point adjustment frame.
    void butDeleteDP_Click();
    void butSetNewVaule_Click();
    void butCancelDPAdj_Click();

    // The data table and the fits; the chart on screen draws it.
    GraphComponent graph;
    uint8_t PointCount = 0;
    uint8_t EqOrder = 0;
    int16_t SelPoint = 0;
    std::string GraphPosText;
    // Where "Print Graph" prints; the window sets it (nothing printed without one).
    ReportPrinter* printer = nullptr;
    // Counts the changes of the graph, so the window redraws the chart only after one.
    int graphRevision = 0;

private:
    // Selects an order option as the program's choice and runs its handler.
    void SelectOrder(int order);
    void ShowPointButton();
    // Hides the creator, the caution frame and the graph page and forgets the points.
    void CloseCalibration();
    // The fit of column 2 gave no equation: says why and returns true.
    bool RefuseFailedFit(const char* title);
    // DoGraph's fit with or without the forcing through point 1.
    void FitWithForcing();
    std::string GroupHeading() const;
    // An equation as the equation line writes it, with the present units and power labels.
    std::string EquationText(const FittedEquation& eq) const;
    // Keeps the readings of the points in the unit the reading field shows: a change of the
    // "mV"/"mA" view while points exist rescales them instead of mixing units.
    void MatchPointUnit();
    // Takes the group's equation as its coefficient boxes show it, before anything replaces it.
    void RememberPreviousEquation();
    // The evidence labels of the graph page, after a fit.
    void ShowEvidence();
    // Tells the history how the equation about to be sent was made.
    history::CalibrationStart HistoryStart() const;

    // The unit the points' readings were taken in.
    bool pointsMilliamp_ = false;

    Engine& e_;
};

}  // namespace kv
