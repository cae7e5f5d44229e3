#include <gtest/gtest.h>

#include <QSettings>

#include "historyview/CalibrationDue.h"
#include "support/HistoryEntries.h"
#include "support/MemoryHistoryStore.h"
#include "support/TempFolder.h"

namespace kv {
namespace {

using test::MakeCalibration;

const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-13T12:00:00Z"), Qt::ISODate);

TEST(DueText, NamesGroupsShortlyWithRanges) {
    struct Case {
        std::vector<int> groups;
        QString text;
    };
    const std::vector<Case> cases{
        {{}, QString()},
        {{4}, QStringLiteral("Calibration due: group 4")},
        {{1, 2}, QStringLiteral("Calibration due: groups 1, 2")},
        {{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16},
         QStringLiteral("Calibration due: groups 1, 3\u201316")},
        {{2, 3, 4, 9, 11, 12}, QStringLiteral("Calibration due: groups 2\u20134, 9, 11, 12")},
    };
    for (const Case& c : cases) EXPECT_EQ(DueText(c.groups), c.text);
}

TEST(GroupsDue, OlderThanTheIntervalOrNeverCalibratedIsDue) {
    test::MemoryHistoryStore store;
    // Group 1: 10 days ago, within 30 days. Group 2: 31 days ago. Group 3: 31 days ago, with
    // a 60-day interval. Group 4: complete 40 days ago, then cut short yesterday: still due.
    // Group 5: another logger's fresh calibration does not count for this one.
    store.entries = {
        MakeCalibration("a", "2026-12-03T12:00:00Z", "KV-1", 1),
        MakeCalibration("b", "2026-11-12T11:59:00Z", "KV-1", 2),
        MakeCalibration("c", "2026-11-12T11:59:00Z", "KV-1", 3),
        MakeCalibration("d", "2026-11-03T12:00:00Z", "KV-1", 4),
        MakeCalibration("e", "2026-12-12T12:00:00Z", "KV-1", 4),
        MakeCalibration("f", "2026-12-12T12:00:00Z", "KV-2", 5),
        test::MakeDownload("g", "2026-12-13T10:00:00Z", "KV-1"),
    };
    std::get<history::Calibration>(store.entries[4].detail).complete = false;
    for (int g = 6; g <= kGroupCount; ++g) {
        store.entries.push_back(
            MakeCalibration("x" + std::to_string(g), "2026-12-01T00:00:00Z", "KV-1", g));
    }
    CalibrationIntervals intervals;
    intervals.days[2] = 60;
    const auto due = GroupsDue(store, "KV-1", kNow, intervals);
    ASSERT_TRUE(due);
    EXPECT_EQ(*due, (std::vector<int>{2, 4, 5}));

    // Exactly at the interval is not yet due; a second later it is.
    intervals.days[0] = 10;
    EXPECT_EQ(GroupsDue(store, "KV-1", kNow, intervals)->front(), 2);
    EXPECT_EQ(GroupsDue(store, "KV-1", kNow.addSecs(1), intervals)->front(), 1);

    // A logger never seen: every group.
    EXPECT_EQ(GroupsDue(store, "KV-9", kNow, intervals)->size(), size_t(kGroupCount));
    store.failing = true;
    EXPECT_FALSE(GroupsDue(store, "KV-1", kNow, intervals));
}

// Only a complete calibration made by a fit resets a due date: a typed coefficient (even a 0
// typed to undo a slip) is recorded as what it is and leaves the group due.
TEST(GroupsDue, ATypedCoefficientIsNoCalibration) {
    test::MemoryHistoryStore store;
    struct Case {
        std::string method;
        bool due;
    };
    for (const Case& c : {Case{"assisted", false}, Case{"quick", false}, Case{"calibrate", false},
                          Case{"entered", true}, Case{"write-coefficient", true}}) {
        store.entries = {MakeCalibration("old", "2026-10-01T12:00:00Z", "KV-1", 1),
                         MakeCalibration("new", "2026-12-12T12:00:00Z", "KV-1", 1)};
        std::get<history::Calibration>(store.entries[1].detail).method = c.method;
        const auto due = GroupsDue(store, "KV-1", kNow, CalibrationIntervals{});
        ASSERT_TRUE(due);
        EXPECT_EQ(!due->empty() && due->front() == 1, c.due) << c.method;
    }
}

TEST(CalibrationIntervals, KeptInSettingsWithDefaultsForBadValues) {
    test::TempFolder dir;
    QSettings settings(QString::fromStdString(dir.name("kv.ini")), QSettings::IniFormat);
    EXPECT_EQ(CalibrationIntervals::Load(settings).days[0], CalibrationIntervals::kDefaultDays);
    CalibrationIntervals intervals;
    intervals.days[0] = 7;
    intervals.days[15] = 365;
    intervals.save(settings);
    settings.setValue(QStringLiteral("history/intervalDays/2"), QStringLiteral("soon"));
    settings.setValue(QStringLiteral("history/intervalDays/3"), 0);
    const CalibrationIntervals read = CalibrationIntervals::Load(settings);
    EXPECT_EQ(read.days[0], 7);
    EXPECT_EQ(read.days[15], 365);
    EXPECT_EQ(read.days[1], CalibrationIntervals::kDefaultDays);
    EXPECT_EQ(read.days[2], CalibrationIntervals::kDefaultDays);
}

}  // namespace
}  // namespace kv
