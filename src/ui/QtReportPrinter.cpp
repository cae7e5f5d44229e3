#include "ui/QtReportPrinter.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include "files/FileUtilities.h"
#include "ui/ReportLayout.h"

namespace kv {

namespace {

constexpr double kMarginMm = 15;
constexpr int kPdfDpi = 300;
constexpr double kMmPerInch = 25.4;

QPageLayout ReportPage() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                       QPageLayout::Millimeter);
}

// An A4 page as a picture, and the printable area on it.
QImage BlankPage(double dpi, QRectF& printable) {
    const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    const double perMm = dpi / kMmPerInch;
    QImage image(QSize(qRound(mm.width() * perMm), qRound(mm.height() * perMm)),
                 QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / kMmPerInch * 1000));
    image.setDotsPerMeterY(qRound(dpi / kMmPerInch * 1000));
    image.fill(Qt::white);
    printable = QRectF(kMarginMm * perMm, kMarginMm * perMm, image.width() - 2 * kMarginMm * perMm,
                       image.height() - 2 * kMarginMm * perMm);
    return image;
}

}  // namespace

bool QtReportPrinter::paintReport(const CalibrationReport& report, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const ReportLayout layout(report, device, QRectF(0, 0, device.width(), device.height()));
    for (int page = 0; page < layout.pageCount(); ++page) {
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
    QImage image = BlankPage(kPdfDpi, printable);
    return ReportLayout(report, image, printable).pageCount();
}

void QtReportPrinter::preparePrinter(QPrinter& printer, const CalibrationReport& report) {
    printer.setPageLayout(ReportPage());
    // The print dialog offers the document name as the PDF file's name: never the title, whose
    // date and colons would name folders that do not exist.
    printer.setDocName(QString::fromStdString(report.documentName));
}

PrintOutcome QtReportPrinter::printReport(const CalibrationReport& report) {
    QPrinter printer(QPrinter::HighResolution);
    preparePrinter(printer, report);
    QPrintDialog dialog(&printer, dialogParent_);
    dialog.setWindowTitle(QStringLiteral("Print Graph"));
    if (dialog.exec() != QDialog::Accepted) return {PrintOutcome::Result::Cancelled, ""};
    if (!paintReport(report, printer)) {
        return {PrintOutcome::Result::Failed, "The printer could not print the graph."};
    }
    return {};
}

PrintOutcome QtReportPrinter::saveReportPdf(const CalibrationReport& report,
                                            const std::string& path) {
    const std::string failed = "The PDF file " + path + " could not be written.";
    // Painted into memory, then written whole by the one file writer: a full disk or a close
    // never leaves a PDF that looks complete and is not, nor spoils the file it replaces.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdf);
        writer.setPageLayout(ReportPage());
        writer.setResolution(kPdfDpi);
        writer.setTitle(QString::fromStdString(report.title));
        writer.setCreator(QStringLiteral("Keldervox Tool"));
        if (!paintReport(report, writer)) return {PrintOutcome::Result::Failed, failed};
    }
    const QByteArray& bytes = pdf.data();
    const std::optional<FileError> error =
        WriteWholeFile(path, std::string(bytes.constData(), static_cast<size_t>(bytes.size())),
                       false);
    if (error) return {PrintOutcome::Result::Failed, failed + "\r" + error->text};
    return {};
}

}  // namespace kv
