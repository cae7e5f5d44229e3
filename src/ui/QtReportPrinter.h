#pragma once

#include <QImage>

#include "ports/ReportPrinter.h"

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace kv {

// The calibration report on a real printer (chosen in the system's print dialog) or in a PDF
// file, both laid out by ReportLayout.
class QtReportPrinter : public ReportPrinter {
public:
    explicit QtReportPrinter(QWidget* dialogParent = nullptr) : dialogParent_(dialogParent) {}

    PrintOutcome printReport(const CalibrationReport& report) override;
    PrintOutcome saveReportPdf(const CalibrationReport& report, const std::string& path) override;

    // The printer set up for the report before its dialog opens: A4, and the report's
    // document name, which the dialog offers as the name of a PDF printed to file.
    static void preparePrinter(QPrinter& printer, const CalibrationReport& report);
    // Paints every page of the report on `device`; false when no painter can start on it.
    static bool paintReport(const CalibrationReport& report, QPagedPaintDevice& device);
    // Page `index` (from 0) as an A4 picture at `dpi`, margins included.
    static QImage pagePicture(const CalibrationReport& report, int index, double dpi);
    // How many pages the report takes on A4.
    static int pageCount(const CalibrationReport& report);

private:
    QWidget* dialogParent_;
};

}  // namespace kv
