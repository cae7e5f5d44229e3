/*
 * Paints a CalibrationReport through ReportLayout on any paged device, which is either a printer
 * chosen in the print dialog or the PDF from WritePdfFile. It can also paint single pages as A4
 * images. paintReport is the shared route: it opens one painter and walks the layout's pages.
 * pagePicture and pageCount build their layout on a blank A4 image from BlankPage, with the
 * printable rectangle inset by the page margin. Outcomes are Cancelled or Failed with a message;
 * otherwise a default PrintOutcome is returned.
 */
#include "ui/QtReportPrinter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "historyview/PdfFile.h"
#include "ui/LoggerText.h"
#include "ui/ReportLayout.h"

namespace kv {

namespace {

constexpr double kMmPerInch = 25.4;

// An A4 page as a picture, and the printable area on it.
QImage BlankPage(double dpi, QRectF& printable) {
    const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const double perMm = dpi / kMmPerInch;
    QImage image(QSize(qRound(mm.width() * perMm), qRound(mm.height() * perMm)),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / kMmPerInch * 1000));
    image.setDotsPerMeterY(qRound(dpi / kMmPerInch * 1000));
    image.fill(Qt::white);
    printable = QRectF(kPageMarginMm * perMm, kPageMarginMm * perMm,
                       image.width() - 2 * kPageMarginMm * perMm,
                       image.height() - 2 * kPageMarginMm * perMm);
    return image;
}

}  // namespace

bool QtReportPrinter::paintReport(const CalibrationReport& report, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // On a paged device the whole paint area is passed as the printable rectangle. The pictures
    // instead pass the area inside their own margins.
    const ReportLayout layout(report, device, QRectF(0, 0, device.width(), device.height()));
    for (int page = 0; page < layout.pageCount(); ++page) {
        // A new page is started only between pages, so no blank page follows the last one.
        if (page > 0) device.newPage();
        layout.paintPage(painter, page);
    }
    return painter.end();
}

QImage QtReportPrinter::pagePicture(const CalibrationReport& report, int index, double dpi) {
    QRectF printable;
    QImage image = BlankPage(dpi, printable);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const ReportLayout layout(report, image, printable);
    layout.paintPage(painter, index);
    return image;
}

int QtReportPrinter::pageCount(const CalibrationReport& report) {
    QRectF printable;
    // Nothing is painted on this page; the image is used only for its size and resolution so that
    // the layout can count pages.
    QImage image = BlankPage(kPdfDpi, printable);
    return ReportLayout(report, image, printable).pageCount();
}

void QtReportPrinter::preparePrinter(QPrinter& printer, const CalibrationReport& report) {
    printer.setPageLayout(A4PageLayout());
    // The print dialog offers the document name as the PDF file's name: never the title, whose
    // date and colons would name folders that do not exist.
    printer.setDocName(QString::fromStdString(report.documentName));
}

PrintOutcome QtReportPrinter::printReport(const CalibrationReport& report) {
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    QPrintDialog dialog(&printer, dialogParent_);
    dialog.setWindowTitle(QStringLiteral("Print Graph"));
    // Closing the print dialog without printing is Cancelled, with no message.
    if (dialog.exec() != QDialog::Accepted) return {PrintOutcome::Result::Cancelled, ""};
    if (!paintReport(report, printer)) {
        return {PrintOutcome::Result::Failed, "The printer could not print the graph."};
    }
    return {};
}

PrintOutcome QtReportPrinter::saveReportPdf(const CalibrationReport& report,
                                            const std::string& path) {
    const std::string failed = "The PDF file " + path + " could not be written.";
    const std::optional<std::string> error =
        WritePdfFile(path, FromLoggerText(report.title),
                     [&report](QPagedPaintDevice& device) { return paintReport(report, device); });
    if (error) {
        // When the PDF writer gives its own reason, it follows the general message after "\r",
        // which boxText shows as a new line.
        return {PrintOutcome::Result::Failed, error->empty() ? failed : failed + "\r" + *error};
    }
    return {};
}

}  // namespace kv
