#include "ui/DriftChart.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGridLayout>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "historyview/DriftSeries.h"

namespace kv {

namespace {

constexpr qint64 kLoneSpanSecs = 24 * 3600;  // the time axis around a single calibration
constexpr double kValueMargin = 0.05;        // of the value range, above and below
// Qt's charts take a value range narrower than about 1e-12 for an empty one: the axis then keeps
// labels of 0 to 1 while the line is drawn across its middle. Values are therefore plotted in a
// power of ten that brings them near 1 when they are very small or very large...
constexpr int kLeastPlainExponent = -3;
constexpr int kMostPlainExponent = 5;
// ...and a range is never narrower than this share of its values (a difference far below what a
// plot can show, which keeps a coefficient that never moved off an empty range).
constexpr double kLeastRelativeSpan = 1e-6;

// The power of ten the values are plotted in: 0 for plain values.
int ExponentOf(const std::vector<DriftPoint>& points) {
    double largest = 0;
    for (const DriftPoint& p : points) largest = std::max(largest, std::abs(p.value));
    if (largest == 0 || !std::isfinite(largest)) return 0;
    const int exponent = static_cast<int>(std::floor(std::log10(largest)));
    return exponent < kLeastPlainExponent || exponent > kMostPlainExponent ? exponent : 0;
}

void fitAxes(QChart* chart, const std::vector<DriftPoint>& points, int exponent) {
    auto* x = static_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).front());
    auto* y = static_cast<QValueAxis*>(chart->axes(Qt::Vertical).front());
    y->setTitleText(exponent == 0 ? QString() : QStringLiteral("\u00d7 1e%1").arg(exponent));
    if (points.empty()) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        x->setRange(now.addSecs(-kLoneSpanSecs), now);
        y->setRange(-1, 1);
        return;
    }
    // Room on both sides, so the first and last calibrations are not cut by the frame.
    const qint64 seconds = points.front().time.secsTo(points.back().time);
    const qint64 pad = seconds == 0 ? kLoneSpanSecs : qint64(double(seconds) * kValueMargin);
    x->setRange(points.front().time.addSecs(-pad), points.back().time.addSecs(pad));
    const double scale = std::pow(10.0, -exponent);
    const auto [low, high] =
        std::minmax_element(points.begin(), points.end(),
                            [](const auto& a, const auto& b) { return a.value < b.value; });
    const double bottom = low->value * scale;
    const double top = high->value * scale;
    const double size = std::max({std::abs(bottom), std::abs(top), 1.0});
    double span = top - bottom;
    // A coefficient that never moved still gets a readable band around it.
    if (span == 0) span = size;
    span = std::max(span, size * kLeastRelativeSpan);
    y->setRange(bottom - span * kValueMargin, top + span * kValueMargin);
}

}  // namespace

DriftChart::DriftChart(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DriftChart"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int order = 0; order < kOrders; ++order) {
        auto* chart = new QChart;
        chart->setTitle(QStringLiteral("Order %1").arg(order));
        chart->legend()->hide();
        chart->setMargins(QMargins(2, 2, 2, 2));
        auto* series = new QLineSeries;
        series->setPointsVisible(true);
        chart->addSeries(series);
        auto* x = new QDateTimeAxis;
        x->setFormat(QStringLiteral("yyyy-MM-dd"));
        x->setTickCount(3);
        auto* y = new QValueAxis;
        y->setLabelFormat(QStringLiteral("%.4g"));
        y->setTickCount(4);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        series->attachAxis(x);
        series->attachAxis(y);
        auto* view = new QChartView(chart, this);
        view->setObjectName(QStringLiteral("driftOrder%1").arg(order));
        view->setRenderHint(QPainter::Antialiasing);
        view->setMinimumSize(200, 140);
        grid->addWidget(view, order / 2, order % 2);
        views_[static_cast<size_t>(order)] = view;
        series_[static_cast<size_t>(order)] = series;
    }
}

void DriftChart::plot(const std::vector<history::Entry>& entries, int group, int gain) {
    const auto drift = DriftOf(entries, group, gain);
    for (int order = 0; order < kOrders; ++order) {
        const std::vector<DriftPoint>& points = drift[static_cast<size_t>(order)];
        const int exponent = ExponentOf(points);
        const double scale = std::pow(10.0, -exponent);
        QList<QPointF> xy;
        for (const DriftPoint& p : points) {
            xy.append(QPointF(double(p.time.toMSecsSinceEpoch()), p.value * scale));
        }
        series_[static_cast<size_t>(order)]->replace(xy);
        fitAxes(views_[static_cast<size_t>(order)]->chart(), points, exponent);
    }
}

}  // namespace kv
