/*
 * Records what a finished quick calibration sent and turns that record into a short summary and a
 * printable report. RememberCompleted copies the form fields, the engine's gains and sensor gain,
 * and the wizard's blanks, slopes and offsets into completed_. ResultsText and BuildReport read
 * only that snapshot, so later edits to the form do not change them. Each shown coefficient goes
 * through the same encode and decode as the transfer, so the text shows the value the logger
 * holds. Saving a PDF needs both a printer and a snapshot.
 */
#include <optional>

#include "calibration/EquationText.h"
#include "calibration/QuickCalibration.h"
#include "calibration/ReportNames.h"
#include "engine/Engine.h"
#include "groups/CoefficientCodec.h"
#include "groups/NumberText.h"

// What a completed quick calibration sent, shown when it completes and kept for its report.
namespace kv {

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kReportKind = "KVquickcal";
const PowerLabels kMillivoltLabels{"* mV", "* mV^2", "* mV^3"};

// The value as the logger holds it after the line that carried it: what was really sent.
std::optional<double> AsSent(double v, int order) {
    const std::optional<std::string> digits = EncodeCoefficientDigits(v, order);
    if (!digits) return std::nullopt;
    return DecodeCoefficientDigits(*digits, order);
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string SentText(std::optional<double> v, int order) {
    // The order selects the decimal places from kCoefficientPlaces; only orders 0 and 1 reach this
    // helper.
    return v ? RoundedText(*v, kCoefficientPlaces[static_cast<size_t>(order)]) : "not sent";
}

}  // namespace

void QuickCalibration::RememberCompleted() {
    const Form& f = e_.form;
    Completed c;
    // A list index of -1, meaning no selection, is clamped to 0, giving group 1; index 3 gives
    // group 4.
    c.group = std::max(f.cmbQCch.listIndex, 0) + 1;
    c.title = f.txtTitle.text;
    c.units = Trimmed(f.ComboQCunits.text());
    c.at = ReportTimeText(e_.clock.now());
    for (int n = 1; n <= kQCRanges; ++n) {
        const auto i = static_cast<size_t>(n - 1);
        // A range counts only when its label is enabled and its gain is positive; the summary and
        // the report skip every other range.
        c.inUse[i] = GainInUse(n) && e_.groups.GainValue[i] > 0;
        c.gains[i] = e_.groups.GainValue[i];
    }
    c.blanks = Blank;
    c.slopes = CalcSlope;
    c.offsets = CalcOffset;
    c.standard = StdValue;
    // With RFUB units the reading is the fixed kRfubReading of 5000 mV, not what the value field
    // holds.
    c.standardReading = UnitsRfub() ? kRfubReading : LeadingNumber(f.TextQC1.text);
    c.standardGain = e_.sensor.RangeGain;
    c.refused = refusedItems_;
    completed_ = c;
}

std::string QuickCalibration::ResultsText() const {
    if (!completed_) return {};
    const Completed& c = *completed_;
    std::string text;
    for (int n = 1; n <= kQCRanges; ++n) {
        const auto i = static_cast<size_t>(n - 1);
        if (!c.inUse[i]) continue;
        const std::string units = c.units.empty() ? "" : " " + c.units;
        // The offset is rounded to 15 significant digits before encoding, the same as in
        // BuildReport, so the summary and the report show the same sent values.
        text += "Gain " + std::to_string(n) + " (x" + std::to_string(c.gains[i]) + "):  slope " +
                SentText(AsSent(c.slopes[i], 1), 1) + units + "/mV, offset " +
                SentText(AsSent(RoundSignificant15(c.offsets[i]), 0), 0) + units + "\r";
    }
    // Drops the final "\r" separator; the text stays empty when no range is in use.
    if (!text.empty()) text.pop_back();
    return text;
}

CalibrationReport QuickCalibration::BuildReport() const {
    CalibrationReport report;
    // Without a completed calibration the report is left default-constructed.
    if (!completed_) return report;
    const Completed& c = *completed_;
    const Form& f = e_.form;
    report.title = "Keldervox Quick Calibration: Group # " + std::to_string(c.group) + ":  " +
                   c.title + "   " + f.dateLabel.caption;
    report.documentName = ReportDocumentName(kReportKind, c.group, e_.clock.now());
    report.serialNumber = ReportSerialNumber(e_.SNstring);
    report.firmware = ReportFirmwareText(e_.FirmwareVersion);
    report.groupNumber = c.group;
    report.groupTitle = c.title;
    report.printedAt = c.at;
    report.order = 1;
    report.equationHeading = "Equations sent, one for each gain range (a blank and one standard):";

    std::string equations;
    report.coefficientText = std::string("Equation Coefficients:") + kCrLf + kCrLf;
    std::string blanks =
        std::string("Blank Readings:") + kCrLf + kCrLf + "Gain\tRange\tBlank mV" + kCrLf;
    for (int n = 1; n <= kQCRanges; ++n) {
        const auto i = static_cast<size_t>(n - 1);
        if (!c.inUse[i]) continue;
        const std::string range = "x" + std::to_string(c.gains[i]);
        const std::optional<double> offset = AsSent(RoundSignificant15(c.offsets[i]), 0);
        const std::optional<double> slope = AsSent(c.slopes[i], 1);
        FittedEquation eq;
        // A refused coefficient counts as 0 here, but that equation is replaced by the "not sent
        // whole" text below.
        eq.c[0] = offset.value_or(0);
        eq.c[1] = slope.value_or(0);
        if (!equations.empty()) equations += "\n";
        equations += "Gain " + std::to_string(n) + " (" + range + "):  " +
                     (offset && slope ? GetEquation(c.units, eq, kMillivoltLabels)
                                      : std::string("not sent whole: see its coefficients"));
        report.coefficientText += "Gain " + std::to_string(n) + " (" + range + "):" + kCrLf +
                                  "Order 0:   " + SentText(offset, 0) + kCrLf +
                                  "Order 1:   " + SentText(slope, 1) + kCrLf;
        blanks += std::to_string(n) + ":\t" + range + "\t" + NumberText(c.blanks[i]) + kCrLf;
    }
    report.equation = equations;
    report.dataText = blanks;
    const std::string units = c.units.empty() ? "" : " " + c.units;
    report.evidenceText = std::string("Standard:") + kCrLf + kCrLf +
                          "Value:   " + NumberText(c.standard) + units + kCrLf +
                          "Reading:   " + NumberText(c.standardReading) + " mV at gain x" +
                          NumberText(c.standardGain) + kCrLf +
                          "Each range's line passes through its blank and the standard: with "
                          "two points it cannot show its error." +
                          kCrLf;
    return report;
}

void QuickCalibration::CommandQCReport_Click() {
    // A cancelled dialog returns no path, and nothing is saved.
    if (!printer || !completed_) return;
    const std::optional<std::string> path =
        e_.dialogs.saveFile("Save the calibration report", DefaultPdfName(), "PDF files|*.pdf");
    if (path) SaveReportPdf(*path);
}

void QuickCalibration::SaveReportPdf(const std::string& path) {
    if (!printer || !completed_) return;
    const PrintOutcome outcome = printer->saveReportPdf(BuildReport(), path);
    // Only a failed outcome is reported to the user; every other outcome passes silently.
    if (outcome.result == PrintOutcome::Result::Failed) e_.Msg(outcome.error, "File Error:");
}

std::string QuickCalibration::DefaultPdfName() const {
    // Before any calibration completes, the name follows the group currently chosen in the list.
    const int group = completed_ ? completed_->group : std::max(e_.form.cmbQCch.listIndex, 0) + 1;
    return e_.AppFolder + "/" + ReportDocumentName(kReportKind, group, e_.clock.now()) + ".pdf";
}

}  // namespace kv
