#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "history/HistoryEntry.h"

class QChartView;
class QLineSeries;

namespace kv {

// The drift plot: for one group and gain set, each coefficient (orders 0..3) over the logger's
// successive complete calibrations, against the calibration's time. One small chart per
// order, each with its own scale: the orders differ by many powers of ten.
class DriftChart : public QWidget {
public:
    static constexpr int kOrders = 4;

    explicit DriftChart(QWidget* parent = nullptr);

    // Draws the calibrations among `entries` (any order, any kind) of `group` and `gain`.
    void plot(const std::vector<history::Entry>& entries, int group, int gain);

    QLineSeries* series(int order) const { return series_[static_cast<size_t>(order)]; }

private:
    std::array<QChartView*, kOrders> views_{};
    std::array<QLineSeries*, kOrders> series_{};
};

}  // namespace kv
