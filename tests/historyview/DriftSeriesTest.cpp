/*
 * Checks DriftOf, which for one group and gain set collects, for each coefficient order, points
 * with id, value and time taken from that logger's complete calibrations, oldest first.
 */
#include <gtest/gtest.h>

#include "historyview/DriftSeries.h"
#include "support/HistoryEntries.h"

namespace kv {
namespace {

using test::MakeCalibration;

TEST(DriftOf, EachOrderOverTheCompleteCalibrationsOfTheGroupAndGainOldestFirst) {
    // Listed newest first and mixed with another gain set, another group, a cut-short calibration
    // and a download, so only "old" and "new" qualify and must come out reversed.
    std::vector<history::Entry> entries{
        MakeCalibration("new", "2026-12-01T00:00:00Z", "KV-1", 3, 2, 300),
        MakeCalibration("other-gain", "2026-11-20T00:00:00Z", "KV-1", 3, 1, 900),
        MakeCalibration("other-group", "2026-11-15T00:00:00Z", "KV-1", 4, 2, 900),
        MakeCalibration("cut", "2026-11-10T00:00:00Z", "KV-1", 3, 2, 900),
        MakeCalibration("old", "2026-10-01T00:00:00Z", "KV-1", 3, 2, 100),
        test::MakeDownload("dl", "2026-10-05T00:00:00Z", "KV-1"),
    };
    std::get<history::Calibration>(entries[3].detail).complete = false;
    const auto drift = DriftOf(entries, 3, 2);
    for (int order = 0; order < 4; ++order) {
        const auto& points = drift[static_cast<size_t>(order)];
        ASSERT_EQ(points.size(), 2u) << "order " << order;
        EXPECT_EQ(points[0].id, "old");
        EXPECT_EQ(points[1].id, "new");
        // Gain set 2's coefficient of this order: base + 20 + order.
        EXPECT_DOUBLE_EQ(points[0].value, 100 + 20 + order);
        EXPECT_DOUBLE_EQ(points[1].value, 300 + 20 + order);
        EXPECT_LT(points[0].time, points[1].time);
    }
    // A group with no calibrations gives empty series, not an error.
    EXPECT_TRUE(DriftOf(entries, 7, 1)[0].empty());
}

}  // namespace
}  // namespace kv
