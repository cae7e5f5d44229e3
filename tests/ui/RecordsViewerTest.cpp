/*
 * Checks the records viewer on a file of 30 sample records in groups 1 to 3, followed by one
 * unreadable line and one blank line. The fixture writes that file to a temporary folder, shows a
 * viewer, opens the file and collects each error the viewer reports through onError, so tests can
 * count them. Helpers find child widgets by object name, pick a group's series by its name, read
 * the time axis span and copy out the parsed records. The tests cover the plot, table, summary,
 * problems and gaps views, hiding groups, titles, zoom and pan, CSV and plot export, refused files
 * and names, units splitting a group, a given logging interval, and one viewer per window, placed
 * over it.
 */
#include <gtest/gtest.h>

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QWheelEvent>
#include <fstream>
#include <memory>

#include "QtApp.h"
#include "sim/RecordLines.h"
#include "ui/RecordsChartView.h"
#include "ui/RecordsViewer.h"

namespace kv::test {
namespace {

// 30 records of groups 1 to 3 (every fourth with a position), a line the reader refuses (there
// is no February 30) and a blank line, as a download writes them.
std::string sampleFileText() {
    std::string text;
    for (const auto& line : sim::makeSampleRecordLines(30, 11)) text += line + "\r\n";
    // A record of group 2 numbered 31, dated 30 February, which the reader cannot accept.
    sim::LoggerRecord bad;
    bad.number = 31;
    bad.group = 2;
    bad.dateTime = "02/30/03 08:00:00";
    // The trailing extra CR LF leaves one blank line, reported apart from the unreadable one.
    return text + sim::formatRecordLine(bad) + "\r\n\r\n";
}

class RecordsViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("KVdata.txt"));
        // Binary mode writes the CR LF line ends exactly as given.
        std::ofstream(path.toStdString(), std::ios::binary) << sampleFileText();
        viewer = std::make_unique<RecordsViewer>();
        // Every error message is collected, so tests can check how many failures were reported.
        viewer->onError = [this](const QString& text) { errors << text; };
        // The viewer is sized and shown before the file is opened, so the chart gets a real
        // layout.
        viewer->resize(900, 700);
        viewer->show();
        ASSERT_TRUE(viewer->openFile(path));
    }

    template <typename W>
    W* find(const char* name) {
        return viewer->findChild<W*>(QString::fromLatin1(name));
    }

    QLineSeries* seriesOf(int group) {
        for (QAbstractSeries* s : viewer->chart()->series()) {
            // Matched by prefix, since titles and units are added after "Group N" in a series
            // name.
            if (s->name().startsWith(QStringLiteral("Group %1").arg(group))) {
                return static_cast<QLineSeries*>(s);
            }
        }
        return nullptr;
    }

    std::pair<qint64, qint64> timeRange() {
        // The span of the first horizontal axis, in milliseconds since the epoch.
        auto* axis = static_cast<QDateTimeAxis*>(viewer->chart()->axes(Qt::Horizontal).front());
        return {axis->min().toMSecsSinceEpoch(), axis->max().toMSecsSinceEpoch()};
    }

    std::size_t recordsOf(int group) {
        std::size_t n = 0;
        // Counts the parsed records of one group, the number its series and rows are compared
        // with.
        for (const Record& r : allRecords()) n += r.group == group;
        return n;
    }
    std::vector<Record> allRecords() const {
        std::vector<Record> out;
        const RecordTable& table = viewer->recordFile().records;
        // Copies each record out of the table by index.
        for (std::size_t i = 0; i < table.size(); ++i) out.push_back(table.at(i));
        return out;
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<RecordsViewer> viewer;
    QStringList errors;
};

TEST_F(RecordsViewerTest, ShowsEveryGroupAsASeriesARowAndASummary) {
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(viewer->windowTitle(), "Keldervox Records - KVdata.txt");
    // The bad date counts as one unreadable line; the blank line is not counted there.
    EXPECT_EQ(find<QLabel>("lblViewerFile")->text(),
              "KVdata.txt: 30 records in 3 groups, 1 unreadable line");

    auto* groups = find<QListWidget>("lstGroups");
    ASSERT_EQ(groups->count(), 3);
    ASSERT_EQ(viewer->chart()->series().size(), 3);
    std::size_t plotted = 0;
    for (int g = 1; g <= 3; ++g) {
        EXPECT_EQ(groups->item(g - 1)->text(), QStringLiteral("Group %1").arg(g));
        EXPECT_EQ(groups->item(g - 1)->checkState(), Qt::Checked);
        QLineSeries* s = seriesOf(g);
        ASSERT_TRUE(s) << g;
        EXPECT_EQ(std::size_t(s->count()), recordsOf(g));
        plotted += std::size_t(s->count());
        // Points in time order, whatever the file's order.
        const auto points = s->points();
        EXPECT_TRUE(
            std::is_sorted(points.begin(), points.end(),
                           [](const QPointF& a, const QPointF& b) { return a.x() < b.x(); }));
    }
    EXPECT_EQ(plotted, 30u);
    // The time axis shows the logger's clock as written.
    for (const Record& r : allRecords()) {
        // The record's time is written out and read back without an offset, so it is read as local
        // time; the series point must sit at that time with the record's reading.
        const QDateTime written =
            QDateTime::fromString(QString::fromStdString(isoTime(r.time)), Qt::ISODate);
        EXPECT_TRUE(seriesOf(r.group)->points().contains(
            QPointF(double(written.toMSecsSinceEpoch()), r.reading)))
            << isoTime(r.time);
    }

    auto* table = find<QTableView>("tblRecords");
    ASSERT_EQ(table->model()->rowCount(), 30);
    const Record first = viewer->recordFile().records.at(0);
    EXPECT_EQ(table->model()->index(0, 0).data().toString().toStdString(),
              isoTime(first.time).replace(10, 1, " "));
    EXPECT_EQ(table->model()->index(0, 1).data().toInt(), first.group);

    auto* summary = find<QTableWidget>("tblSummary");
    ASSERT_EQ(summary->rowCount(), 3);
    // Row 1 is group 2; column 3 holds its record count.
    EXPECT_EQ(summary->item(1, 0)->text(), "2");
    EXPECT_EQ(summary->item(1, 3)->text(), QString::number(recordsOf(2)));
    const QString problems = find<QPlainTextEdit>("txtProblems")->toPlainText();
    // The problem quotes the file's line number and the start of the line as read.
    EXPECT_TRUE(problems.contains("Line 31 unreadable (bad date): 0031,02,02/30/03"))
        << problems.toStdString();
    EXPECT_TRUE(problems.contains("1 blank line"));
    // Every gap of every group is a row of the gaps table.
    auto* gaps = find<QTableView>("tblGaps");
    ASSERT_TRUE(gaps);
    std::size_t allGaps = 0;
    for (const GroupSummary& g : viewer->summaries()) allGaps += g.gaps.size();
    EXPECT_EQ(std::size_t(gaps->model()->rowCount()), allGaps);
}

TEST_F(RecordsViewerTest, PositionsShowInDecimalDegrees) {
    auto* model = find<QTableView>("tblRecords")->model();
    int located = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        // Column 4 holds the position as "latitude, longitude" in decimal degrees, empty for
        // records without one.
        const QString text = model->index(row, 4).data().toString();
        if (text.isEmpty()) continue;
        ++located;
        EXPECT_TRUE(text.startsWith("45.")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(", -122.258333")) << text.toStdString();
    }
    EXPECT_GT(located, 0);
}

TEST_F(RecordsViewerTest, GroupChoiceHidesTheSeriesAndItsRows) {
    auto* groups = find<QListWidget>("lstGroups");
    groups->item(1)->setCheckState(Qt::Unchecked);  // as a click on the box does
    EXPECT_FALSE(seriesOf(2)->isVisible());
    EXPECT_TRUE(seriesOf(1)->isVisible());
    EXPECT_EQ(viewer->shownGroups(), (std::set<int>{1, 3}));
    auto* model = find<QTableView>("tblRecords")->model();
    // Rows of a hidden group leave the table as well as the plot.
    EXPECT_EQ(std::size_t(model->rowCount()), 30 - recordsOf(2));
    for (int row = 0; row < model->rowCount(); ++row) {
        EXPECT_NE(model->index(row, 1).data().toInt(), 2);
    }
    // Showing the group again brings back its series and all 30 rows.
    viewer->setGroupShown(2, true);
    EXPECT_TRUE(seriesOf(2)->isVisible());
    EXPECT_EQ(model->rowCount(), 30);
}

TEST_F(RecordsViewerTest, TitlesNameTheSeriesRowsAndSummary) {
    // Only group 2 gets a title; untitled groups keep their plain name and an empty title cell.
    viewer->setGroupTitles({{2, "Tank 3, inlet"}});
    ASSERT_TRUE(seriesOf(2));
    EXPECT_EQ(seriesOf(2)->name(), "Group 2 - Tank 3, inlet");
    EXPECT_EQ(seriesOf(1)->name(), "Group 1");
    auto* model = find<QTableView>("tblRecords")->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const bool two = model->index(row, 1).data().toInt() == 2;
        EXPECT_EQ(model->index(row, 2).data().toString(), two ? "Tank 3, inlet" : "");
    }
    // The summary's column 1 holds the group's title.
    EXPECT_EQ(find<QTableWidget>("tblSummary")->item(1, 1)->text(), "Tank 3, inlet");
}

TEST_F(RecordsViewerTest, ZoomPanAndShowAll) {
    RecordsChartView* view = viewer->chartView();
    // Zoom and pan work on the laid-out plot area.
    ASSERT_TRUE(processUntil([this] { return viewer->chart()->plotArea().height() > 100; }));
    const auto all = timeRange();
    ASSERT_LT(all.first, all.second);

    // Zooming by 2 narrows the time span shown.
    view->zoomBy(2);
    const auto zoomed = timeRange();
    EXPECT_LT(zoomed.second - zoomed.first, all.second - all.first);

    // The Right key moves the span later while keeping its width within 1 %.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &right);
    const auto panned = timeRange();
    EXPECT_GT(panned.first, zoomed.first);
    EXPECT_NEAR(double(panned.second - panned.first), double(zoomed.second - zoomed.first),
                0.01 * double(zoomed.second - zoomed.first));

    const QPointF centre = view->mapFromScene(viewer->chart()->plotArea().center());
    // One wheel notch forward over the plot's centre zooms in further.
    QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view->viewport(), &wheel);
    EXPECT_LT(timeRange().second - timeRange().first, panned.second - panned.first);

    // Home restores exactly the full span first shown.
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &home);
    EXPECT_EQ(timeRange(), all);
}

TEST_F(RecordsViewerTest, ExportsCsvOfTheChosenGroupsAndThePlot) {
    // Group 3 is hidden, so its rows are left out of the CSV.
    viewer->setGroupShown(3, false);
    const QString csv = dir.filePath("out.csv");
    ASSERT_TRUE(viewer->exportCsv(csv));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // Rows end with CR LF, so splitting on LF leaves the CR at each line's end.
    EXPECT_EQ(lines.front(), "time,group,reading,latitude,longitude,units\r");
    // The header, one line per record of groups 1 and 2, and the empty piece after the final LF.
    EXPECT_EQ(std::size_t(lines.size()), 30 - recordsOf(3) + 2);  // header, rows, empty end

    const QString png = dir.filePath("plot.png");
    ASSERT_TRUE(viewer->exportPlot(png));
    const QImage image(png);
    EXPECT_FALSE(image.isNull());
    // The picture is drawn at device pixels: the view's size times the device pixel ratio.
    EXPECT_EQ(image.size(), viewer->chartView()->size() * viewer->devicePixelRatio());

    const QString pdf = dir.filePath("plot.pdf");
    ASSERT_TRUE(viewer->exportPlot(pdf));
    QFile p(pdf);
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    // A PDF file begins with these five bytes.
    EXPECT_TRUE(p.read(5) == "%PDF-");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(RecordsViewerTest, FailuresAreReportedAndKeepWhatIsShown) {
    // A missing file is refused with one message, and the 30 records already shown stay.
    EXPECT_FALSE(viewer->openFile(dir.filePath("missing.txt")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("The record file could not be read."))
        << errors[0].toStdString();
    EXPECT_EQ(viewer->recordFile().records.size(), 30u);

    // Each failed export adds one message: three in all with the failed open.
    EXPECT_FALSE(viewer->exportCsv(dir.filePath("no/such/dir/out.csv")));
    EXPECT_FALSE(viewer->exportPlot(dir.filePath("no/such/dir/plot.png")));
    EXPECT_EQ(errors.size(), 3);
}

// A folder, a device and a file that is no data file are refused with a sentence; nothing
// throws, and what is shown stays.
TEST_F(RecordsViewerTest, OnlyDataFilesAreOpened) {
    const QString settings = dir.filePath(QStringLiteral("settings.txt"));
    std::ofstream(settings.toStdString(), std::ios::binary)
        << "(Keldervox Setup File.  DO NOT move or modify this line.)\r\nSOV 1\r\n";
    // A folder, a device and a setup file; each is refused with its own message.
    for (const QString& path : {dir.path(), QStringLiteral("/dev/zero"), settings}) {
        EXPECT_FALSE(viewer->openFile(path)) << path.toStdString();
    }
    ASSERT_EQ(errors.size(), 3);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("only a regular file can be read")));
    // The third message, for the setup file, says it holds no record line.
    EXPECT_TRUE(errors[2].contains(QStringLiteral("holds no record line")));
    EXPECT_EQ(viewer->recordFile().records.size(), 30u);
}

// The CSV would replace the records it is made from: refused, the file as it was.
TEST_F(RecordsViewerTest, ExportOverTheOpenFileIsRefused) {
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray text = before.readAll();
    before.close();
    // Exporting onto the open record file is refused with one message, and its bytes stay as they
    // were.
    EXPECT_FALSE(viewer->exportCsv(path));
    ASSERT_EQ(errors.size(), 1);
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), text);
}

// A name chosen without a suffix gets it first; the question about replacing a file is asked
// about that name, and No writes nothing.
TEST_F(RecordsViewerTest, OverwriteIsAskedAfterTheSuffixIsAdded) {
    const QString existing = dir.filePath(QStringLiteral("exp2.csv"));
    std::ofstream(existing.toStdString(), std::ios::binary) << "keep";
    QStringList asked;
    bool replace = false;
    // The name chosen has no suffix; the CSV export adds ".csv" before asking.
    viewer->chooseSaveName = [&](const QString&, const QString&, const QString&, QString*) {
        return dir.filePath(QStringLiteral("exp2"));
    };
    // Records each name asked about and answers with the current value of replace.
    viewer->askOverwrite = [&](const QString& name) {
        asked << name;
        return replace;
    };
    find<QPushButton>("btnExportCsv")->click();
    // Asked about exp2.csv, the name with its suffix; the answer No left the file as "keep".
    EXPECT_EQ(asked, QStringList{existing});
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    kept.close();

    // Answering Yes replaces the file with the export.
    replace = true;
    find<QPushButton>("btnExportCsv")->click();
    QFile csv(existing);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().startsWith("time,group,reading"));

    // The plot, with the type's suffix, asks about that name too.
    const QString png = dir.filePath(QStringLiteral("exp2.png"));
    // An existing PNG of the same base name, to be asked about and kept.
    std::ofstream(png.toStdString(), std::ios::binary) << "keep";
    replace = false;
    asked.clear();
    find<QPushButton>("btnExportPlot")->click();
    EXPECT_EQ(asked, QStringList{png});
    // Still the four bytes written above: nothing was saved over it.
    EXPECT_EQ(QFileInfo(png).size(), 4);
    EXPECT_TRUE(errors.isEmpty());
}

// Group 1 reprogrammed from NTU to mg/l between two appended downloads: two series, each on an
// axis of its own units, never one line through both.
TEST_F(RecordsViewerTest, ReadingsInOtherUnitsGetASeriesAndAnAxisOfTheirOwn) {
    std::string text;
    // Two NTU readings (1000, 1001) then two mg/l readings (4, 5), one a minute from 08:00.
    for (int i = 0; i < 4; ++i) {
        sim::LoggerRecord r;
        r.group = 1;
        r.units = i < 2 ? "NTU" : "mg/l";
        r.dateTime = "05/21/03 08:0" + std::to_string(i) + ":00";
        r.value = i < 2 ? 1000 + i : 2 + i;
        text += sim::formatRecordLine(r) + "\r\n";
    }
    const QString two = dir.filePath(QStringLiteral("units.txt"));
    std::ofstream(two.toStdString(), std::ios::binary) << text;
    // Opening a second file replaces what the viewer shows.
    ASSERT_TRUE(viewer->openFile(two));
    QStringList names;
    for (QAbstractSeries* s : viewer->chart()->series()) {
        names << s->name();
        // Each units gets its own series of two points.
        EXPECT_EQ(static_cast<QLineSeries*>(s)->count(), 2);
    }
    names.sort();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Group 1 (NTU)"), QStringLiteral("Group 1 (mg/l)")}));
    const auto vertical = viewer->chart()->axes(Qt::Vertical);
    // One vertical axis per units, titled with them.
    ASSERT_EQ(vertical.size(), 2);
    QStringList titles{vertical[0]->titleText(), vertical[1]->titleText()};
    titles.sort();
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Reading (NTU)"), QStringLiteral("Reading (mg/l)")}));
    // The group list still holds one entry: units split the series, not the group.
    EXPECT_EQ(find<QListWidget>("lstGroups")->count(), 1);
}

TEST_F(RecordsViewerTest, GivenIntervalJudgesTheGaps) {
    // A given interval of 60 seconds replaces the one the viewer would judge from the spacing.
    viewer->setLoggingInterval(std::chrono::seconds(60));
    for (const GroupSummary& g : viewer->summaries()) {
        EXPECT_TRUE(g.intervalGiven);
        // Every spacing is longer than the interval, so each group has one gap between each pair
        // of neighbours.
        EXPECT_EQ(g.gaps.size(), g.count - 1);  // every spacing of the sample is 10 minutes or more
    }
    // Clearing the interval goes back to judging without one.
    viewer->setLoggingInterval(std::nullopt);
    for (const GroupSummary& g : viewer->summaries()) EXPECT_FALSE(g.intervalGiven);
}

TEST(RecordsViewerWindow, OneViewerPerWindowShowsEachFile) {
    qtApp();
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt");
    std::ofstream(a.toStdString(), std::ios::binary) << sampleFileText();
    // File b holds a single record.
    std::ofstream(b.toStdString(), std::ios::binary)
        << sim::makeSampleRecordLines(1, 1).front() << "\r\n";
    QWidget window;
    // The second call reuses the first call's viewer and shows file b in it.
    RecordsViewer* first = showRecordsViewer(&window, a, {{1, "Inlet"}});
    RecordsViewer* second = showRecordsViewer(&window, b);
    EXPECT_EQ(first, second);
    EXPECT_EQ(window.findChildren<RecordsViewer*>().size(), 1);
    EXPECT_EQ(second->recordFile().records.size(), 1u);
    EXPECT_EQ(second->windowTitle(), "Keldervox Records - b.txt");
    EXPECT_TRUE(second->isVisible());
}

}  // namespace
}  // namespace kv::test

namespace kv::test {
namespace {

// The viewer opens over the window that asked for it, not at the screen's top-left corner.
TEST(RecordsViewerWindow, OpensCentredOverItsWindow) {
    qtApp();
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt");
    std::ofstream(a.toStdString(), std::ios::binary) << sampleFileText();
    QWidget window;
    const QRect screen = window.screen()->availableGeometry();
    // Half the screen's size, moved by half the screen's centre, which centres it on a screen
    // starting at the origin.
    window.setGeometry(QRect(QPoint(0, 0), screen.size() / 2).translated(screen.center() / 2));
    window.show();
    RecordsViewer* viewer = showRecordsViewer(&window, a);
    const QPoint offset = viewer->frameGeometry().center() - window.frameGeometry().center();
    // The centring is checked only when the viewer fits the screen, to within 4 pixels.
    if (viewer->width() <= screen.width() && viewer->height() <= screen.height()) {
        EXPECT_LE(offset.manhattanLength(), 4) << offset.x() << "," << offset.y();
    }
    // Whatever its size, the viewer's top-left corner stays on the screen.
    EXPECT_TRUE(screen.contains(viewer->pos()));
}

}  // namespace
}  // namespace kv::test
