#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "records/RecordCsv.h"
#include "records/RecordFileReader.h"
#include "records/RecordGroupSummary.h"
#include "records/RecordTable.h"
#include "ui/RecordsPlotPoints.h"

class QChart;
class QDateTimeAxis;
class QLabel;
class QLineSeries;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QRect;
class QSpinBox;
class QSplitter;
class QTableView;
class QTableWidget;
class QValueAxis;

namespace kv {

class RecordsChartView;
class RecordsGapsModel;
class RecordsTableModel;

// A window that shows a data file: the records as a table, a time plot with one series per
// group (zoom and pan), the chosen groups, a summary per group with its gaps, and the lines that
// could not be read. Exports the chosen groups' records as CSV and the plot as PNG or PDF.
//
// Made for a million records: they are held in one compact table, the plot draws at most a few
// points per pixel column of the time span shown (recomputed on every zoom and pan), and the
// records and gaps are table models that make text only for the rows in sight.
class RecordsViewer : public QWidget {
    Q_OBJECT
public:
    explicit RecordsViewer(QWidget* parent = nullptr);
    ~RecordsViewer() override;

    // Reads and shows a data file; false (and the error reported) when it cannot be read, and
    // the records shown before stay.
    bool openFile(const QString& path);
    // Shows records already read; `name` is the window's caption for them.
    void showRecords(const QString& name, RecordTableFile file);
    // Sizes the window to fit the screen area `available` (at most its usual size).
    void fitTo(const QRect& available);

    // Titles of the groups whose title is known; shown in the table, legend and CSV.
    void setGroupTitles(const GroupTitles& titles);
    // The logging interval gaps are judged by; nothing: each group's median spacing.
    void setLoggingInterval(std::optional<std::chrono::seconds> interval);
    void setGroupShown(int group, bool shown);

    bool exportCsv(const QString& path);
    // A PDF when the name ends in ".pdf", a PNG otherwise.
    bool exportPlot(const QString& path);
    // Fits the plot's axes to the chosen groups' records (undoes zoom and pan).
    void fitAll();

    // Where errors go; a warning box unless replaced.
    std::function<void(const QString& text)> onError;
    // The save dialog of the exports: the name chosen (empty when cancelled) and, through
    // `filter`, the file type chosen. It asks nothing about existing files: the question comes
    // once the type's suffix is added (askOverwrite). Replaced in tests.
    std::function<QString(const QString& caption, const QString& start, const QString& filters,
                          QString* filter)>
        chooseSaveName;
    // "Replace it?" for an export name that exists; true to replace.
    std::function<bool(const QString& path)> askOverwrite;

    const RecordTableFile& recordFile() const { return file_; }
    const std::vector<GroupSummary>& summaries() const { return summaries_; }
    const std::set<int>& shownGroups() const { return shown_; }
    QChart* chart() const { return chart_; }
    RecordsChartView* chartView() const { return chartView_; }

private:
    void buildWidgets();
    void rebuild();  // after new records: group list, series, table, summary
    // The points each series draws, for the time span and width of the plot now.
    void refreshPoints();
    void groupChoiceChanged(QListWidgetItem* item);
    void refreshSummary();
    void refreshTitles();
    QString groupName(int group) const;
    void reportError(const QString& text);
    void browseOpen();
    void browseCsv();
    void browsePlot();
    // The chosen name with the suffix of its type when it has none, once the user has agreed to
    // replace the file of that name; empty when cancelled.
    QString exportName(const QString& caption, const QString& start, const QString& filters,
                       QString* filter, const std::function<QString(const QString&)>& suffixOf);

    RecordTableFile file_;
    QString name_;
    QString path_;
    std::vector<GroupSummary> summaries_;
    GroupTitles titles_;
    std::set<int> shown_;
    std::optional<std::chrono::seconds> interval_;
    // One series per group and units: a group reprogrammed to other units between downloads
    // gets a series, and an axis, for each, so its readings are never drawn as one line.
    using SeriesKey = std::pair<int, std::string>;
    QString seriesName(const SeriesKey& key) const;
    std::map<SeriesKey, QLineSeries*> series_;
    std::map<SeriesKey, PlotSeriesData> seriesData_;  // every point, in time order
    std::map<std::string, QValueAxis*> axesY_;        // one per units
    // Each group's plotted span: first and last time on the axis, lowest and highest reading.
    struct Extent {
        qint64 firstMs = 0;
        qint64 lastMs = 0;
        double low = 0;
        double high = 0;
    };
    std::map<SeriesKey, Extent> extents_;

    QLabel* info_ = nullptr;
    QListWidget* groups_ = nullptr;
    QChart* chart_ = nullptr;
    QSplitter* split_ = nullptr;
    QDateTimeAxis* axisX_ = nullptr;
    RecordsChartView* chartView_ = nullptr;
    RecordsTableModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QTableWidget* summary_ = nullptr;
    RecordsGapsModel* gapsModel_ = nullptr;
    QTableView* gaps_ = nullptr;
    QSpinBox* intervalBox_ = nullptr;
    QPlainTextEdit* problems_ = nullptr;
};

// The records viewer of `owner`'s window (made on first use), loaded by `load`, then shown and
// raised.
RecordsViewer* showRecordsViewerWith(QWidget* owner,
                                     const std::function<void(RecordsViewer&)>& load);

// Shows a data file in the records viewer of `owner`'s window, making the viewer on first use
// and raising it after. For the records tab after a download is written, and for any file the
// user opens. Returns the viewer (also when the file could not be read: it says why).
RecordsViewer* showRecordsViewer(QWidget* owner, const QString& path,
                                 const GroupTitles& titles = {});

// Asks for a data file, starting at `initialName`, and shows it in the records viewer, with the
// group titles `titlesFor` knows for the file chosen.
void browseRecordsViewer(QWidget* owner, const QString& initialName,
                         const std::function<GroupTitles(const QString&)>& titlesFor = {});

}  // namespace kv
