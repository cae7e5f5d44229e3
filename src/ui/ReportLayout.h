#pragma once

#include <QFont>
#include <QRectF>
#include <QStringList>
#include <array>
#include <vector>

#include "ports/ReportPrinter.h"

class QPainter;
class QPaintDevice;

namespace kv {

// The calibration report on paper. Page 1: the title, the logger and the group, the date and
// time, the graph, the equation with its order and forcing, the coefficients and the first data
// points; the points that do not fit continue in columns on further pages. Every page carries a
// footer naming the logger, the group and the page, so loose pages find their way back.
//
// Works in the units of the device it is given (printer, PDF writer or image), so print, PDF
// and preview are the same layout.
class ReportLayout {
public:
    // `device` gives the resolution and the font metrics; `page` is the printable area in its
    // units.
    ReportLayout(const CalibrationReport& report, QPaintDevice& device, QRectF page);

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // Paints page `index` (from 0) with `painter`, which is active on the device.
    void paintPage(QPainter& painter, int index) const;

    // The data block's lines: the preface ("Data Points:" and the blank line), the column
    // heading (the first line with TABs, repeated atop every column) and the point lines.
    struct DataLines {
        QStringList preface;
        QString heading;
        QStringList rows;
    };
    static DataLines splitDataText(const std::string& text);
    static QStringList lines(const std::string& text);

private:
    // A column of the data block: its place and the point lines it shows.
    struct DataColumn {
        QRectF rect;
        int first = 0;
        int count = 0;
        bool withPreface = false;
    };

    double mm(double millimetres) const { return millimetres * dpi_ / 25.4; }
    // The point number, the reading, the concentration and the residual.
    static constexpr int kCells = 4;

    double lineHeight(const QFont& font) const;
    void measureCells();
    void planDataColumns(QRectF firstArea);
    void paintFirstPage(QPainter& painter) const;
    // The coefficients, the fit's evidence and the equation replaced, one block under another.
    void paintTextBlocks(QPainter& painter) const;
    void paintGraph(QPainter& painter) const;
    double naturalDataWidth() const;
    void paintDataColumn(QPainter& painter, const DataColumn& column) const;
    void paintFooter(QPainter& painter, int index) const;

    const CalibrationReport& report_;
    QPaintDevice& device_;
    QRectF page_;
    double dpi_;
    QFont titleFont_;
    QFont bodyFont_;
    QFont boldFont_;
    QFont equationFont_;
    QFont smallFont_;
    DataLines data_;
    QRectF headerRect_;
    QRectF graphRect_;
    QRectF equationRect_;
    QRectF coefficientRect_;
    double footerTop_ = 0;
    std::array<double, kCells> cellWidths_{};
    std::vector<std::vector<DataColumn>> pages_;
};

}  // namespace kv
