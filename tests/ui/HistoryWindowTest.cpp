/*
 * Tests the calibration history window, and the main window's due notice and history menu, against
 * an in-memory store filled from one fixed set of entries. SomeHistory builds that set and hashes
 * each entry, so every entry verifies unless a test edits it afterwards. HistoryWindowTest swaps
 * the PDF-name prompt, messages and clock for hooks that record their calls, and it reports KV-2
 * as the connected logger. MainWindowHistoryTest drives the status line through a real Engine and
 * attaches the store only when a test asks. Due dates are reckoned from the fixed kNow.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextBrowser>
#include <filesystem>
#include <memory>

#include "QtApp.h"
#include "engine/Engine.h"
#include "history/EntryHash.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/HistoryEntries.h"
#include "support/MemoryHistoryStore.h"
#include "support/TempFolder.h"
#include "support/VirtualClock.h"
#include "ui/CalibrationDueLine.h"
#include "ui/DriftChart.h"
#include "ui/HistoryWindow.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

// The single "now" used by hooks and clocks; every due and "since" date below is counted from it.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2026-12-13T12:00:00Z"), Qt::ISODate);

// Logger KV-1: three calibrations of group 3, gain set 1 (one cut short), one of group 1,
// a download. Logger KV-2: one calibration.
std::vector<history::Entry> SomeHistory() {
    // Group 3 gain set 1 has c1, c2, c3 and c4, with values after of 100, 110, 400 and 125; c3 is
    // the one cut short, so only 100, 110 and 125 count as complete.
    std::vector<history::Entry> e{
        MakeCalibration("c1", "2026-09-01T10:00:00Z", "KV-1", 3, 1, 100),
        MakeCalibration("c2", "2026-10-01T10:00:00Z", "KV-1", 3, 1, 110),
        MakeCalibration("c3", "2026-11-01T10:00:00Z", "KV-1", 3, 1, 400),
        MakeCalibration("c4", "2026-12-10T10:00:00Z", "KV-1", 3, 1, 125),
        MakeCalibration("c5", "2026-12-11T10:00:00Z", "KV-1", 1, 2, 700),
        MakeDownload("d1", "2026-12-12T10:00:00Z", "KV-1"),
        MakeCalibration("k1", "2026-12-12T11:00:00Z", "KV-2", 5, 1, 100),
    };
    // The entry is marked incomplete before hashing, so the flag is part of its hash and it still
    // verifies.
    std::get<history::Calibration>(e[2].detail).complete = false;
    // Hashed as a store hashes what it writes.
    for (history::Entry& entry : e) entry.hash = history::EntryHash(entry);
    return e;
}

class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        store.entries = SomeHistory();
        window = std::make_unique<HistoryWindow>(store, intervals);
        // askPdfName records the suggested name and returns pdfName, and an empty pdfName acts as
        // a cancel; tell collects messages; now always returns kNow.
        window->setHooks({.askPdfName =
                              [this](const QString& suggested) {
                                  suggestions.push_back(suggested);
                                  return pdfName;
                              },
                          .tell = [this](const QString& text) { told.push_back(text); },
                          .now = [] { return kNow; }});
        // Reporting KV-2 as connected is what makes it the first serial and the initial choice
        // after reload().
        window->setConnectedSerial([] { return std::string("KV-2"); });
        window->reload();
    }

    MemoryHistoryStore store;
    CalibrationIntervals intervals;
    std::unique_ptr<HistoryWindow> window;
    TempFolder dir;
    QString pdfName;
    QStringList suggestions;
    QStringList told;
};

TEST_F(HistoryWindowTest, TheConnectedLoggerComesFirstAndEachKindHasItsListNewestFirst) {
    auto* serials = window->findChild<QComboBox*>(QStringLiteral("cmbHistorySerial"));
    // One entry per serial, KV-1 and KV-2; the item data holds the serial string.
    ASSERT_EQ(serials->count(), 2);
    EXPECT_EQ(serials->itemData(0).toString(), QStringLiteral("KV-2"));
    EXPECT_EQ(window->serial(), "KV-2");
    // KV-2 has only k1.
    EXPECT_EQ(window->table(history::Kind::Calibration)->rowCount(), 1);

    window->chooseSerial("KV-1");
    QTableWidget* calibrations = window->table(history::Kind::Calibration);
    // KV-1's five calibrations run newest first: c5 (12-11) is row 0 and c1 (09-01) is row 4.
    ASSERT_EQ(calibrations->rowCount(), 5);
    EXPECT_EQ(calibrations->item(0, 0)->text(), QStringLiteral("2026-12-11 10:00:00"));
    EXPECT_EQ(calibrations->item(4, 0)->text(), QStringLiteral("2026-09-01 10:00:00"));
    // Row 2 is c3 (the rows are c5, c4, c3, c2, c1), and column 7 shows that it is incomplete.
    EXPECT_EQ(calibrations->item(2, 7)->text(), QStringLiteral("INCOMPLETE"));
    EXPECT_EQ(window->table(history::Kind::Download)->rowCount(), 1);
    EXPECT_EQ(window->table(history::Kind::Upgrade)->rowCount(), 0);
    EXPECT_EQ(window->table(history::Kind::SettingsLoad)->rowCount(), 0);
}

TEST_F(HistoryWindowTest, TheDriftPlotsEachOrderOverTheCompleteCalibrationsByTime) {
    window->chooseSerial("KV-1");
    window->showDrift(3, 1);
    for (int order = 0; order < DriftChart::kOrders; ++order) {
        const QList<QPointF> points = window->drift()->series(order)->points();
        ASSERT_EQ(points.size(), 3) << "order " << order;  // the cut-short one left out
        const std::vector<double> want{100, 110, 125};
        for (int i = 0; i < 3; ++i) {
            // Order N of a calibration is after + 10 + N, so c4's order 2 is 125 + 10 + 2 = 137.
            EXPECT_DOUBLE_EQ(points[i].y(), want[static_cast<size_t>(i)] + 10 + order);
        }
        // X values are milliseconds since the epoch, held as doubles.
        EXPECT_EQ(points[0].x(),
                  double(QDateTime::fromString(QStringLiteral("2026-09-01T10:00:00Z"), Qt::ISODate)
                             .toMSecsSinceEpoch()));
        EXPECT_LT(points[1].x(), points[2].x());
    }
    // Group 1 has only c5, in gain set 2, so gain set 1 plots no points and gain set 2 plots one
    // point on each order.
    window->showDrift(1, 1);
    EXPECT_EQ(window->drift()->series(0)->count(), 0);
    window->showDrift(1, 2);
    EXPECT_EQ(window->drift()->series(3)->count(), 1);
}

TEST_F(HistoryWindowTest, ACalibrationsDetailsSaveItsCertificate) {
    window->chooseSerial("KV-1");
    // Row 0 of the calibration list is c5, the newest entry.
    QWidget* details = window->openDetails(0);
    ASSERT_NE(details, nullptr);
    auto* text = details->findChild<QTextBrowser*>(QStringLiteral("txtHistoryDetails"));
    EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("c5")));

    auto* pdf = details->findChild<QPushButton*>(QStringLiteral("btnDetailsCertificate"));
    pdfName.clear();  // cancelled: nothing written
    pdf->click();
    ASSERT_EQ(suggestions.size(), 1);
    // The name is built from the serial, the two-digit group and the calibration date: KV-1, G01
    // and 2026-12-11 for c5.
    EXPECT_EQ(suggestions[0], QStringLiteral("KVcert_KV-1_G01_2026-12-11.pdf"));

    pdfName = QString::fromStdString(dir.name("c5.pdf"));
    pdf->click();
    EXPECT_TRUE(std::filesystem::exists(dir.path("c5.pdf")));
    EXPECT_TRUE(told.isEmpty());

    // The folder does not exist, so the write fails and is reported once through tell.
    pdfName = QString::fromStdString(dir.name("no-folder/c5.pdf"));
    pdf->click();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("could not be written"))) << told[0].toStdString();
    details->close();
}

// An entry changed behind the program's back is marked, with the reason, and gets no
// certificate; the certificate is offered in the program's files folder.
TEST_F(HistoryWindowTest, AnEntryThatFailsVerificationIsMarkedAndGetsNoCertificate) {
    // Changing r2 after hashing leaves c5's stored hash out of date.
    std::get<history::Calibration>(store.entries[4].detail).r2 = 1;  // c5, edited
    // A default folder is set so the next suggested name shows it as a prefix.
    window->setDefaultFolder([this] { return QString::fromStdString(dir.name("files")); });
    window->chooseSerial("KV-1");
    QTableWidget* calibrations = window->table(history::Kind::Calibration);
    // c5 is row 0; only that row is marked, and c4 in row 1 is not.
    EXPECT_TRUE(calibrations->item(0, 0)->text().startsWith(QStringLiteral("FAILS VERIFICATION")));
    EXPECT_TRUE(calibrations->item(0, 0)->toolTip().contains(QStringLiteral("does not match")));
    EXPECT_FALSE(calibrations->item(1, 0)->text().startsWith(QStringLiteral("FAILS")));
    // The refusal comes before any name is asked, which is why suggestions stays empty.
    EXPECT_FALSE(window->saveCertificate(store.entries[4]));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("fails verification")));
    EXPECT_TRUE(suggestions.isEmpty());
    pdfName.clear();
    // c4 verifies, so its name is offered inside the default folder.
    window->saveCertificate(store.entries[3]);
    ASSERT_EQ(suggestions.size(), 1);
    EXPECT_EQ(suggestions[0], QString::fromStdString(dir.name("files")) +
                                  QStringLiteral("/KVcert_KV-1_G03_2026-12-10.pdf"));
}

TEST_F(HistoryWindowTest, IntervalsAreSetInTheDueTable) {
    window->chooseSerial("KV-1");
    int changes = 0;
    window->setIntervalsChanged([&changes] { ++changes; });
    QTableWidget* due = window->dueTable();
    // Group 3's last complete calibration: 2026-12-10; group 2 never.
    EXPECT_EQ(due->item(2, 2)->text(), QStringLiteral("2026-12-10 10:00"));
    // 2026-12-10 plus the default interval of 30 days gives 2027-01-09.
    EXPECT_EQ(due->item(2, 4)->text(), QStringLiteral("2027-01-09"));
    // Group 2 was never calibrated, so it is due now.
    EXPECT_EQ(due->item(1, 4)->text(), QStringLiteral("now"));
    auto* spin = window->findChild<QSpinBox*>(QStringLiteral("spnInterval3"));
    // An interval of 2 days from 2026-12-10 ends on 2026-12-12, which is before kNow, so group 3
    // becomes due since that date.
    spin->setValue(2);
    // days is indexed by group - 1, so group 3 is index 2.
    EXPECT_EQ(intervals.days[2], 2);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(due->item(2, 4)->text(), QStringLiteral("now (since 2026-12-12)"));
}

TEST_F(HistoryWindowTest, AStoreThatCannotBeReadIsSaid) {
    // With failing set, the memory store refuses reads, and reload() has to show the error label.
    store.failing = true;
    window->reload();
    auto* error = window->findChild<QLabel*>(QStringLiteral("lblHistoryError"));
    EXPECT_FALSE(error->isHidden());
    EXPECT_TRUE(error->text().contains(QStringLiteral("cannot be reached")));
}

class MainWindowHistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        engine.Form_Initialize();
        window = std::make_unique<MainWindow>(engine);
        // The due line's clock is pinned to kNow and its intervals reset to the defaults, so the
        // expected group list does not depend on the real date.
        window->calibrationDue().setClock([] { return kNow; });
        window->calibrationDue().intervals() = CalibrationIntervals{};
        window->show();
        // The store is filled but not attached; each test decides whether the window gets it.
        store.entries = SomeHistory();
    }

    void identify(const std::string& serial) {
        // Identification fields are set by hand before rendering; the serial chooses which
        // logger's history the due line reads.
        engine.PortFound = true;
        engine.FirmwareVersion = 3.16;
        engine.SNstring = serial;
        engine.form.lblConnection.caption = "Connected: Keldervox";
        window->render();
    }

    QLabel* dueLabel() { return window->findChild<QLabel*>(QStringLiteral("lblCalibrationDue")); }
    QLabel* state() { return window->findChild<QLabel*>(QStringLiteral("lblConnection")); }

    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    std::unique_ptr<MainWindow> window;
    MemoryHistoryStore store;
};

TEST_F(MainWindowHistoryTest, TheStatusLineNamesTheGroupsDueBesideTheConnection) {
    // The label's width before any due notice; it must shrink beside the notice and return to this
    // width afterwards.
    const int fullWidth = state()->width();
    window->setHistoryStore(&store);
    EXPECT_TRUE(dueLabel()->isHidden());  // no logger yet

    identify("KV-1");
    // Group 3 on 2026-12-10 and group 1 on 2026-12-11 are within 30 days; the rest is due.
    EXPECT_FALSE(dueLabel()->isHidden());
    // Within 30 days of kNow only group 1 (12-11) and group 3 (12-10) were calibrated; the other
    // groups are listed, with the run 4 to 16 joined by an en dash.
    EXPECT_EQ(dueLabel()->text(), QStringLiteral("Calibration due: groups 2, 4\u201316"));
    EXPECT_TRUE(state()->isVisible());
    EXPECT_EQ(state()->text(), QStringLiteral("Connected: Keldervox"));
    EXPECT_LT(state()->width(), fullWidth);
    // The connection label must end before the notice starts, so the two do not overlap.
    EXPECT_LE(state()->geometry().right(), dueLabel()->geometry().left());

    // Asked once, not on every render.
    const int asked = store.listCalls;
    engine.form.lblPort.caption = "elsewhere";
    window->render();
    EXPECT_EQ(store.listCalls, asked);

    // A new calibration recorded: asked again.
    for (int g = 1; g <= kGroupCount; ++g) {
        store.entries.push_back(
            MakeCalibration("n" + std::to_string(g), "2026-12-13T09:00:00Z", "KV-1", g));
    }
    // historyChanged is the call that makes the window read the store again.
    window->historyChanged();
    EXPECT_TRUE(dueLabel()->isHidden());
    EXPECT_EQ(state()->width(), fullWidth);
}

TEST_F(MainWindowHistoryTest, WithoutAStoreTheMenuItemSaysSo) {
    identify("KV-1");
    // Without a store there is no due notice, even with a logger identified.
    EXPECT_TRUE(dueLabel()->isHidden());
    auto* item = window->findChild<QAction*>(QStringLiteral("mnuHistory"));
    ASSERT_NE(item, nullptr);
    // The menu text carries an '&' mnemonic mark.
    EXPECT_TRUE(item->text().contains(QLatin1Char('&')));
    item->trigger();
    auto* box = window->findChild<QMessageBox*>(QStringLiteral("NoHistoryBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("No calibration history")));
    box->close();

    // Once a store is attached, the same menu item opens the history window on the identified
    // logger, KV-1.
    window->setHistoryStore(&store);
    item->trigger();
    ASSERT_NE(window->historyWindow(), nullptr);
    EXPECT_TRUE(window->historyWindow()->isVisible());
    EXPECT_EQ(window->historyWindow()->serial(), "KV-1");
    window->historyWindow()->close();
}

}  // namespace
}  // namespace kv::test
