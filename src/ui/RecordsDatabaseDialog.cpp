/*
 * Lets the user choose a logger, some of its groups and a time range from a RecordStore, and shows
 * the matching records in the records viewer. The dialog needs load() before it is shown. load()
 * fills the logger list and, through loggerChosen, fills the group list and sets both times to the
 * span of all that logger's groups. query() and groups() read the choice back after exec().
 * browseStoredRecords runs the whole path: it opens the chosen database, loads and shows the
 * dialog, and passes the choice to showStoredRecords, which reads the records and fills the
 * viewer.
 */
#include "ui/RecordsDatabaseDialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "qthistory/OpenHistoryStore.h"
#include "qthistory/StoredRecordTable.h"
#include "ui/RecordsViewer.h"

namespace kv {

namespace {

constexpr auto kTimeFormat = "yyyy-MM-dd HH:mm:ss";
// Wide enough for a group's line with its count and span.
constexpr int kDialogWidth = 600;

QDateTime toDateTime(LoggerTime time) {
    // The logger's clock knows no zone: shown as the same wall-clock figures, whatever the
    // computer's zone.
    const auto seconds = time.time_since_epoch().count();
    // Reading the seconds as UTC, with the edits also set to UTC, shows them unchanged.
    // fromDateTime reverses this exactly.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

LoggerTime fromDateTime(const QDateTime& time) {
    return LoggerTime(std::chrono::seconds(time.toSecsSinceEpoch()));
}

}  // namespace

RecordsDatabaseDialog::RecordsDatabaseDialog(RecordStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
    setObjectName(QStringLiteral("RecordsDatabaseDialog"));
    setWindowTitle(tr("Records in the database"));
    setMinimumWidth(kDialogWidth);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    loggers_ = new QComboBox(this);
    loggers_->setObjectName(QStringLiteral("cmbDbLogger"));
    form->addRow(tr("Logger:"), loggers_);
    groupList_ = new QListWidget(this);
    groupList_->setObjectName(QStringLiteral("lstDbGroups"));
    form->addRow(tr("Groups:"), groupList_);
    since_ = new QDateTimeEdit(this);
    since_->setObjectName(QStringLiteral("dteDbSince"));
    since_->setDisplayFormat(QLatin1String(kTimeFormat));
    since_->setTimeSpec(Qt::UTC);
    form->addRow(tr("From:"), since_);
    until_ = new QDateTimeEdit(this);
    until_->setObjectName(QStringLiteral("dteDbUntil"));
    until_->setDisplayFormat(QLatin1String(kTimeFormat));
    until_->setTimeSpec(Qt::UTC);
    form->addRow(tr("To:"), until_);
    layout->addLayout(form);
    note_ = new QLabel(tr("Times are the logger's own clock. Every download of the logger counts; "
                          "each record once."),
                       this);
    note_->setWordWrap(true);
    layout->addWidget(note_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("Show"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // This also fires while load() clears and refills the list, so the groups follow the current
    // logger at every step.
    connect(loggers_, &QComboBox::currentIndexChanged, this, [this] { loggerChosen(); });
}

bool RecordsDatabaseDialog::load(std::string& error) {
    const auto serials = store_.serials();
    if (!serials) {
        error = store_.lastError();
        return false;
    }
    loggers_->clear();
    for (const std::string& serial : *serials) loggers_->addItem(QString::fromStdString(serial));
    // Refreshes groups and times for whichever logger is now current. With no loggers the serial
    // is empty and the list stays empty.
    loggerChosen();
    return true;
}

void RecordsDatabaseDialog::loggerChosen() {
    groupList_->clear();
    const std::string serial = loggers_->currentText().toStdString();
    if (serial.empty()) return;
    const auto groups = store_.groups(serial);
    // When the groups cannot be read, or there are none, the list stays empty and both edits keep
    // their previous times.
    if (!groups || groups->empty()) return;
    LoggerTime first = groups->front().first;
    LoggerTime last = groups->front().last;
    for (const RecordStore::GroupSpan& g : *groups) {
        auto* item = new QListWidgetItem(tr("Group %1: %2 records, %3 to %4")
                                             .arg(g.group)
                                             .arg(g.count)
                                             .arg(QString::fromStdString(isoTime(g.first)),
                                                  QString::fromStdString(isoTime(g.last))),
                                         groupList_);
        // The group number is kept on the item, since groups() reads it back from there. Every
        // group starts ticked.
        item->setData(Qt::UserRole, g.group);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        // The range covers all groups. For example, groups spanning 10:00–11:00 and 09:30–10:15
        // give 09:30 to 11:00.
        first = std::min(first, g.first);
        last = std::max(last, g.last);
    }
    since_->setDateTime(toDateTime(first));
    until_->setDateTime(toDateTime(last));
}

StoredRecordQuery RecordsDatabaseDialog::query() const {
    StoredRecordQuery q;
    q.serial = loggers_->currentText().toStdString();
    q.since = fromDateTime(since_->dateTime());
    // The last second shown is included.
    q.until = fromDateTime(until_->dateTime()) + std::chrono::seconds(1);
    return q;
}

std::set<int> RecordsDatabaseDialog::groups() const {
    std::set<int> chosen;
    for (int i = 0; i < groupList_->count(); ++i) {
        const QListWidgetItem* item = groupList_->item(i);
        // With no group ticked the set is empty, which showStoredRecords takes as all groups.
        if (item->checkState() == Qt::Checked) chosen.insert(item->data(Qt::UserRole).toInt());
    }
    return chosen;
}

RecordsViewer* showStoredRecords(QWidget* owner, RecordStore& store, const StoredRecordQuery& query,
                                 const std::set<int>& groups);

void browseStoredRecords(QWidget* owner) {
    std::string error;
    const auto address = ParseDatabaseAddress(ChosenDatabase(std::nullopt), error);
    // A database address that cannot be parsed is reported in a warning box, and nothing else
    // opens.
    if (!address) {
        QMessageBox::warning(owner, QObject::tr("Records database:"),
                             QString::fromStdString(error));
        return;
    }
    RecordStore store(*address, true);
    RecordsDatabaseDialog dialog(store, owner);
    // load() runs before the checks below, because the logger count comes from it.
    if (!dialog.load(error)) {
        QMessageBox::warning(owner, QObject::tr("Records database:"),
                             QString::fromStdString(error));
        return;
    }
    // An empty database gives an information box instead of an empty dialog.
    if (dialog.loggers()->count() == 0) {
        QMessageBox::information(owner, QObject::tr("Records database:"),
                                 QObject::tr("The database %1 holds no records yet.")
                                     .arg(QString::fromStdString(address->describe())));
        return;
    }
    if (dialog.exec() != QDialog::Accepted) return;
    showStoredRecords(owner, store, dialog.query(), dialog.groups());
}

RecordsViewer* showStoredRecords(QWidget* owner, RecordStore& store, const StoredRecordQuery& query,
                                 const std::set<int>& groups) {
    std::string error;
    GroupTitles titles;
    // On success the table is filled and titles holds the group titles; on failure only error is
    // set.
    auto file = ReadStoredRecordTable(store, query, groups, titles, error);
    if (!file) {
        QMessageBox::warning(owner, QObject::tr("Records database:"),
                             QString::fromStdString(error));
        return nullptr;
    }
    const auto interval = store.loggingInterval(query.serial);
    // The callback uses its captured values by reference and moves the table into the viewer, so
    // the table is not used after this call.
    return showRecordsViewerWith(owner, [&](RecordsViewer& viewer) {
        viewer.setGroupTitles(titles);
        viewer.setLoggingInterval(interval);
        viewer.showRecords(
            QObject::tr("logger %1 in the database").arg(QString::fromStdString(query.serial)),
            std::move(*file));
    });
}

}  // namespace kv
