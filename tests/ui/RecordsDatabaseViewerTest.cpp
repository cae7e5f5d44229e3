/*
 * Checks that records imported from several downloads into a SQLite record store come back through
 * the database dialog and the records viewer. The fixture writes three hourly downloads of one
 * logger, the second overlapping the first, and imports each into a store in a temporary folder.
 * The tests then read the dialog's logger, group and time-span choices, the viewer's records, gap
 * and CSV export, and a query narrowed to one group and one week. A last test drives a simulated
 * logger through the main window to check the "keep in database" tick. Pictures are saved only
 * when an environment variable names a file for them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "QtApp.h"
#include "qthistory/RecordStore.h"
#include "records/RecordGroupSummary.h"
#include "sim/RecordLines.h"
#include "sim/SimDefaults.h"
#include "support/TempFolder.h"
#include "support/VirtualLoggerRig.h"
#include "ui/MainWindow.h"
#include "ui/RecordsDatabaseDialog.h"
#include "ui/RecordsViewer.h"

namespace kv::test {
namespace {

// The serial every fixture import is filed under; the simulated logger of the last test reports
// the same one, as its expected message shows.
constexpr const char* kSerial = "2900000";
// Seconds in an hour: the interval given to each import, and so the one the viewer judges gaps by.
constexpr int kHourS = 3600;
// Records the fresh simulated logger holds, which is why each kept download reports 20 records.
constexpr int kLoggerRecords = 20;

// A download of hours [from, to) of a logger whose two groups log every hour: water temperature
// on a daily swing, and nitrate drifting slowly.
std::string Download(int from, int to) {
    std::string text;
    int number = 1;
    for (int h = from; h < to; ++h) {
        char when[32];
        // Day and hour come from the hour count: h = 239 gives day 10 at 23:00, written "05/10/26
        // 23:00:00", which the dialog shows as 2026-05-10T23:00:00.
        const int day = 1 + h / 24;
        std::snprintf(when, sizeof when, "05/%02d/26 %02d:00:00", day, h % 24);
        for (const int group : {1, 2}) {
            sim::LoggerRecord r;
            r.number = number++;
            r.group = group;
            r.dateTime = when;
            r.units = group == 1 ? "degC" : "mg/L";
            // At h = 0 the temperature is 14 + 3 sin(-3π/4) = 14 - 2.12 = 11.88, the "11" the CSV
            // test expects on the first row.
            r.value = group == 1 ? 14 + 3 * std::sin(2 * M_PI * (h - 9) / 24.0) + 0.02 * (h % 7)
                                 : 2.5 + 0.8 * std::sin(h / 90.0) + 0.05 * (h % 5);
            // Every line ends with CR LF.
            text += sim::formatRecordLine(r) + "\r\n";
        }
    }
    return text;
}

// Turns a file path into the address a store opens; the parse error text is not kept.
DatabaseAddress SqliteAt(const std::string& file) {
    std::string error;
    return *ParseDatabaseAddress(file, error);
}

class RecordsDatabaseViewer : public ::testing::Test {
protected:
    void SetUp() override {
        // Brings up the Qt application the dialog and viewer widgets need.
        qtApp();
        // Three downloads of one logger: the second overlaps the first by two days; the logger
        // was away for three days before the third.
        const struct {
            int from, to;
        } downloads[] = {{0, 10 * 24}, {8 * 24, 20 * 24}, {23 * 24, 30 * 24}};
        int n = 0;
        for (const auto& d : downloads) {
            const std::string name = "download" + std::to_string(++n) + ".txt";
            folder.write(name, Download(d.from, d.to));
            RecordImportSource source;
            source.serial = kSerial;
            source.loggingInterval = std::chrono::seconds(kHourS);
            source.titles = {{1, "Water temp"}, {2, "Nitrate"}};
            source.operatorName = "tester";
            source.host = "bench";
            source.program = "test";
            // Each download is imported with the same serial, interval and titles, so all three
            // land under one logger with titled groups.
            const auto imported = store.importFile(folder.name(name), source);
            ASSERT_TRUE(imported) << store.lastError();
        }
    }

    TempFolder folder;
    // Members are built in declaration order, so the folder exists before the store opens its file
    // inside it.
    RecordStore store{SqliteAt(folder.name("history.sqlite"))};
    // 240 + 240 new hours from the first two downloads (the 48 shared ones stored once) + 168 from
    // the third = 648 per group.
    static constexpr std::size_t kStoredPerGroup = 27 * 24;  // hours 0-479 and 552-719
};

TEST_F(RecordsDatabaseViewer, TheDialogOffersTheLoggersGroupsAndTheirTimeSpan) {
    RecordsDatabaseDialog dialog(store);
    std::string error;
    // Loading fills the dialog's lists from the store; every check below reads them.
    ASSERT_TRUE(dialog.load(error)) << error;
    ASSERT_EQ(dialog.loggers()->count(), 1);
    EXPECT_EQ(dialog.loggers()->currentText().toStdString(), kSerial);
    ASSERT_EQ(dialog.groupList()->count(), 2);
    EXPECT_EQ(dialog.groupList()->item(0)->text().toStdString(),
              "Group 1: 648 records, 2026-05-01T00:00:00 to 2026-05-30T23:00:00");
    EXPECT_EQ(dialog.since()->dateTime().toString(Qt::ISODate).toStdString(),
              "2026-05-01T00:00:00Z");
    EXPECT_EQ(dialog.groups(), (std::set<int>{1, 2}));
    if (const char* picture = std::getenv("KV_RECORDS_DIALOG_PICTURE")) {
        dialog.resize(560, 300);
        dialog.grab().save(QString::fromLocal8Bit(picture));
    }
    // Unticking a group's box is all it takes to drop it from the chosen groups.
    dialog.groupList()->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(dialog.groups(), (std::set<int>{1}));
    // The last second chosen is shown.
    const StoredRecordQuery q = dialog.query();
    // The last record is at 23:00:00; the query's end lies one second after it.
    EXPECT_EQ(isoTime(*q.until), "2026-05-30T23:00:01");
}

TEST_F(RecordsDatabaseViewer, ShowsTheLoggersRecordsAcrossDownloadsWithTheirGapAndExport) {
    QWidget window;
    StoredRecordQuery query;
    query.serial = kSerial;
    // An empty group set shows every group.
    RecordsViewer* viewer = showStoredRecords(&window, store, query, {});
    ASSERT_NE(viewer, nullptr);
    // 1296 records, two groups of 648: the overlap of the first two downloads is not shown twice.
    EXPECT_EQ(viewer->recordFile().records.size(), 2 * kStoredPerGroup);
    ASSERT_EQ(viewer->summaries().size(), 2u);
    // Judged by the logger's hourly interval: one gap, the three days away.
    const GroupSummary& temperature = viewer->summaries()[0];
    // The interval is the one given at import, not guessed from the spacing.
    EXPECT_EQ(temperature.interval, std::chrono::seconds(kHourS));
    ASSERT_EQ(temperature.gaps.size(), 1u);
    // The gap runs from hour 479 (20 May 23:00) to hour 552 (24 May 00:00), the first reading
    // after the three days away.
    EXPECT_EQ(isoTime(temperature.gaps[0].from), "2026-05-20T23:00:00");
    EXPECT_EQ(isoTime(temperature.gaps[0].to), "2026-05-24T00:00:00");

    const std::string csv = folder.name("export.csv");
    ASSERT_TRUE(viewer->exportCsv(QString::fromStdString(csv)));
    std::ifstream in(csv);
    std::string header, first;
    std::getline(in, header);
    std::getline(in, first);
    // Rows end with CR LF, so the line read up to LF keeps its CR.
    EXPECT_EQ(header, "time,group,reading,latitude,longitude,title,units\r");
    EXPECT_EQ(first.substr(0, 24), "2026-05-01T00:00:00,1,11");

    // One group and a week only.
    query.since = makeLoggerTime(2026, 5, 8, 0, 0, 0);
    query.until = makeLoggerTime(2026, 5, 15, 0, 0, 0);
    viewer = showStoredRecords(&window, store, query, {2});
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->recordFile().records.size(), 7u * 24u);
    EXPECT_EQ(viewer->shownGroups(), (std::set<int>{2}));

    // The picture of the three downloads, where one is asked for.
    if (const char* picture = std::getenv("KV_RECORDS_DATABASE_PICTURE")) {
        // Both bounds cleared, so the picture covers the whole of the three downloads.
        query.since.reset();
        query.until.reset();
        viewer = showStoredRecords(&window, store, query, {});
        // Deletes the widgets queued by deleteLater before the new viewer is sized and grabbed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        viewer->resize(1000, 720);
        // Lets the resize lay the viewer out before it is grabbed.
        QCoreApplication::processEvents();
        viewer->grab().save(QString::fromLocal8Bit(picture));
    }
}

// "Keep downloaded records in the database": off until ticked, then remembered; a download that
// ends with its file is imported into the window's database once the download's event is over.
TEST(RecordsTabKeepInDatabase, OffUntilTickedThenEachDownloadIsKept) {
    qtApp();
    // Settings go to a temporary folder, so the test starts unticked and leaves the user's
    // settings alone.
    QTemporaryDir settings;
    ASSERT_TRUE(settings.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    TempFolder folder;
    const std::string database = folder.name("history.sqlite");
    ::setenv("KELDERVOX_DATABASE", database.c_str(), 1);
    // Each call builds a fresh rig and window, so a tick seen by a later call can only have come
    // from the settings.
    auto download = [&](const std::string& name, bool tick) {
        VirtualLoggerRig rig;
        sim::setUpFreshLogger(rig.logger, rig.nowMs, kLoggerRecords);
        EXPECT_TRUE(rig.connect());
        MainWindow window(rig.engine);
        window.show();
        // Tab 1 is the records tab; rendering shows its widgets so they can be found and clicked.
        rig.engine.form.tabControl.tab = 1;
        window.render();
        auto* keep = window.findChild<QCheckBox*>(QStringLiteral("chkDLDkeepInDatabase"));
        auto* said = window.findChild<QLabel*>(QStringLiteral("lblDLDkept"));
        EXPECT_TRUE(keep && said);
        // An empty result makes the caller's comparison fail instead of dereferencing a missing
        // widget.
        if (!keep || !said) return std::string();
        EXPECT_EQ(keep->text(), "Keep downloaded records in the database");
        if (tick) keep->click();
        EXPECT_TRUE(rig.engine.records.download.StartDownload(folder.name(name),
                                                              DownloadMode::AllAsStored, 0, false));
        // Steps the rig in runs of 100 for at most 1000 steps, rendering after each so the window
        // follows the download, until the download is saved.
        for (int i = 0;
             i < 1000 && rig.engine.records.download.state() != RecordDownload::State::Saved; ++i) {
            rig.run(100);
            window.render();
        }
        EXPECT_EQ(rig.engine.records.download.state(), RecordDownload::State::Saved);
        // The import into the database happens once the download's event is over, so pending
        // events are processed before the label is read.
        QCoreApplication::processEvents();
        if (const char* picture = std::getenv("KV_RECORDS_TAB_PICTURE"); picture && tick) {
            window.grab().save(QString::fromLocal8Bit(picture));
        }
        return said->text().toStdString();
    };
    // Off by default: nothing kept.
    EXPECT_EQ(download("first.txt", false), "");
    RecordStore store(SqliteAt(database));
    // No serials at all: the unticked download put nothing in the database.
    EXPECT_EQ(store.serials(), std::vector<std::string>{});
    // Ticked: the download is kept, and the tick is remembered for the next start.
    EXPECT_EQ(download("second.txt", true),
              "20 records of logger 2900000 kept in the database (20 new).");
    // Not ticked here, yet kept: the tick from the previous call was remembered; the same 20
    // records are already stored, so none is new.
    EXPECT_EQ(download("third.txt", false),
              "20 records of logger 2900000 kept in the database (0 new).");
    ::unsetenv("KELDERVOX_DATABASE");
}

}  // namespace
}  // namespace kv::test
