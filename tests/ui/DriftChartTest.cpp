#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <vector>

#include "QtApp.h"
#include "support/HistoryEntries.h"
#include "ui/DriftChart.h"

namespace kv::test {
namespace {

// The numbers the value axis of one order's chart shows, as drawn (the time axis shows dates,
// which do not read as numbers; the title is "Order N").
std::vector<double> ValueLabels(const DriftChart& chart, int order) {
    const auto* view = chart.findChild<QChartView*>(QStringLiteral("driftOrder%1").arg(order));
    std::vector<double> numbers;
    if (view == nullptr) return numbers;
    for (QGraphicsItem* item : view->scene()->items()) {
        const auto* text = dynamic_cast<QGraphicsTextItem*>(item);
        if (text == nullptr || !text->isVisible()) continue;
        bool ok = false;
        const double value = text->toPlainText().toDouble(&ok);
        if (ok) numbers.push_back(value);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Each coefficient of gain set 1 is MakeCoefficients(after): order N is after + 10 + N. Every
// chart labels its value axis, and a coefficient that never moved sits in the middle of it, read
// in the power of ten the axis title names (Qt takes a range narrower than 1e-12 for none).
TEST(DriftChartTest, EveryOrderLabelsItsValueAxisAndAConstantSitsAtItsValue) {
    qtApp();
    struct Case {
        const char* what;
        std::vector<double> afters;
        const char* title;  // of order 0's value axis
        double unit;        // what one on order 0's axis stands for
    };
    const std::vector<Case> cases{
        {"constant zero", {-10, -10, -10}, "", 1},
        {"constant tiny", {-10 + 3e-14, -10 + 3e-14}, "\u00d7 1e-14", 1e-14},
        {"constant large", {1e6, 1e6}, "\u00d7 1e6", 1e6},
        {"moving", {100, 110, 125}, "", 1},
    };
    const char* times[] = {"2026-09-01T10:00:00Z", "2026-10-01T10:00:00Z", "2026-11-01T10:00:00Z"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<history::Entry> entries;
        for (size_t i = 0; i < c.afters.size(); ++i) {
            entries.push_back(
                MakeCalibration("c" + std::to_string(i), times[i], "KV-1", 3, 1, c.afters[i]));
        }
        DriftChart chart;
        chart.resize(700, 500);
        chart.show();
        chart.plot(entries, 3, 1);
        QApplication::processEvents();
        for (int order = 0; order < DriftChart::kOrders; ++order) {
            const std::vector<double> labels = ValueLabels(chart, order);
            ASSERT_GE(labels.size(), 2u) << "order " << order;
            EXPECT_LT(labels.front(), labels.back()) << "order " << order;
        }
        const auto* view = chart.findChild<QChartView*>(QStringLiteral("driftOrder0"));
        EXPECT_EQ(view->chart()->axes(Qt::Vertical).front()->titleText(),
                  QString::fromUtf8(c.title));
        if (c.afters.front() != c.afters.back()) continue;
        const double shown = (c.afters.front() + 10) / c.unit;
        const std::vector<double> labels = ValueLabels(chart, 0);
        const double middle = (labels.front() + labels.back()) / 2;
        EXPECT_NEAR(middle, shown, 0.01 * (labels.back() - labels.front()));
        EXPECT_NEAR(chart.series(0)->at(0).y(), shown, 1e-9 * std::max(1.0, std::abs(shown)));
    }
}

}  // namespace
}  // namespace kv::test
