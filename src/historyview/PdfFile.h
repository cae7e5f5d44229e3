#pragma once

#include <QPageLayout>
#include <QString>
#include <functional>
#include <optional>
#include <string>

class QPagedPaintDevice;

namespace kv {

// The program's PDF page: A4 portrait with 15 mm margins, at 300 dots per inch.
QPageLayout A4PageLayout();
inline constexpr double kPageMarginMm = 15;
inline constexpr int kPdfDpi = 300;

// Paints a PDF into memory with `paint` and writes it whole through the one file writer, so a
// full disk or a close never leaves a PDF that looks complete and is not, nor spoils the file
// it replaces. Nothing when written; otherwise an empty text when `paint` failed, or why the
// file could not be written.
std::optional<std::string> WritePdfFile(const std::string& path, const QString& title,
                                        const std::function<bool(QPagedPaintDevice&)>& paint);

}  // namespace kv
