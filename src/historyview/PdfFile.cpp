/*
 * Sets out the program's A4 page and writes a PDF by painting it into a memory buffer first. The
 * finished bytes are then handed in one piece to WriteWholeFile, so painting and writing fail
 * separately.
 */
#include "historyview/PdfFile.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>

#include "files/FileUtilities.h"

namespace kv {

QPageLayout A4PageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                       QMarginsF(kPageMarginMm, kPageMarginMm, kPageMarginMm, kPageMarginMm),
                       QPageLayout::Millimeter);
}

std::optional<std::string> WritePdfFile(const std::string& path, const QString& title,
                                        const std::function<bool(QPagedPaintDevice&)>& paint) {
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    {
        // The writer is scoped in braces because QPdfWriter finishes the document when destroyed;
        // the buffer is read only after that.
        QPdfWriter writer(&pdf);
        writer.setPageLayout(A4PageLayout());
        writer.setResolution(kPdfDpi);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Keldervox Tool"));
        // When painting fails, an empty text comes back and nothing is written to `path`.
        if (!paint(writer)) return std::string();
    }
    const QByteArray& bytes = pdf.data();
    const std::optional<FileError> error = WriteWholeFile(
        path, std::string(bytes.constData(), static_cast<size_t>(bytes.size())), false);
    if (error) return error->text;
    return std::nullopt;
}

}  // namespace kv
