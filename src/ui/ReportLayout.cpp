/*
 * Lays out and paints a printed calibration report onto the pages of a paint device. The
 * constructor measures the header, graph, equation, text blocks and data table against the page
 * rectangle, then plans which data rows go into which columns of which pages; paintPage later
 * draws one page from those stored rectangles alone. The data text is split into preface lines,
 * one tab-separated heading and rows, and each cell's width is the widest text it holds across
 * heading and rows. The first page carries the header, graph, equation and text blocks beside its
 * data columns; later pages hold only data columns and the footer.
 */
#include "ui/ReportLayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>

#include "ui/CalibrationGraph.h"
#include "ui/LoggerText.h"

namespace kv {

namespace {

// Shares of the page: the graph takes this part of the printable height, and the text blocks take
// this part of the width, with the data columns in the rest; gaps are in millimetres and converted
// by mm().
constexpr double kGraphHeightPart = 0.42;  // of the printable height
constexpr double kCoefficientWidthPart = 0.38;
constexpr double kGapMm = 4;
constexpr double kCellGapMm = 3;
// The chart is laid out at this width in screen pixels, then scaled onto the page, so its
// texts keep the proportions they have on screen.
constexpr double kGraphLayoutWidth = 760;

QFont Font(double points, bool bold = false) {
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

}  // namespace

// Splits on any line ending, trying "\r\n" first so it counts as one break, and drops only
// trailing empty lines: "a\r\nb\n\n" gives ["a", "b"], while blank lines in the middle stay.
QStringList ReportLayout::lines(const std::string& text) {
    QStringList result =
        FromLoggerText(text).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    while (!result.isEmpty() && result.last().isEmpty()) result.removeLast();
    return result;
}

// Lines before the first one holding a tab are the preface, that tabbed line is the heading, and
// every line after it is a row, tabbed or not; text with no tab at all is all preface, with an
// empty heading and no rows.
ReportLayout::DataLines ReportLayout::splitDataText(const std::string& text) {
    DataLines d;
    const QStringList all = lines(text);
    int i = 0;
    for (; i < all.size() && !all[i].contains(QLatin1Char('\t')); ++i) d.preface << all[i];
    if (i < all.size()) d.heading = all[i++];
    for (; i < all.size(); ++i) d.rows << all[i];
    return d;
}

ReportLayout::ReportLayout(const CalibrationReport& report, QPaintDevice& device, QRectF page)
    : report_(report),
      device_(device),
      page_(page),
      dpi_(device.logicalDpiY()),
      titleFont_(Font(13, true)),
      bodyFont_(Font(9.5)),
      boldFont_(Font(9.5, true)),
      equationFont_(Font(11, true)),
      smallFont_(Font(7.5)),
      data_(splitDataText(report.dataText)) {
    // The footer takes one small-font line at the page's bottom; the data areas end 2 mm above it.
    footerTop_ = page_.bottom() - lineHeight(smallFont_);
    const double width = page_.width();

    const QFontMetricsF titleMetrics(titleFont_, &device_);
    // The title is measured word-wrapped at the full page width, so a long title makes the header
    // taller; the header adds 2 mm and two body lines for the two rows of fields paintFirstPage
    // draws.
    const QRectF titleBox = titleMetrics.boundingRect(
        QRectF(0, 0, width, page_.height()), Qt::TextWordWrap, FromLoggerText(report_.title));
    const double headerHeight = titleBox.height() + mm(2) + 2 * lineHeight(bodyFont_);
    headerRect_ = QRectF(page_.left(), page_.top(), width, headerHeight);

    // A report without points (the quick calibration's) has no graph to show.
    const bool withGraph = report_.graph.rowCount() > 0;
    // Without points the graph rectangle has zero height and no gap, so the equation sits one gap
    // under the header.
    graphRect_ = QRectF(page_.left(), headerRect_.bottom() + (withGraph ? mm(kGapMm) : 0), width,
                        withGraph ? page_.height() * kGraphHeightPart : 0);

    const QFontMetricsF equationMetrics(equationFont_, &device_);
    const QRectF equationBox = equationMetrics.boundingRect(
        QRectF(0, 0, width, page_.height()), Qt::TextWordWrap, FromLoggerText(report_.equation));
    equationRect_ = QRectF(page_.left(), graphRect_.bottom() + mm(kGapMm), width,
                           lineHeight(boldFont_) + equationBox.height());

    const double restTop = equationRect_.bottom() + mm(kGapMm);
    // Clamped to zero when the header, graph and equation leave no room; the first page then gets
    // no data rows and planDataColumns moves them all to later pages.
    const double restHeight = std::max(0.0, footerTop_ - mm(2) - restTop);
    coefficientRect_ =
        QRectF(page_.left(), restTop, width * kCoefficientWidthPart - mm(kGapMm), restHeight);
    // Must run before planDataColumns, which sizes its columns from cellWidths_.
    measureCells();
    planDataColumns(QRectF(page_.left() + width * kCoefficientWidthPart, restTop,
                           width * (1 - kCoefficientWidthPart), restHeight));
}

double ReportLayout::lineHeight(const QFont& font) const {
    return QFontMetricsF(font, &device_).lineSpacing();
}

void ReportLayout::measureCells() {
    const QFontMetricsF body(bodyFont_, &device_);
    const QFontMetricsF bold(boldFont_, &device_);
    // Widens cell i to its trimmed text's advance plus the cell gap; parts past kCells are
    // ignored.
    const auto measure = [&](const QString& line, const QFontMetricsF& metrics) {
        const QStringList parts = line.split(QLatin1Char('\t'));
        for (int i = 0; i < parts.size() && i < kCells; ++i) {
            cellWidths_[i] = std::max(
                cellWidths_[i], metrics.horizontalAdvance(parts[i].trimmed()) + mm(kCellGapMm));
        }
    };
    // Reset so measuring starts from zero; the heading is measured bold because it is painted
    // bold.
    cellWidths_ = {};
    if (!data_.heading.isEmpty()) measure(data_.heading, bold);
    for (const QString& row : data_.rows) measure(row, body);
}

// Fills pages with side-by-side columns. With an area 300 wide and 90 needed per column, 3 columns
// of 100 each are made. The preface goes only at the top of the very first column; the heading
// repeats at the top of every column.
void ReportLayout::planDataColumns(QRectF firstArea) {
    const double line = lineHeight(bodyFont_);
    const int rowCount = static_cast<int>(data_.rows.size());
    const double needed = naturalDataWidth() + mm(kCellGapMm);
    int next = 0;
    bool preface = true;
    QRectF area = firstArea;
    pages_.clear();
    for (;;) {
        const int before = next;
        std::vector<DataColumn> page;
        // As many columns side by side as their widest texts allow, at least one.
        const int columns = std::max(1, static_cast<int>(area.width() / std::max(needed, mm(1))));
        const double columnWidth = area.width() / columns;
        // While the preface is pending one column is made even with no rows, so a preface-only
        // text still prints.
        for (int c = 0; c < columns && (next < rowCount || preface); ++c) {
            DataColumn column;
            column.rect =
                QRectF(area.left() + c * columnWidth, area.top(), columnWidth, area.height());
            column.withPreface = preface;
            const int fixed = (preface ? static_cast<int>(data_.preface.size()) : 0) +
                              (data_.heading.isEmpty() ? 0 : 1);
            // With an area 600 high, a line of 12, a 3-line preface and a heading: 50 lines less 4
            // leaves room for 46 rows.
            const int room = std::max(0, static_cast<int>(area.height() / line) - fixed);
            column.first = next;
            column.count = std::min(room, rowCount - next);
            next += column.count;
            preface = false;
            page.push_back(column);
        }
        pages_.push_back(std::move(page));
        // A later page holds the whole printable area; if not even one line fits there, more
        // pages would not help.
        if (next >= rowCount || (pages_.size() > 1 && next == before)) break;
        // Every later page uses the full width and the height from the page top to 2 mm above the
        // footer.
        area = QRectF(page_.left(), page_.top(), page_.width(), footerTop_ - mm(2) - page_.top());
    }
}

double ReportLayout::naturalDataWidth() const {
    double width = 0;
    for (const double cell : cellWidths_) width += cell;
    return width;
}

// An index outside pageCount() paints nothing; save and restore keep the pens and fonts set here
// from reaching the caller's painter.
void ReportLayout::paintPage(QPainter& painter, int index) const {
    if (index < 0 || index >= pageCount()) return;
    painter.save();
    if (index == 0) paintFirstPage(painter);
    for (const DataColumn& column : pages_[static_cast<size_t>(index)]) {
        paintDataColumn(painter, column);
    }
    paintFooter(painter, index);
    painter.restore();
}

void ReportLayout::paintFirstPage(QPainter& painter) const {
    painter.setPen(Qt::black);
    painter.setFont(titleFont_);
    QRectF titleDrawn;
    // titleDrawn receives the box the wrapped title really took, and the fields start 2 mm below
    // it.
    painter.drawText(headerRect_, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                     FromLoggerText(report_.title), &titleDrawn);

    const double line = lineHeight(bodyFont_);
    const double half = headerRect_.width() / 2;
    const double top = titleDrawn.bottom() + mm(2);
    // Draws a bold label and its value right after the label's advance; both baselines sit at y
    // plus their font's ascent, so y is the top of the line.
    const auto field = [&](double x, double y, const QString& label, const QString& value) {
        painter.setFont(boldFont_);
        const double labelWidth = QFontMetricsF(boldFont_, &device_).horizontalAdvance(label);
        painter.drawText(QPointF(x, y + QFontMetricsF(boldFont_, &device_).ascent()), label);
        painter.setFont(bodyFont_);
        painter.drawText(QPointF(x + labelWidth, y + QFontMetricsF(bodyFont_, &device_).ascent()),
                         value);
    };
    field(headerRect_.left(), top, QStringLiteral("Logger serial number:  "),
          QString::fromStdString(report_.serialNumber));
    field(headerRect_.left() + half, top, QStringLiteral("Firmware version:  "),
          QString::fromStdString(report_.firmware));
    field(headerRect_.left(), top + line, QStringLiteral("Group:  "),
          QStringLiteral("# %1  %2")
              .arg(report_.groupNumber)
              .arg(FromLoggerText(report_.groupTitle)));
    field(headerRect_.left() + half, top + line, QStringLiteral("Date and time:  "),
          QString::fromStdString(report_.printedAt));

    if (report_.graph.rowCount() > 0) {
        // The graph, laid out as on screen and scaled onto the page as vectors.
        paintGraph(painter);
    }

    painter.setPen(Qt::black);
    painter.setFont(boldFont_);
    // The report's own heading wins; otherwise one is built from the fit order and whether it is
    // forced through the first point.
    const QString kind =
        !report_.equationHeading.empty()
            ? FromLoggerText(report_.equationHeading)
            : QStringLiteral("Equation (%1 least-squares fit, %2):")
                  .arg(QString::fromStdString(OrderName(report_.order)))
                  .arg(report_.forcedThroughFirst ? QStringLiteral("forced through the first point")
                                                  : QStringLiteral("not forced"));
    painter.drawText(QPointF(equationRect_.left(),
                             equationRect_.top() + QFontMetricsF(boldFont_, &device_).ascent()),
                     kind);
    painter.setFont(equationFont_);
    painter.drawText(equationRect_.adjusted(0, line, 0, 0), Qt::TextWordWrap | Qt::AlignLeft,
                     FromLoggerText(report_.equation));
    paintTextBlocks(painter);
}

// Draws the coefficient, evidence and previous texts in that order, skipping empty ones, with one
// blank line between blocks and each block's first line in bold. Each line gets at least one line
// of room even below the area's bottom, so text runs past the area rather than vanishing.
void ReportLayout::paintTextBlocks(QPainter& painter) const {
    const double line = lineHeight(bodyFont_);
    double y = coefficientRect_.top();
    for (const std::string* block :
         {&report_.coefficientText, &report_.evidenceText, &report_.previousText}) {
        if (block->empty()) continue;
        if (y > coefficientRect_.top()) y += line;
        bool first = true;
        for (const QString& text : lines(*block)) {
            const QFont& font = first ? boldFont_ : bodyFont_;
            first = false;
            painter.setFont(font);
            const QRectF room(coefficientRect_.left(), y, coefficientRect_.width(),
                              std::max(line, coefficientRect_.bottom() - y));
            QRectF drawn;
            painter.drawText(room, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text, &drawn);
            y += std::max(line, drawn.height());
        }
    }
}

void ReportLayout::paintGraph(QPainter& painter) const {
    CalibrationGraph graph;
    graph.setAttribute(Qt::WA_DontShowOnScreen);
    // The widget keeps graphRect's proportions: a 500 by 300 rectangle gives a 760 by 456 layout,
    // which render then scales onto graphRect.
    graph.resize(static_cast<int>(kGraphLayoutWidth),
                 static_cast<int>(kGraphLayoutWidth * graphRect_.height() / graphRect_.width()));
    // The page's heading already carries the graph's print title.
    GraphComponent untitled = report_.graph;
    untitled.title.clear();
    graph.draw(untitled);
    // Shown with WA_DontShowOnScreen set, so it is laid out for rendering without appearing on
    // screen.
    graph.show();
    graph.render(&painter, graphRect_, graph.viewport()->rect());
    painter.setPen(QPen(Qt::gray, mm(0.2)));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(graphRect_);
}

void ReportLayout::paintDataColumn(QPainter& painter, const DataColumn& column) const {
    const double line = lineHeight(bodyFont_);
    painter.setPen(Qt::black);
    double y = column.rect.top();
    // Cells as wide as the widest text of their kind; narrowed together only when a single
    // column is wider than the page.
    const double natural = naturalDataWidth();
    // All cells shrink by one factor when the natural width exceeds the column: 400 natural in a
    // 300 column gives 0.75; texts still too wide are elided at the right.
    const double scale = natural > column.rect.width() ? column.rect.width() / natural : 1.0;
    const auto cells = [&](const QString& text, const QFont& font) {
        painter.setFont(font);
        const QStringList parts = text.split(QLatin1Char('\t'));
        double x = column.rect.left();
        for (int i = 0; i < parts.size() && i < kCells; ++i) {
            const double w = cellWidths_[i] * scale;
            const QString shown =
                QFontMetricsF(font, &device_).elidedText(parts[i].trimmed(), Qt::ElideRight, w);
            painter.drawText(QRectF(x, y, w, line), Qt::AlignLeft | Qt::AlignVCenter, shown);
            x += w;
        }
        y += line;
    };
    if (column.withPreface) {
        for (const QString& text : data_.preface) {
            painter.setFont(boldFont_);
            painter.drawText(QRectF(column.rect.left(), y, column.rect.width(), line),
                             Qt::AlignLeft | Qt::AlignVCenter, text);
            y += line;
        }
    }
    if (!data_.heading.isEmpty()) {
        cells(data_.heading, boldFont_);
        painter.setPen(QPen(Qt::black, mm(0.15)));
        // The rule under the heading spans the scaled cell widths, not the whole column.
        painter.drawLine(QPointF(column.rect.left(), y),
                         QPointF(column.rect.left() + natural * scale, y));
    }
    for (int i = column.first; i < column.first + column.count; ++i)
        cells(data_.rows[i], bodyFont_);
}

// Identification on the left and "Page n of m" on the right share the same footer rectangle.
void ReportLayout::paintFooter(QPainter& painter, int index) const {
    painter.setPen(Qt::darkGray);
    painter.setFont(smallFont_);
    const QRectF footer(page_.left(), footerTop_, page_.width(), lineHeight(smallFont_));
    painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Keldervox S/N %1  -  Group # %2  -  %3")
                         .arg(QString::fromStdString(report_.serialNumber))
                         .arg(report_.groupNumber)
                         .arg(QString::fromStdString(report_.printedAt)));
    painter.drawText(footer, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Page %1 of %2").arg(index + 1).arg(pageCount()));
}

}  // namespace kv
