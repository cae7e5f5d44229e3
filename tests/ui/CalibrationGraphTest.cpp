/*
 * Builds calibration graphs and reports in code and checks how CalibrationGraph, QtReportPrinter
 * and ReportLayout show them. sampleGraph fills a GraphComponent the way the calibration does and
 * fits it; sampleReport wraps that graph with the texts a report carries. The graph tests draw
 * into a chart and inspect its series, axes, legend and mouse clicks; the report tests split the
 * data text, count pages and write real PDFs. Each test that builds widgets calls qtApp() first.
 */
#include <gtest/gtest.h>

#include <QAbstractAxis>
#include <QChart>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLegend>
#include <QLineSeries>
#include <QMouseEvent>
#include <QScatterSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <cmath>

#include "QtApp.h"
#include "calibration/GraphComponent.h"
#include "ui/CalibrationGraph.h"
#include "ui/QtReportPrinter.h"
#include "ui/ReportLayout.h"

namespace kv::test {
namespace {

// The first test expects this to draw as QColor(0xC0, 0, 0), so the lowest byte is the red part.
constexpr Colour kPointColour = 0x000000C0;  // dark red
constexpr Colour kCurveColour = 0x00FF0000;  // blue
constexpr Colour kTitleColour = 0x000000B0;

// A graph as the calibration shows it: points in column 1, the fitted curve of column 2.
GraphComponent sampleGraph(int points, int order) {
    GraphComponent g;
    for (int i = 1; i <= points; ++i) {
        // The x values spread evenly from 40 to 4940; with 6 points the step is 980 (40, 1020,
        // 2000, 2980, 3960, 4940). std::max keeps a single point from dividing by zero.
        const double x = 40.0 + 4900.0 * (i - 1) / std::max(1, points - 1);
        // A quadratic plus a sine wobble, so the points lie near the fitted curve but not on it.
        const double y = 2 + 0.02 * x + 1.5e-6 * x * x + 0.3 * std::sin(i * 2.1);
        g.setDataCell(i, 0, x);
        g.setDataCell(i, 1, y);
        // Column 2 starts with the same values as column 1; the graph's title calls it the fitted
        // curve.
        g.setDataCell(i, 2, y);
    }
    g.series(1) = {true, "Data Points   ", kPointColour, 5, 0};
    g.series(2) = {true, "Result of Equation", kCurveColour, 5, 0};
    g.SelectSeries(2);
    g.setFitOrder(order);
    g.ComputeFit();
    g.title = "Group # 3 - Nitrate";
    g.titleColour = kTitleColour;
    g.xTitle = "mV";
    g.yTitle = "ppm";
    return g;
}

CalibrationReport sampleReport(int points) {
    CalibrationReport r;
    r.graph = sampleGraph(points, 2);
    r.title = "Keldervox Calibration for Graph: Group # 3:  Nitrate   12/13/26";
    r.serialNumber = "2900000";
    r.firmware = "3.16";
    r.groupNumber = 3;
    r.groupTitle = "Nitrate";
    r.printedAt = "12/13/2026 10:41";
    r.order = 2;
    r.forcedThroughFirst = true;
    // The coefficient text below reads c[0] to c[2], so this report relies on the order 2 fit.
    const auto& c = r.graph.fitOf(2).c;
    r.coefficientText = "Equation Coefficients:\r\n\r\nOrder 0:   " + std::to_string(c[0]) +
                        "\r\nOrder 1:   " + std::to_string(c[1]) +
                        "\r\nOrder 2:   " + std::to_string(c[2]) + "\r\n";
    // The same layout that splitDataText is tested on below: a preface, a blank line, a heading
    // and one line per point.
    r.dataText = "Data Points:\r\n\r\nDP#  \tmV\tppm\r\n";
    for (int i = 1; i <= points; ++i) {
        r.dataText += std::to_string(i) + ":\t" + std::to_string(r.graph.DataCell(i, 0)) + "\t" +
                      std::to_string(r.graph.DataCell(i, 1)) + "\r\n";
    }
    r.equation = "ppm = (0.0000015 * mV^2) + (0.02 * mV) + 2";
    return r;
}

TEST(CalibrationGraph, DrawsThePointsAndTheFittedCurveWithTheirLegendsAndColours) {
    qtApp();
    CalibrationGraph view;
    view.draw(sampleGraph(6, 2));

    const auto series = view.chart()->series();
    // The points come first as a scatter series, then the curve as a line series; a failed fit or
    // an unplotted column removes one of them.
    ASSERT_EQ(series.size(), 2);
    auto* points = qobject_cast<QScatterSeries*>(series[0]);
    auto* curve = qobject_cast<QLineSeries*>(series[1]);
    ASSERT_NE(points, nullptr);
    ASSERT_NE(curve, nullptr);
    EXPECT_FALSE(qobject_cast<QScatterSeries*>(series[1]));
    EXPECT_EQ(points->count(), 6);
    EXPECT_EQ(points->name(), "Data Points   ");
    EXPECT_EQ(points->color(), QColor(0xC0, 0, 0));
    // Sampling the curve in kCurveSegments pieces takes one more x value than pieces, so both ends
    // are drawn.
    EXPECT_EQ(curve->count(), CalibrationGraph::kCurveSegments + 1);
    EXPECT_EQ(curve->name(), "Result of Equation");
    EXPECT_EQ(curve->pen().color(), QColor(0, 0, 0xFF));
    EXPECT_EQ(view.chart()->title(), "Group # 3 - Nitrate");
    EXPECT_EQ(view.chart()->titleBrush().color(), QColor(0xB0, 0, 0));
    EXPECT_TRUE(view.chart()->legend()->isVisible());

    // The curve spans the readings and is the fit.
    const PolynomialFit fit = sampleGraph(6, 2).fitOf(2);
    // The curve runs from the first reading to the last: 40 and 4940 mV for six points.
    EXPECT_DOUBLE_EQ(curve->at(0).x(), 40.0);
    EXPECT_DOUBLE_EQ(curve->at(curve->count() - 1).x(), 4940.0);
    EXPECT_DOUBLE_EQ(curve->at(50).y(), EvaluatePolynomial(fit.c, curve->at(50).x()));

    const auto axes = view.chart()->axes();
    QStringList titles;
    for (auto* axis : axes) titles << axis->titleText();
    EXPECT_TRUE(titles.contains("mV"));
    EXPECT_TRUE(titles.contains("ppm"));
}

// However small the chart and however long its numbers, no axis number is cut to "...": the
// plot area gives way.
TEST(CalibrationGraph, AxisNumbersAreNeverCut) {
    qtApp();
    GraphComponent g = sampleGraph(6, 2);
    for (int i = 1; i <= 6; ++i) {
        // Values like 12000.123 make long axis numbers, and 300 by 160 pixels leaves little room
        // for them.
        g.setDataCell(i, 1, 12000.0 + 0.123 * i);
        g.setDataCell(i, 2, 12000.0 + 0.123 * i);
    }
    g.ComputeFit();
    CalibrationGraph chart;
    chart.resize(300, 160);
    chart.show();
    chart.draw(g);
    // The chart lays out its axes in posted events; without this the truncation check would see
    // the old layout.
    QCoreApplication::processEvents();
    for (QAbstractAxis* axis : chart.chart()->axes()) {
        EXPECT_FALSE(axis->labelsTruncated()) << axis->alignment();
    }
}

TEST(CalibrationGraph, AFailedFitOrAnUnplottedColumnDrawsNothingForIt) {
    qtApp();
    CalibrationGraph view;
    GraphComponent g = sampleGraph(3, 1);
    g.setFitOrder(3);
    // The fit fails, so only the point series stays.
    g.ComputeFit();  // 3 points cannot make a cubic
    view.draw(g);
    ASSERT_EQ(view.chart()->series().size(), 1);
    EXPECT_TRUE(view.curve().empty());
    g.series(1).plotted = false;
    view.draw(g);
    EXPECT_TRUE(view.chart()->series().isEmpty());
    // With nothing to draw the legend is hidden.
    EXPECT_FALSE(view.chart()->legend()->isVisible());
}

TEST(CalibrationGraph, ValuesNoReadingCanHaveAreLeftOutWithoutHarm) {
    qtApp();
    CalibrationGraph view;
    GraphComponent g = sampleGraph(4, 1);
    // Point 2 has a NaN reading; point 3 is pushed to the edges of the double range and is still
    // drawn, so 4 points give 3.
    g.setDataCell(2, 1, std::nan(""));
    g.setDataCell(3, 0, 1.7e308);
    g.setDataCell(3, 1, -1.7e308);
    g.ComputeFit();
    view.draw(g);
    EXPECT_EQ(view.points().size(), 3u);  // the NaN point is left out
    view.draw(GraphComponent());
    EXPECT_TRUE(view.points().empty());
    EXPECT_TRUE(view.curve().empty());
}

// Presses the left button at `at` (viewport coordinates).
void clickAt(CalibrationGraph& view, QPointF at) {
    QMouseEvent press(QEvent::MouseButtonPress, at, view.viewport()->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &press);
    // After the release no button is held, so the buttons argument is Qt::NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.viewport()->mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &release);
}

TEST(CalibrationGraph, AClickOnTheCurveReportsTheReadingUnderIt) {
    qtApp();
    CalibrationGraph view;
    view.resize(640, 420);
    const GraphComponent g = sampleGraph(6, 2);
    view.draw(g);
    view.show();
    // The plot area has its real size only after the shown view has laid itself out; positionOf
    // needs that size.
    processUntil([&] { return view.chart()->plotArea().width() > 100; });

    QStringList texts;
    std::vector<double> clicks;
    QObject::connect(&view, &CalibrationGraph::PositionText, [&](const QString& t) { texts << t; });
    QObject::connect(&view, &CalibrationGraph::CurveClick, [&](double x) { clicks.push_back(x); });

    const double x = 2500;
    const QPointF onCurve = view.positionOf(QPointF(x, EvaluatePolynomial(g.fitOf(2).c, x)));
    clickAt(view, onCurve + QPointF(0, 3));  // a little off the line still counts
    ASSERT_EQ(clicks.size(), 1u);
    // One pixel covers (range / plot width) mV.
    const double mvPerPixel = 5000.0 / view.chart()->plotArea().width();
    EXPECT_NEAR(clicks[0], x, 2 * mvPerPixel);
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("X: %1.").arg(std::floor(clicks[0]))))
        << texts[0].toStdString();

    // Far from the curve and from every point: no click on the curve.
    const QRectF plot = view.chart()->plotArea();
    clickAt(view, view.mapFromScene(view.chart()->mapToScene(plot.topLeft() + QPointF(5, 5))));
    clickAt(view, QPointF(2, 2));  // outside the plot area
    EXPECT_EQ(clicks.size(), 1u);
}

TEST(CalibrationGraph, PositionTextStartsWithTheIntegerPartOfTheReading) {
    // The reading is cut, not rounded, to two decimals: 2498.996 gives 2498.99. Y is shown without
    // padding.
    EXPECT_EQ(CalibrationGraph::positionText(1234.567, 8.5), "X: 1234.56  Y: 8.5");
    EXPECT_EQ(CalibrationGraph::positionText(0, 0), "X: 0.00  Y: 0");
    EXPECT_EQ(CalibrationGraph::positionText(2498.996, 1), "X: 2498.99  Y: 1");
}

TEST(CalibrationReport, DataTextSplitsIntoPrefaceHeadingAndPointLines) {
    const auto d = ReportLayout::splitDataText(
        "Data Points:\r\n\r\nDP#  \tmV\tppm\r\n1:\t120\t3.5\r\n2:\t400\t9\r\n");
    // The blank line stays in the preface; the trailing CRLF makes no empty row.
    EXPECT_EQ(d.preface, (QStringList{"Data Points:", ""}));
    EXPECT_EQ(d.heading, "DP#  \tmV\tppm");
    EXPECT_EQ(d.rows, (QStringList{"1:\t120\t3.5", "2:\t400\t9"}));
}

TEST(CalibrationReport, ManyPointsContinueOnFurtherPages) {
    qtApp();
    EXPECT_EQ(QtReportPrinter::pageCount(sampleReport(6)), 1);
    // 255 points do not fit one page and must not take more than four.
    const int pages = QtReportPrinter::pageCount(sampleReport(255));
    EXPECT_GE(pages, 2);
    EXPECT_LE(pages, 4);
}

TEST(CalibrationReport, WritesANonEmptyPdfAndReportsAFileItCannotWrite) {
    qtApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("report.pdf").toStdString();
    QtReportPrinter printer;
    const PrintOutcome done = printer.saveReportPdf(sampleReport(40), path);
    EXPECT_EQ(done.result, PrintOutcome::Result::Done) << done.error;
    QFile pdf(QString::fromStdString(path));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_GT(bytes.size(), 5000);
    // A trailing newline or space matches page objects but not the "/Type /Pages" tree.
    EXPECT_GE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), 1);

    // The folder does not exist, so the write fails and the message must say so.
    const std::string bad = dir.filePath("no such folder/report.pdf").toStdString();
    const PrintOutcome failed = printer.saveReportPdf(sampleReport(4), bad);
    EXPECT_EQ(failed.result, PrintOutcome::Result::Failed);
    EXPECT_NE(failed.error.find("could not be written"), std::string::npos);
}

// Writes the sample report as PDF and as page pictures for a look by eye:
//   test_ui --gtest_also_run_disabled_tests --gtest_filter='*SampleReport*'
// KV_SAMPLE_DIR chooses the folder (default: the temporary folder).
TEST(CalibrationReport, DISABLED_SampleReport) {
    qtApp();
    const QString out = qEnvironmentVariableIsEmpty("KV_SAMPLE_DIR")
                            ? QDir::tempPath()
                            : qEnvironmentVariable("KV_SAMPLE_DIR");
    const CalibrationReport report = sampleReport(120);
    QtReportPrinter printer;
    EXPECT_EQ(printer.saveReportPdf(report, (out + "/calibration-report.pdf").toStdString()).result,
              PrintOutcome::Result::Done);
    for (int page = 0; page < QtReportPrinter::pageCount(report); ++page) {
        QtReportPrinter::pagePicture(report, page, 110)
            .save(out + QStringLiteral("/calibration-report-%1.png").arg(page + 1));
    }
    CalibrationGraph view;
    view.resize(640, 420);
    view.draw(sampleGraph(8, 3));
    view.show();
    processUntil([&] { return view.chart()->plotArea().width() > 100; });
    view.grab().save(out + "/calibration-graph.png");
}

}  // namespace
}  // namespace kv::test
