/*
 * A top-level window that plots the readings of each group, per units, against time. It also lists
 * the records in a table, summarises each group with its gaps and unreadable lines, and exports
 * the shown records as CSV or the plot as PNG or PDF. showRecords stores a table and calls
 * rebuild, which builds the sorted series data, chart, axes and group list, then fills the table
 * and summary and fits the axes. refreshPoints then re-thins every series whenever the time axis
 * or plot width changes. shown_, the set of checked groups, is shared by the table, the CSV export
 * and fitAll.
 */
#include "ui/RecordsViewer.h"

#include <QBuffer>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "files/FileUtilities.h"
#include "files/FileWriterStream.h"
#include "ui/RecordsChartView.h"
#include "ui/RecordsDatabaseDialog.h"
#include "ui/RecordsDatabaseDialog.h"
#include "ui/RecordsGapsModel.h"
#include "ui/RecordsTableModel.h"
#include "ui/WindowPlacement.h"

namespace kv {

namespace {

// The starting size; fitTo shrinks it when the screen's area is smaller.
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 720;
constexpr int kGroupListWidth = 220;
constexpr int kPlotMinimumHeight = 120;
// How the height is shared between the plot and the tables below it.
constexpr int kPlotShare = 3;
constexpr int kTablesShare = 2;
// The window's own frame and title bar, which the screen's area must hold besides the window.
constexpr int kFrameAllowance = 40;
constexpr int kRowPadding = 4;           // pixels above and below a table row's text
constexpr int kCellPadding = 16;         // pixels beside a table cell's text
constexpr int kMeanDigits = 8;           // significant digits: the logger's readings carry up to 8
constexpr int kSwatchSize = 12;          // the colour square of a group in the list
constexpr int kMarkersUpTo = 200;        // points of a series drawn with markers
constexpr double kReadingMargin = 0.05;  // of the readings' range, above and below
// 30 minutes on each side, so a file whose records share one time gets an hour-wide axis.
constexpr qint64 kLoneTimeMarginMs = 30 * 60 * 1000;  // around a plot of one moment
// 604,800 s, one week.
constexpr int kLongestInterval = 7 * 24 * 3600;       // the interval box's top, in seconds
constexpr int kPdfResolution = 300;

const QString kDataFileFilter = QStringLiteral("Data files (*.txt *.dat *.doc);;All files (*)");
const QString kCsvFilter = QStringLiteral("CSV files (*.csv)");
const QString kPngFilter = QStringLiteral("PNG image (*.png)");
const QString kPdfFilter = QStringLiteral("PDF document (*.pdf)");

// The axis shows times in the computer's zone; the logger's clock was set from it, so a record
// time read as local time shows exactly as the logger wrote it. Zone offsets change on whole
// hours, so each hour is converted once: a download of 100,000 records spans far fewer hours.
class AxisTimes {
public:
    // Gives the epoch milliseconds of the local date-time whose wall-clock reading equals the
    // logger time. The start of the hour goes through QDateTime once and is cached; the time
    // within the hour is added as a plain offset. Example: 08:17:30 gives the cached value for
    // 08:00 plus 1,050,000 ms.
    qint64 msecs(LoggerTime t) {
        using namespace std::chrono;
        const auto hour = floor<hours>(t);
        const int64_t key = hour.time_since_epoch().count();
        // Records come in time order: most are in the hour of the one before.
        if (key != lastHour_) {
            // try_emplace leaves an existing hour's value as it is, so only a newly seen hour pays
            // for the conversion.
            auto [at, added] = hourMsecs_.try_emplace(key, 0);
            if (added) {
                const auto day = floor<days>(hour);
                // Days since 1970-01-01 give the date, and hour - day gives the hour of the day, 0
                // to 23.
                const QDate date = QDate(1970, 1, 1).addDays(day.time_since_epoch().count());
                const QTime time(static_cast<int>((hour - day).count()), 0);
                at->second = QDateTime(date, time).toMSecsSinceEpoch();
            }
            lastHour_ = key;
            lastHourMs_ = at->second;
        }
        return lastHourMs_ + duration_cast<milliseconds>(t - hour).count();
    }

private:
    std::unordered_map<int64_t, qint64> hourMsecs_;
    // Starts at the lowest value so that the first call always looks up its hour.
    int64_t lastHour_ = std::numeric_limits<int64_t>::min();
    qint64 lastHourMs_ = 0;
};

// Example: "1 record", "2 records"; zero takes the plural form.
QString plural(std::size_t n, const QString& one, const QString& many) {
    return QStringLiteral("%1 %2").arg(n).arg(n == 1 ? one : many);
}

// Control characters in caret notation, as the debug window shows them.
QString visibleText(const std::string& text) {
    QString out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 32) {
            out += QLatin1Char('^') + QChar(c + 64);
        } else if (c == 127) {
            out += QStringLiteral("^?");
        } else {
            out += QChar(c);
        }
    }
    return out;
}

QString withSuffix(QString path, const QString& suffix) {
    // A suffix is added only to a name that has none: "exp2" becomes "exp2.csv", while "data.txt"
    // stays as typed.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += suffix;
    return path;
}

}  // namespace

RecordsViewer::RecordsViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
    // chooseSaveName and askOverwrite can be replaced. These defaults use dialogs, and the file
    // dialog's own overwrite question is turned off so that exportName asks once, about the name
    // with its suffix.
    chooseSaveName = [this](const QString& caption, const QString& start, const QString& filters,
                            QString* filter) {
        return QFileDialog::getSaveFileName(this, caption, start, filters, filter,
                                            QFileDialog::DontConfirmOverwrite);
    };
    askOverwrite = [this](const QString& path) {
        return QMessageBox::question(this, windowTitle(),
                                     tr("%1 already exists.\nDo you want to replace it?")
                                         .arg(QDir::toNativeSeparators(path))) == QMessageBox::Yes;
    };
    setObjectName(QStringLiteral("RecordsViewer"));
    setWindowTitle(tr("Keldervox Records"));
    resize(kWindowWidth, kWindowHeight);
    buildWidgets();
}

RecordsViewer::~RecordsViewer() = default;

void RecordsViewer::buildWidgets() {
    auto* open = new QPushButton(tr("Open..."), this);
    open->setObjectName(QStringLiteral("btnViewerOpen"));
    // A logger's records across its downloads, from the database the history is kept in.
    auto* stored = new QPushButton(tr("Database..."), this);
    stored->setObjectName(QStringLiteral("btnViewerDatabase"));
    auto* csv = new QPushButton(tr("Export CSV..."), this);
    csv->setObjectName(QStringLiteral("btnExportCsv"));
    auto* plot = new QPushButton(tr("Export Plot..."), this);
    plot->setObjectName(QStringLiteral("btnExportPlot"));
    auto* fit = new QPushButton(tr("Show All"), this);
    fit->setObjectName(QStringLiteral("btnShowAll"));
    fit->setToolTip(
        tr("Drag a rectangle to zoom in, turn the wheel to zoom, drag with the "
           "middle button or Shift to pan; Home shows everything again."));
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("lblViewerFile"));
    auto* bar = new QHBoxLayout;
    for (QPushButton* b : {open, stored, csv, plot, fit}) bar->addWidget(b);
    bar->addWidget(info_, 1);

    groups_ = new QListWidget(this);
    groups_->setObjectName(QStringLiteral("lstGroups"));
    groups_->setMaximumWidth(kGroupListWidth);

    // Created without a parent; the chart view below takes ownership of it.
    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chartView_ = new RecordsChartView(chart_, this);
    chartView_->setObjectName(QStringLiteral("chartRecords"));
    // The chart view's own request to show everything uses the same fitAll as the Show All button.
    chartView_->onFitAll = [this] { fitAll(); };

    model_ = new RecordsTableModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("tblRecords"));
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->horizontalHeader()->setStretchLastSection(true);
    const QFontMetrics metrics = table_->fontMetrics();
    // A fixed row height, so the view never measures rows to lay them out.
    table_->verticalHeader()->setDefaultSectionSize(metrics.height() + kRowPadding);
    // Widths from the texts' form, not from the rows: a download may hold 100,000 of them.
    auto* header = table_->horizontalHeader();
    header->resizeSection(
        RecordsTableModel::ColTime,
        metrics.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + kCellPadding);
    header->resizeSection(RecordsTableModel::ColGroup,
                          metrics.horizontalAdvance(QStringLiteral("Group")) + kCellPadding);
    header->resizeSection(RecordsTableModel::ColTitle,
                          metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMMMMMMMM")));
    header->resizeSection(
        RecordsTableModel::ColReading,
        metrics.horizontalAdvance(QStringLiteral("-00000.000 MMMM")) + kCellPadding);

    // Eleven columns, matching the labels below and the cells refreshSummary fills, in the same
    // order.
    summary_ = new QTableWidget(0, 11, this);
    summary_->setObjectName(QStringLiteral("tblSummary"));
    summary_->setHorizontalHeaderLabels({tr("Group"), tr("Title"), tr("Units"), tr("Count"),
                                         tr("First"), tr("Last"), tr("Minimum"), tr("Maximum"),
                                         tr("Mean"), tr("Interval (s)"), tr("Gaps")});
    summary_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    summary_->verticalHeader()->hide();
    intervalBox_ = new QSpinBox(this);
    intervalBox_->setObjectName(QStringLiteral("spnInterval"));
    // Zero shows the special text, and the handler below turns it into no interval.
    intervalBox_->setRange(0, kLongestInterval);
    intervalBox_->setSuffix(tr(" s"));
    intervalBox_->setSpecialValueText(tr("median spacing of each group"));
    gapsModel_ = new RecordsGapsModel(this);
    gaps_ = new QTableView(this);
    gaps_->setObjectName(QStringLiteral("tblGaps"));
    gaps_->setModel(gapsModel_);
    gaps_->verticalHeader()->hide();
    gaps_->verticalHeader()->setDefaultSectionSize(metrics.height() + kRowPadding);
    gaps_->horizontalHeader()->setStretchLastSection(true);
    // The From and To columns are sized to the longer of their header texts.
    for (const int column : {RecordsGapsModel::ColFrom, RecordsGapsModel::ColTo}) {
        gaps_->horizontalHeader()->resizeSection(
            column,
            metrics.horizontalAdvance(QStringLiteral("Last record before__")) + kCellPadding);
    }
    problems_ = new QPlainTextEdit(this);
    problems_->setObjectName(QStringLiteral("txtProblems"));
    problems_->setReadOnly(true);
    problems_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* intervalRow = new QHBoxLayout;
    intervalRow->addWidget(new QLabel(tr("Gaps are spacings longer than 1.5 x the logging "
                                         "interval:"),
                                      this));
    intervalRow->addWidget(intervalBox_);
    intervalRow->addStretch(1);
    auto* summaryPage = new QWidget(this);
    auto* summaryLayout = new QVBoxLayout(summaryPage);
    summaryLayout->addWidget(summary_, 2);
    summaryLayout->addLayout(intervalRow);
    auto* lists = new QHBoxLayout;
    auto* gapsColumn = new QVBoxLayout;
    gapsColumn->addWidget(new QLabel(tr("Gaps:"), this));
    gapsColumn->addWidget(gaps_, 1);
    auto* problemsColumn = new QVBoxLayout;
    problemsColumn->addWidget(new QLabel(tr("Unreadable and blank lines:"), this));
    problemsColumn->addWidget(problems_, 1);
    lists->addLayout(gapsColumn, 3);
    lists->addLayout(problemsColumn, 2);
    summaryLayout->addLayout(lists, 2);

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("tabViewer"));
    pages->addTab(table_, tr("Records"));
    // On a small screen the summary scrolls rather than take the plot's height.
    auto* summaryScroll = new QScrollArea(this);
    summaryScroll->setObjectName(QStringLiteral("scrSummary"));
    summaryScroll->setWidget(summaryPage);
    summaryScroll->setWidgetResizable(true);
    summaryScroll->setFrameShape(QFrame::NoFrame);
    pages->addTab(summaryScroll, tr("Summary"));

    split_ = new QSplitter(Qt::Vertical, this);
    split_->addWidget(chartView_);
    split_->addWidget(pages);
    split_->setStretchFactor(0, kPlotShare);
    split_->setStretchFactor(1, kTablesShare);
    // The plot comes first: the table and summary would otherwise take the height they ask for.
    chartView_->setMinimumHeight(kPlotMinimumHeight);
    // With stretch factors 3:2, sizes of 3 and 2 only set the ratio; the splitter shares its real
    // height in that proportion.
    split_->setSizes({kPlotShare, kTablesShare});
    auto* middle = new QHBoxLayout;
    middle->addWidget(groups_);
    middle->addWidget(split_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(middle, 1);

    connect(open, &QPushButton::clicked, this, &RecordsViewer::browseOpen);
    connect(stored, &QPushButton::clicked, this, [this] { browseStoredRecords(this); });
    connect(csv, &QPushButton::clicked, this, &RecordsViewer::browseCsv);
    connect(plot, &QPushButton::clicked, this, &RecordsViewer::browsePlot);
    connect(fit, &QPushButton::clicked, this, &RecordsViewer::fitAll);
    connect(groups_, &QListWidget::itemChanged, this, &RecordsViewer::groupChoiceChanged);
    // A resize changes the number of pixel columns, so the series are thinned again.
    connect(chart_, &QChart::plotAreaChanged, this, &RecordsViewer::refreshPoints);
    // Editing the interval recomputes the summary and the gaps only; the plot does not depend on
    // it.
    connect(intervalBox_, &QSpinBox::valueChanged, this, [this](int value) {
        interval_ = value > 0 ? std::optional(std::chrono::seconds(value)) : std::nullopt;
        refreshSummary();
    });
}

// When the file cannot be read, this reports why and returns false, leaving the shown records and
// path_ unchanged.
bool RecordsViewer::openFile(const QString& path) {
    std::string error;
    auto file = readRecordTable(PathFromName(path.toStdString()), error);
    if (!file) {
        reportError(
            tr("The record file could not be read.\n%1").arg(QString::fromStdString(error)));
        return false;
    }
    path_ = path;
    // The title shows only the file name. path_ keeps the full path for the dialogs and for the
    // check that stops a CSV export from replacing its own source.
    showRecords(QFileInfo(path).fileName(), std::move(*file));
    return true;
}

// Every group in the new table starts shown, whatever was unchecked in the last file.
void RecordsViewer::showRecords(const QString& name, RecordTableFile file) {
    name_ = name;
    file_ = std::move(file);
    shown_.clear();
    // shown_ is filled with every group present before rebuild runs, because rebuild hands it to
    // the table and fitAll reads it.
    for (std::size_t i = 0; i < file_.records.size(); ++i) shown_.insert(file_.records.group(i));
    setWindowTitle(tr("Keldervox Records - %1").arg(name_));
    // Example: "log.txt: 1200 records in 3 groups, 0 unreadable lines".
    info_->setText(
        tr("%1: %2 in %3, %4")
            .arg(name_, plural(file_.records.size(), tr("record"), tr("records")),
                 plural(shown_.size(), tr("group"), tr("groups")),
                 plural(file_.unreadableCount, tr("unreadable line"), tr("unreadable lines"))));
    rebuild();
}

void RecordsViewer::rebuild() {
    // One series per group and units, its points in time order. A record finds its series by
    // number, without a text or a search: there are a million of them.
    const RecordTable& records = file_.records;
    AxisTimes axisTimes;
    const std::size_t unitsCount = records.unitsCount();
    // A series' slot is group × unitsCount + units id. Example: with 2 units, group 3 with units
    // id 1 goes to slot 7.
    std::vector<int> seriesAt;  // by group and units id: index into `found`, or -1
    struct Found {
        SeriesKey key;
        PlotSeriesData data;
        Extent extent;
    };
    std::vector<Found> found;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const double reading = records.reading(i);
        const qint64 ms = axisTimes.msecs(records.time(i));
        const std::size_t slot = std::size_t(records.group(i)) * unitsCount + records.unitsId(i);
        // Grown on demand up to the highest slot seen; -1 marks a slot that has no series yet.
        if (slot >= seriesAt.size()) seriesAt.resize(slot + 1, -1);
        if (seriesAt[slot] < 0) {
            seriesAt[slot] = int(found.size());
            // The extent starts at the first record's own time and reading, so the min and max
            // below need no sentinel values.
            found.push_back({{records.group(i), records.units(i)}, {}, {ms, ms, reading, reading}});
        }
        Found& f = found[std::size_t(seriesAt[slot])];
        f.data.x.push_back(double(ms));
        f.data.y.push_back(reading);
        f.extent.firstMs = std::min(f.extent.firstMs, ms);
        f.extent.lastMs = std::max(f.extent.lastMs, ms);
        f.extent.low = std::min(f.extent.low, reading);
        f.extent.high = std::max(f.extent.high, reading);
    }
    extents_.clear();
    seriesData_.clear();
    for (Found& f : found) {
        extents_[f.key] = f.extent;
        seriesData_[f.key] = std::move(f.data);
    }
    for (auto& [key, data] : seriesData_) {
        // A download is in time order per group; an appended file may not be.
        if (std::is_sorted(data.x.begin(), data.x.end())) continue;
        // Sorted through an index order so that x and y stay separate vectors. stable_sort keeps
        // records with equal times in file order.
        std::vector<std::size_t> order(data.x.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::stable_sort(order.begin(), order.end(),
                         [&data](std::size_t a, std::size_t b) { return data.x[a] < data.x[b]; });
        PlotSeriesData sorted;
        sorted.x.reserve(order.size());
        sorted.y.reserve(order.size());
        for (const std::size_t k : order) {
            sorted.x.push_back(data.x[k]);
            sorted.y.push_back(data.y[k]);
        }
        data = std::move(sorted);
    }
    // Forgotten before they go, so that nothing refreshes a series being removed.
    series_.clear();
    chart_->removeAllSeries();
    axesY_.clear();
    // Fresh axes for each file: a date axis laid out while the chart had no series keeps no
    // labels once series are attached to it.
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    // The new axis is parented to the chart, and the connect below ties zooming and panning to
    // refreshPoints.
    axisX_ = new QDateTimeAxis(chart_);
    axisX_->setFormat(QStringLiteral("MM/dd/yy hh:mm"));
    axisX_->setTitleText(tr("Time"));
    chart_->addAxis(axisX_, Qt::AlignBottom);
    // Every zoom and pan changes the time span, and so the points each pixel column draws.
    connect(axisX_, &QDateTimeAxis::rangeChanged, this, &RecordsViewer::refreshPoints);
    // Readings in different units never share an axis: the first units on the left, the others
    // on the right.
    for (const auto& [key, data] : seriesData_) {
        // Each distinct units text gets one axis. Only the first axis made goes on the left.
        if (axesY_.count(key.second)) continue;
        auto* axis = new QValueAxis(chart_);
        axis->setTitleText(key.second.empty()
                               ? tr("Reading")
                               : tr("Reading (%1)").arg(QString::fromStdString(key.second)));
        chart_->addAxis(axis, axesY_.empty() ? Qt::AlignLeft : Qt::AlignRight);
        axesY_[key.second] = axis;
    }
    for (const auto& [key, data] : seriesData_) {
        auto* s = new QLineSeries(chart_);
        // Markers depend on the series' full point count, not on how many points are drawn after
        // thinning.
        s->setPointsVisible(data.x.size() <= std::size_t(kMarkersUpTo));
        chart_->addSeries(s);
        s->attachAxis(axisX_);
        // at() finds an axis for every series, because the loop above made one for each units text
        // in seriesData_.
        s->attachAxis(axesY_.at(key.second));
        series_[key] = s;
    }

    {
        // Blocked so that adding and checking items does not run groupChoiceChanged.
        const QSignalBlocker block(groups_);
        groups_->clear();
        int listed = 0;
        for (const auto& [key, s] : series_) {
            const int group = key.first;
            if (group == listed) continue;  // a group in other units too: listed once
            listed = group;
            // Each item carries its group number under UserRole; setGroupShown, groupChoiceChanged
            // and refreshTitles find groups by it. The swatch takes the colour the chart gave the
            // group's first series.
            auto* item = new QListWidgetItem(groups_);
            QPixmap swatch(kSwatchSize, kSwatchSize);
            swatch.fill(s->color());
            item->setIcon(QIcon(swatch));
            item->setData(Qt::UserRole, group);
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(Qt::Checked);
        }
    }
    // The table uses the same shown_ set, so it starts with every group.
    model_->setRecords(&file_.records, shown_);
    refreshTitles();
    refreshSummary();
    fitAll();
    // The axis's range may not have changed from the last file's.
    refreshPoints();
}

// Reads the visible time span from the axis and the plot area's width in pixels, then gives each
// series only the points PointsToDraw keeps. It returns at once before the first rebuild, when
// there is no axis yet. Hidden series are refreshed too.
void RecordsViewer::refreshPoints() {
    if (!axisX_) return;
    const double x0 = double(axisX_->min().toMSecsSinceEpoch());
    const double x1 = double(axisX_->max().toMSecsSinceEpoch());
    // At least one column, even before the chart has been laid out.
    const int columns = std::max(1, int(chart_->plotArea().width()));
    for (auto& [key, s] : series_) {
        s->replace(PointsToDraw(seriesData_.at(key), x0, x1, columns));
    }
}

// The new titles reach the table, the series names, the group list and the summary; no rebuild is
// needed.
void RecordsViewer::setGroupTitles(const GroupTitles& titles) {
    titles_ = titles;
    refreshTitles();
    refreshSummary();
}

void RecordsViewer::setLoggingInterval(std::optional<std::chrono::seconds> interval) {
    {
        // Blocked so that setting the box does not fire its handler; interval_ is set and the
        // summary refreshed once, below.
        const QSignalBlocker block(intervalBox_);
        intervalBox_->setValue(interval ? static_cast<int>(interval->count()) : 0);
    }
    interval_ = interval;
    refreshSummary();
}

// This changes only the check state. The list's itemChanged signal, which is not blocked here,
// then runs groupChoiceChanged when the state actually changes.
void RecordsViewer::setGroupShown(int group, bool shown) {
    for (int i = 0; i < groups_->count(); ++i) {
        QListWidgetItem* item = groups_->item(i);
        if (item->data(Qt::UserRole).toInt() == group) {
            item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// The check state drives the visibility of all of a group's series, the table's rows and the
// fitted range. The summary is not filtered and keeps every group.
void RecordsViewer::groupChoiceChanged(QListWidgetItem* item) {
    const int group = item->data(Qt::UserRole).toInt();
    const bool shown = item->checkState() == Qt::Checked;
    if (shown) {
        shown_.insert(group);
    } else {
        shown_.erase(group);
    }
    for (auto& [key, s] : series_) {
        if (key.first == group) s->setVisible(shown);
    }
    // The table's rows are rebuilt in full, which is one pass over every record.
    model_->setRecords(&file_.records, shown_);
    // Refitting to the shown groups can change the time axis, and a changed range refreshes the
    // points through rangeChanged.
    fitAll();
}

QString RecordsViewer::groupName(int group) const {
    const auto title = titles_.find(group);
    // Example: group 3 titled "Cellar" gives "Group 3 - Cellar", and group 3 with no title or an
    // empty one gives "Group 3".
    if (title == titles_.end() || title->second.empty()) return tr("Group %1").arg(group);
    return tr("Group %1 - %2").arg(group).arg(QString::fromStdString(title->second).trimmed());
}

void RecordsViewer::refreshTitles() {
    model_->setTitles(titles_);
    for (auto& [key, s] : series_) s->setName(seriesName(key));
    // Blocked because changing an item's text emits itemChanged, which would run
    // groupChoiceChanged for every item.
    const QSignalBlocker block(groups_);
    for (int i = 0; i < groups_->count(); ++i) {
        QListWidgetItem* item = groups_->item(i);
        item->setText(groupName(item->data(Qt::UserRole).toInt()));
    }
}

void RecordsViewer::refreshSummary() {
    // The gaps model is emptied first because it points into summaries_, which the next line
    // replaces.
    gapsModel_->setSummaries(nullptr);
    summaries_ = summarizeRecordTable(file_.records, interval_);
    summary_->setRowCount(static_cast<int>(summaries_.size()));
    QStringList problems;
    for (int row = 0; row < static_cast<int>(summaries_.size()); ++row) {
        const GroupSummary& g = summaries_[std::size_t(row)];
        const auto title = titles_.find(g.group);
        // One cell per column, in the order of the header labels. An interval of zero gives an
        // empty cell.
        const QStringList cells{
            QString::number(g.group),
            title == titles_.end() ? QString() : QString::fromStdString(title->second).trimmed(),
            QString::fromStdString(g.units),
            QString::number(g.count),
            viewerTimeText(g.first),
            viewerTimeText(g.last),
            readingText(g.minimum),
            readingText(g.maximum),
            QString::number(g.mean, 'g', kMeanDigits),
            g.interval.count() ? QString::number(g.interval.count()) : QString(),
            QString::number(g.gaps.size())};
        for (int col = 0; col < cells.size(); ++col) {
            summary_->setItem(row, col, new QTableWidgetItem(cells[col]));
        }
    }
    gapsModel_->setSummaries(&summaries_);
    for (const UnreadableLine& u : file_.unreadable) {
        problems << tr("Line %1 unreadable (%2): %3")
                        .arg(u.lineNumber)
                        .arg(QString::fromStdString(std::string(lineFaultText(u.fault))),
                             visibleText(u.text));
    }
    // Only some unreadable lines are kept with their text; the rest are only counted. Example: 120
    // counted with 100 listed adds "and 20 unreadable lines not listed".
    if (file_.unreadableCount > file_.unreadable.size()) {
        problems << tr("and %1 not listed")
                        .arg(plural(file_.unreadableCount - file_.unreadable.size(),
                                    tr("unreadable line"), tr("unreadable lines")));
    }
    if (file_.blankLines) problems << plural(file_.blankLines, tr("blank line"), tr("blank lines"));
    problems_->setPlainText(problems.join(QLatin1Char('\n')));
    // Column widths follow the new contents, since titles and units change their length.
    summary_->resizeColumnsToContents();
}

QString RecordsViewer::seriesName(const SeriesKey& key) const {
    // The units are named where the group has readings in more than one.
    int unitsOfGroup = 0;
    // Each comparison adds 1 or 0, counting the group's series across all units.
    for (const auto& [other, s] : series_) unitsOfGroup += other.first == key.first;
    if (unitsOfGroup < 2) return groupName(key.first);
    return tr("%1 (%2)").arg(groupName(key.first), QString::fromStdString(key.second));
}

// Sets the time axis to the span of the shown groups, and each units axis to its shown readings
// with a 5% margin. An axis whose units belong to no shown group keeps its range. Nothing changes
// when no group is shown or before the first rebuild.
void RecordsViewer::fitAll() {
    if (!axisX_ || axesY_.empty()) return;
    qint64 firstMs = std::numeric_limits<qint64>::max(),
           lastMs = std::numeric_limits<qint64>::min();
    struct Span {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
    };
    // One span per units text, because each units text has its own axis.
    std::map<std::string, Span> spans;
    for (const auto& [key, e] : extents_) {
        if (!shown_.count(key.first)) continue;
        firstMs = std::min(firstMs, e.firstMs);
        lastMs = std::max(lastMs, e.lastMs);
        Span& span = spans[key.second];
        span.low = std::min(span.low, e.low);
        span.high = std::max(span.high, e.high);
    }
    if (firstMs > lastMs) return;  // nothing shown
    // A single moment would give a zero-width axis, so it is widened by 30 minutes on each side.
    if (firstMs == lastMs) {
        firstMs -= kLoneTimeMarginMs;
        lastMs += kLoneTimeMarginMs;
    }
    axisX_->setRange(QDateTime::fromMSecsSinceEpoch(firstMs),
                     QDateTime::fromMSecsSinceEpoch(lastMs));
    for (const auto& [units, span] : spans) {
        // Example: readings from 10 to 20 give a margin of 0.5 and an axis from 9.5 to 20.5 before
        // nice rounding. A flat 25 gets a margin of 25 and an axis from 0 to 50; a flat 0 gets a
        // margin of 1.
        const double margin = span.high > span.low ? (span.high - span.low) * kReadingMargin
                                                   : std::max(1.0, std::abs(span.high));
        QValueAxis* axis = axesY_.at(units);
        axis->setRange(span.low - margin, span.high + margin);
        axis->applyNiceNumbers();
    }
}

// Writes the records of the shown groups in file order, with the current titles. It returns false
// after reporting when it refuses the path or the write fails.
bool RecordsViewer::exportCsv(const QString& path) {
    // The export would replace the records it was made from.
    if (!path_.isEmpty() &&
        SameFile(PathFromName(path_.toStdString()), PathFromName(path.toStdString()))) {
        reportError(tr("The CSV file would replace the record file it is made from; nothing "
                       "was written.\n%1")
                        .arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Streamed from the table through a temporary file: no copy of the records is made.
    const RecordTable& records = file_.records;
    bool withUnits = false;
    // The units column is written only if some shown record has units; the loop stops at the first
    // one it finds.
    for (std::size_t i = 0; i < records.size() && !withUnits; ++i) {
        withUnits = shown_.count(records.group(i)) && !records.units(i).empty();
    }
    const auto failed = WriteFileThrough(path.toStdString(), [&](std::ostream& out) {
        RecordCsvWriter rows(out, titles_, withUnits);
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (shown_.count(records.group(i))) rows.row(records.at(i));
        }
        return true;
    });
    // WriteFileThrough gives back an error only on failure, and its text goes into the message.
    if (failed) {
        reportError(tr("The CSV file could not be written.\n%1")
                        .arg(QString::fromStdString("Cannot write " + path.toStdString() + ": " +
                                                    failed->text)));
        return false;
    }
    return true;
}

bool RecordsViewer::exportPlot(const QString& path) {
    // The ending, with case ignored, decides the format; any other name is written as PNG.
    const bool pdf = path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    // Made in memory, then written whole through a temporary file: a failure leaves the old
    // file as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    bool ok = false;
    if (pdf) {
        QPdfWriter writer(&buffer);
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setResolution(kPdfResolution);
        writer.setTitle(windowTitle());
        QPainter painter;
        if (painter.begin(&writer)) {
            // The whole chart view is drawn into the page's viewport, scaled to fit it.
            chartView_->render(&painter, QRectF(painter.viewport()), chartView_->rect());
            ok = painter.end();
        }
    } else {
        ok = chartView_->grab().save(&buffer, "PNG");
    }
    buffer.close();
    QString why;
    if (ok) {
        const auto error = WriteWholeFile(path.toStdString(), bytes.toStdString(), false);
        ok = !error;
        if (error) why = QStringLiteral("\n") + QString::fromStdString(error->text);
    }
    // why stays empty when rendering failed, and holds the file error when writing failed.
    if (!ok) reportError(tr("The plot could not be saved to %1.%2").arg(path, why));
    return ok;
}

// Example: an available area of 1366 x 728 gives a window of 1000 x 688, because the frame
// allowance is taken from the height.
void RecordsViewer::fitTo(const QRect& available) {
    // A small screen, or a large text scale, leaves less than the usual size: the window takes
    // what there is, and the splitter and scroll bars share it out.
    resize(std::min(kWindowWidth, available.width()),
           std::min(kWindowHeight, available.height() - kFrameAllowance));
    // The plot keeps its share of the height that is left.
    split_->setSizes({kPlotShare, kTablesShare});
}

// When onError is set, messages go to it and no box is shown.
void RecordsViewer::reportError(const QString& text) {
    if (onError) {
        onError(text);
        return;
    }
    QMessageBox::warning(this, windowTitle(), text);
}

// path_ makes the dialog start at the file that is open; the dialog is started the same way before
// any file is open.
void RecordsViewer::browseOpen() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Open a record file"), path_, kDataFileFilter);
    if (!path.isEmpty()) openFile(path);
}

// Returns an empty string when the dialog is cancelled or the user declines to replace the file.
// suffixOf picks the suffix from the chosen filter.
QString RecordsViewer::exportName(const QString& caption, const QString& start,
                                  const QString& filters, QString* filter,
                                  const std::function<QString(const QString&)>& suffixOf) {
    QString path = chooseSaveName(caption, start, filters, filter);
    if (path.isEmpty()) return {};
    // filter may be null, in which case suffixOf gets an empty string.
    path = withSuffix(path, suffixOf(filter ? *filter : QString()));
    // Asked about the name that is written, after its suffix: "exp2" replaces "exp2.csv".
    if (QFileInfo::exists(path) && !askOverwrite(path)) return {};
    return path;
}

void RecordsViewer::browseCsv() {
    // Example: viewing "log.txt" suggests "log.csv" in the same folder.
    const QString start =
        path_.isEmpty() ? QString() : QFileInfo(path_).completeBaseName() + ".csv";
    const QString path =
        exportName(tr("Export records as CSV"), QFileInfo(path_).dir().filePath(start), kCsvFilter,
                   nullptr, [](const QString&) { return QStringLiteral(".csv"); });
    if (!path.isEmpty()) exportCsv(path);
}

void RecordsViewer::browsePlot() {
    // Starting with PNG preselects it in the dialog. The dialog writes back the filter the user
    // chose, and that choice decides the suffix.
    QString filter = kPngFilter;
    const QString path = exportName(
        tr("Export the plot"), QFileInfo(path_).dir().path(),
        kPngFilter + QStringLiteral(";;") + kPdfFilter, &filter, [](const QString& chosen) {
            return chosen == kPdfFilter ? QStringLiteral(".pdf") : QStringLiteral(".png");
        });
    if (!path.isEmpty()) exportPlot(path);
}

// Reuses the first RecordsViewer found among the owner window's children, otherwise makes one.
// Only a newly made viewer is sized and placed; a reused one stays where the user moved it. load
// runs before the window is shown either way.
RecordsViewer* showRecordsViewerWith(QWidget* owner,
                                     const std::function<void(RecordsViewer&)>& load) {
    QWidget* window = owner ? owner->window() : nullptr;
    auto* viewer = window ? window->findChild<RecordsViewer*>() : nullptr;
    const bool created = viewer == nullptr;
    if (created) {
        viewer = new RecordsViewer(window);
        // A viewer of its own is closed for good; one of a window stays for the next file.
        if (!window) viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    load(*viewer);
    // Over the main window, not at the screen's corner, and inside the screen; where the user
    // moves it, it stays.
    if (created) {
        const QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
        // Sized before placeCentred so that centring uses the final size.
        if (screen) viewer->fitTo(screen->availableGeometry());
        placeCentred(viewer, window);
    }
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

RecordsViewer* showRecordsViewer(QWidget* owner, const QString& path, const GroupTitles& titles) {
    return showRecordsViewerWith(owner, [&](RecordsViewer& viewer) {
        // A file from elsewhere must not carry the titles of the last download.
        viewer.setGroupTitles(titles);
        viewer.openFile(path);
    });
}

void browseRecordsViewer(QWidget* owner, const QString& initialName,
                         const std::function<GroupTitles(const QString&)>& titlesFor) {
    const QString path = QFileDialog::getOpenFileName(owner, QObject::tr("Open a record file"),
                                                      initialName, kDataFileFilter);
    // A cancelled dialog opens nothing. An empty titlesFor gives no titles.
    if (path.isEmpty()) return;
    showRecordsViewer(owner, path, titlesFor ? titlesFor(path) : GroupTitles{});
}

}  // namespace kv
