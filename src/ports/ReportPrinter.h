#pragma once

#include <string>

#include "calibration/GraphComponent.h"

namespace kv {

// The printed calibration report: what a lab files with the sensor's calibration record. The
// texts arrive finished (the calibration writes them with its own rounding rules); the printer
// only lays them out on the page together with the graph.
struct CalibrationReport {
    std::string title;  // the graph's print title: group, title and date
    // The print job's and the PDF's default name: a file name (no folder separators, no colons),
    // as the print dialog turns it into the name of the file it offers.
    std::string documentName;
    std::string serialNumber;  // the logger's
    std::string firmware;      // the logger's firmware version, e.g. "3.16"
    int groupNumber = 0;       // 1 to 16
    std::string groupTitle;
    std::string printedAt;        // date and time of printing, as the user reads them
    std::string coefficientText;  // "Equation Coefficients:" block, lines ended by CR LF
    std::string dataText;         // "Data Points:" block, lines ended by CR LF, columns by TAB
    std::string equation;         // the equation line
    // How well the equation fits (R², standard error, or why it cannot show its error) and the
    // equation the group held before; lines ended by CR LF, empty when there is none.
    std::string evidenceText;
    std::string previousText;
    int order = 0;  // 1 to 3
    bool forcedThroughFirst = false;
    // The heading over the equation; empty: the fit's order and forcing say it.
    std::string equationHeading;
    // Points, fitted curve and titles as the chart shows them; a report without points (the
    // quick calibration's) has no graph.
    GraphComponent graph;
};

// How a print or a PDF ended; `error` says in words for the user what went wrong.
struct PrintOutcome {
    enum class Result { Done, Cancelled, Failed };
    Result result = Result::Done;
    std::string error;
};

// Prints the report, or writes it as a PDF file.
class ReportPrinter {
public:
    virtual ~ReportPrinter() = default;

    // To a printer the user chooses; Cancelled when the user backs out of the choice.
    virtual PrintOutcome printReport(const CalibrationReport& report) = 0;

    // To a PDF file at `path`, replacing any file there.
    virtual PrintOutcome saveReportPdf(const CalibrationReport& report,
                                       const std::string& path) = 0;
};

}  // namespace kv
