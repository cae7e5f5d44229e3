// The records plot at scale: what a series draws for the time span shown, recomputed on zoom, and
// the viewer on a small screen.
#include <gtest/gtest.h>

#include <QChart>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <memory>

#include "QtApp.h"
#include "sim/RecordLines.h"
#include "ui/RecordsChartView.h"
#include "ui/RecordsPlotPoints.h"
#include "ui/RecordsViewer.h"

namespace kv::test {
namespace {

// A series of n points one unit apart, its readings a saw tooth of period 10 (0, 1, ... 9).
PlotSeriesData saw(int n) {
    PlotSeriesData s;
    for (int i = 0; i < n; ++i) {
        s.x.push_back(i);
        s.y.push_back(i % 10);
    }
    return s;
}

TEST(RecordsPlotPoints, FewPointsAreDrawnAllWithTheirNeighboursOutside) {
    const PlotSeriesData s = saw(100);
    const QList<QPointF> all = PointsToDraw(s, 0, 99, 400);
    EXPECT_EQ(all.size(), 100);
    // Zoomed in on 20..30: those points and one on each side, so the line reaches the edges.
    const QList<QPointF> some = PointsToDraw(s, 20, 30, 400);
    ASSERT_EQ(some.size(), 13);
    EXPECT_EQ(some.front().x(), 19);
    EXPECT_EQ(some.back().x(), 31);
    EXPECT_TRUE(PointsToDraw(PlotSeriesData{}, 0, 1, 10).isEmpty());
}

// Many points: per pixel column the lowest and the highest, in time order, so the line covers
// every reading's height; never more than two a column.
TEST(RecordsPlotPoints, ManyPointsGiveTheLowestAndHighestOfEachColumn) {
    const PlotSeriesData s = saw(200'000);
    constexpr int kColumns = 500;
    const QList<QPointF> drawn = PointsToDraw(s, 0, 199'999, kColumns);
    EXPECT_LE(drawn.size(), kPointsPerColumn * (kColumns + 2));
    EXPECT_GE(drawn.size(), kColumns);
    double low = 1e9, high = -1e9;
    for (int i = 0; i < drawn.size(); ++i) {
        low = std::min(low, drawn[i].y());
        high = std::max(high, drawn[i].y());
        if (i > 0) {
            EXPECT_LT(drawn[i - 1].x(), drawn[i].x());
        }
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 9);
    // Zoomed in, the span's points are drawn more finely: the same count over a tenth of it.
    const QList<QPointF> zoomed = PointsToDraw(s, 80'000, 100'000, kColumns);
    EXPECT_LE(zoomed.size(), kPointsPerColumn * (kColumns + 2));
    EXPECT_LE(zoomed.front().x(), 80'000);
    EXPECT_GE(zoomed.back().x(), 100'000);
    EXPECT_GE(zoomed[1].x(), 80'000);
}

class RecordsPlotViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("KVdata.txt"));
        // Three groups logging every minute, one after the other, for about 23 days.
        std::ofstream out(path.toStdString(), std::ios::binary);
        for (int n = 0; n < 100'000; ++n) {
            sim::LoggerRecord r;
            r.number = n % 10000;
            r.group = 1 + n % 3;
            const int minute = n / 3;
            char when[32];
            std::snprintf(when, sizeof when, "05/%02d/03 %02d:%02d:00", 1 + minute / 1440,
                          minute / 60 % 24, minute % 60);
            r.dateTime = when;
            r.value = (n * 37) % 1000 / 10.0;
            out << sim::formatRecordLine(r) << "\r\n";
        }
    }
    QTemporaryDir dir;
    QString path;
};

// A hundred thousand records: each series draws a few points per pixel column of the plot, and
// a zoom draws the span it shows, finer.
TEST_F(RecordsPlotViewerTest, EachSeriesDrawsAFewPointsPerPixelColumn) {
    RecordsViewer viewer;
    viewer.resize(900, 700);
    viewer.show();
    ASSERT_TRUE(viewer.openFile(path));
    ASSERT_TRUE(processUntil([&] { return viewer.chart()->plotArea().width() > 100; }));
    const qreal width = viewer.chart()->plotArea().width();
    auto* axis = static_cast<QDateTimeAxis*>(viewer.chart()->axes(Qt::Horizontal).front());
    auto inside = [axis](const QLineSeries* s) {
        int n = 0;
        for (const QPointF& p : s->points()) {
            n += p.x() >= axis->min().toMSecsSinceEpoch() &&
                 p.x() <= axis->max().toMSecsSinceEpoch();
        }
        return n;
    };
    std::size_t drawn = 0;
    for (QAbstractSeries* a : viewer.chart()->series()) {
        const auto* s = static_cast<QLineSeries*>(a);
        EXPECT_LE(s->count(), kPointsPerColumn * (width + 2));
        drawn += std::size_t(s->count());
    }
    EXPECT_LT(drawn, 100'000u / 10);

    const auto before = std::make_pair(axis->min(), axis->max());
    viewer.chartView()->zoomBy(8);
    EXPECT_LT(before.first, axis->min());
    for (QAbstractSeries* a : viewer.chart()->series()) {
        const auto* s = static_cast<QLineSeries*>(a);
        EXPECT_LE(s->count(), kPointsPerColumn * (width + 2));
        // The points are those of the span shown, not a thinned-out whole.
        EXPECT_GE(inside(s), s->count() - 2);
        EXPECT_GT(inside(s), width / 2);
    }
}

// 1366 x 768 at 150 %: 910 x 512 of Qt's pixels, less a task bar. The viewer fits, and so does
// the least it can be made.
TEST_F(RecordsPlotViewerTest, TheViewerFitsASmallScreen) {
    RecordsViewer viewer;
    ASSERT_TRUE(viewer.openFile(path));
    const QRect laptop(0, 0, 910, 480);
    viewer.fitTo(laptop);
    EXPECT_LE(viewer.width(), laptop.width());
    EXPECT_LE(viewer.height(), laptop.height());
    EXPECT_LE(viewer.minimumSizeHint().width(), laptop.width());
    EXPECT_LE(viewer.minimumSizeHint().height(), laptop.height() - 40);
    // A large screen gets the usual size.
    viewer.fitTo(QRect(0, 0, 1920, 1040));
    EXPECT_EQ(viewer.size(), QSize(1000, 720));
}

}  // namespace
}  // namespace kv::test
