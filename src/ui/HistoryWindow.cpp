/*
 * A top-level window showing the stored history of one logger at a time, chosen from a combo box
 * of serial numbers. reload rebuilds that list from the store. readEntries loads the chosen
 * logger's entries, sorts them by kind into entries_ and checks each one against the stored chain
 * hashes. fillTables then redraws every tab from those lists: one table per kind, the drift chart
 * and the due-date table. The clock, the save-file dialog and the warnings go through hooks_, and
 * interval edits are written into the shared intervals object.
 */
#include "ui/HistoryWindow.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <set>

#include "calibration/ReportNames.h"
#include "history/EntryHash.h"
#include "historyview/Certificate.h"
#include "qthistory/EntryJson.h"
#include "ui/DriftChart.h"
#include "ui/HistoryTables.h"

namespace kv {

namespace {

// These are columns of the due-date table. The group number is centred, and the interval column
// holds a spin box rather than a text item.
constexpr int kDueGroupColumn = 0;
constexpr int kDueIntervalColumn = 3;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Every table is read-only and selects whole single rows. FillHistoryTable or fillDue fills in the
// items later.
QTableWidget* newTable(const QString& name) {
    auto* table = new QTableWidget;
    table->setObjectName(name);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->setAlternatingRowColors(true);
    return table;
}

// The entry must hold a Calibration, or std::get throws. The name is KVcert_, the report serial
// (or the raw serial when that comes back empty), G with a two-digit group, and the first ten
// characters of the stored time, all passed through FileSafeName. For example, group 5 gives _G05
// and group 12 gives _G12.
QString suggestedCertificateName(const history::Entry& entry) {
    const auto& c = std::get<history::Calibration>(entry.detail);
    std::string serial = ReportSerialNumber(entry.serial);
    if (serial.empty()) serial = entry.serial;
    const std::string day = entry.time.substr(0, 10);
    return q(FileSafeName("KVcert_" + serial + "_G" + (c.group < 10 ? "0" : "") +
                          std::to_string(c.group) + "_" + day) +
             ".pdf");
}

}  // namespace

HistoryWindow::HistoryWindow(HistoryStore& store, CalibrationIntervals& intervals, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), intervals_(intervals) {
    setObjectName(QStringLiteral("HistoryWindow"));
    setWindowTitle(QStringLiteral("Calibration history"));
    resize(860, 560);
    // The hooks default to the real clock, a save-file dialog and a warning box. fillDue and
    // saveCertificate reach the clock and the user only through them, so they can be swapped out.
    hooks_.now = [] { return QDateTime::currentDateTimeUtc(); };
    hooks_.askPdfName = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Certificate PDF"), suggested,
                                            QStringLiteral("PDF files (*.pdf)"));
    };
    hooks_.tell = [this](const QString& text) {
        QMessageBox::warning(this, QStringLiteral("Calibration history"), text);
    };

    auto* top = new QHBoxLayout;
    auto* loggerLabel = new QLabel(QStringLiteral("&Logger:"));
    serials_ = new QComboBox;
    serials_->setObjectName(QStringLiteral("cmbHistorySerial"));
    serials_->setMinimumContentsLength(24);
    loggerLabel->setBuddy(serials_);
    auto* refresh = new QPushButton(QStringLiteral("&Refresh"));
    refresh->setObjectName(QStringLiteral("btnHistoryRefresh"));
    top->addWidget(loggerLabel);
    top->addWidget(serials_, 1);
    top->addWidget(refresh);
    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("lblHistoryError"));
    error_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold"));
    error_->setWordWrap(true);
    error_->hide();

    tabs_ = new QTabWidget;
    tabs_->setObjectName(QStringLiteral("tabHistory"));
    tabs_->addTab(buildCalibrationsTab(), QStringLiteral("&Calibrations"));
    const std::array<std::pair<history::Kind, const char*>, 3> others{{
        {history::Kind::Download, "&Downloads"},
        {history::Kind::Upgrade, "&Upgrades"},
        {history::Kind::SettingsLoad, "&Settings loads"},
    }};
    // tables_ is indexed by the numeric value of history::Kind, and the calibration slot is filled
    // inside buildCalibrationsTab. fillTables casts each index back to a kind and dereferences it,
    // so every slot must be set here.
    for (const auto& [kind, caption] : others) {
        QTableWidget* table = newTable(QStringLiteral("tblHistory%1").arg(int(kind)));
        tables_[static_cast<size_t>(kind)] = table;
        tabs_->addTab(table, QString::fromUtf8(caption));
    }
    tabs_->addTab(buildDriftTab(), QStringLiteral("D&rift"));
    tabs_->addTab(buildDueTab(), QStringLiteral("D&ue dates"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(error_);
    layout->addWidget(tabs_, 1);

    // Refresh keeps the logger currently chosen, as long as it is still in the list.
    connect(refresh, &QPushButton::clicked, this, [this] { reload(false); });
    // activated fires only on a user choice, so picking another logger reloads its entries without
    // rebuilding the serial list.
    connect(serials_, &QComboBox::activated, this, [this] {
        readEntries();
        fillTables();
    });
}

QWidget* HistoryWindow::buildCalibrationsTab() {
    auto* page = new QWidget;
    QTableWidget* table = newTable(QStringLiteral("tblHistoryCalibrations"));
    tables_[static_cast<size_t>(history::Kind::Calibration)] = table;
    auto* details = new QPushButton(QStringLiteral("De&tails..."));
    details->setObjectName(QStringLiteral("btnHistoryDetails"));
    auto* certificate = new QPushButton(QStringLiteral("Certificate &PDF..."));
    certificate->setObjectName(QStringLiteral("btnHistoryCertificate"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(details);
    buttons->addWidget(certificate);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);

    // Rows line up index for index with entries(Calibration), because FillHistoryTable writes them
    // in list order. currentRow is -1 when no row is current.
    const auto selectedRow = [table] { return table->currentRow(); };
    connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row) { openDetails(row); });
    connect(details, &QPushButton::clicked, this,
            [this, selectedRow] { openDetails(selectedRow()); });
    connect(certificate, &QPushButton::clicked, this, [this, selectedRow] {
        const int row = selectedRow();
        const auto& list = entries(history::Kind::Calibration);
        // The bounds check covers -1, and also a row left over after the list shrank.
        if (row >= 0 && row < int(list.size())) saveCertificate(list[static_cast<size_t>(row)]);
    });
    return page;
}

QWidget* HistoryWindow::buildDriftTab() {
    auto* page = new QWidget;
    driftGroup_ = new QComboBox;
    driftGroup_->setObjectName(QStringLiteral("cmbDriftGroup"));
    // Item data is the 1-based number, so an item's index is its number minus one. fillTables and
    // showDrift rely on this when they set the current index.
    for (int g = 1; g <= kGroupCount; ++g) driftGroup_->addItem(QString::number(g), g);
    driftGain_ = new QComboBox;
    driftGain_->setObjectName(QStringLiteral("cmbDriftGain"));
    for (int g = 1; g <= kGainSets; ++g) driftGain_->addItem(QString::number(g), g);
    auto* groupLabel = new QLabel(QStringLiteral("&Group:"));
    groupLabel->setBuddy(driftGroup_);
    auto* gainLabel = new QLabel(QStringLiteral("G&ain set:"));
    gainLabel->setBuddy(driftGain_);
    auto* note = new QLabel(QStringLiteral(
        "Each coefficient after every complete calibration of the group's gain set, by date."));
    note->setWordWrap(true);
    auto* choice = new QHBoxLayout;
    choice->addWidget(groupLabel);
    choice->addWidget(driftGroup_);
    choice->addSpacing(12);
    choice->addWidget(gainLabel);
    choice->addWidget(driftGain_);
    choice->addSpacing(12);
    choice->addWidget(note, 1);
    drift_ = new DriftChart;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(choice);
    layout->addWidget(drift_, 1);
    // activated responds only to user picks. Code that changes the selection calls redrawDrift
    // itself.
    connect(driftGroup_, &QComboBox::activated, this, [this] { redrawDrift(); });
    connect(driftGain_, &QComboBox::activated, this, [this] { redrawDrift(); });
    return page;
}

QWidget* HistoryWindow::buildDueTab() {
    auto* page = new QWidget;
    due_ = newTable(QStringLiteral("tblHistoryDue"));
    due_->setSelectionMode(QAbstractItemView::NoSelection);
    due_->setColumnCount(5);
    due_->setHorizontalHeaderLabels({QStringLiteral("Group"), QStringLiteral("Title"),
                                     QStringLiteral("Last complete calibration (UTC)"),
                                     QStringLiteral("Interval (days)"), QStringLiteral("Due")});
    due_->setRowCount(kGroupCount);
    for (int g = 1; g <= kGroupCount; ++g) {
        auto* spin = new QSpinBox;
        spin->setObjectName(QStringLiteral("spnInterval%1").arg(g));
        spin->setRange(1, CalibrationIntervals::kMaxDays);
        // The value is set before the connection below is made, so the initial value triggers no
        // write-back and no notification.
        spin->setValue(intervals_.days[static_cast<size_t>(g - 1)]);
        due_->setCellWidget(g - 1, kDueIntervalColumn, spin);
        // The handler writes straight into the shared intervals, recomputes the due dates, and
        // then tells the owner through changed_ if one is set.
        connect(spin, &QSpinBox::valueChanged, this, [this, g](int days) {
            intervals_.days[static_cast<size_t>(g - 1)] = days;
            fillDue();
            if (changed_) changed_();
        });
    }
    auto* note = new QLabel(QStringLiteral(
        "Intervals are kept on this computer, for every logger. A group is due when its last "
        "complete calibration with this program is older than its interval, or when there is "
        "none."));
    note->setWordWrap(true);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(due_, 1);
    layout->addWidget(note);
    return page;
}

void HistoryWindow::fitToScreen() {
    const QScreen* screen =
        parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    // Room for the window's frame and title bar, which the available area does not leave out.
    constexpr int kFrameAllowance = 40;
    // Example: with 1366×728 available the room is 1346×688, and an 860×560 window keeps its size.
    // With 800×600 available, the same window shrinks to 780×560.
    const QSize room =
        screen->availableGeometry().size() - QSize(kFrameAllowance / 2, kFrameAllowance);
    // The result is capped to the room and raised to no more than the minimum size hint, which is
    // itself capped to the room. The window therefore never exceeds the available area less the
    // allowance.
    resize(size().boundedTo(room).expandedTo(minimumSizeHint().boundedTo(room)));
}

void HistoryWindow::reload(bool chooseConnected) {
    // The current choice is saved before the combo is cleared, so it can be chosen again
    // afterwards.
    const std::string keep = serial();
    // connected_ is optional. Without it, or with no logger connected, the list has no connected
    // entry.
    const std::string now = connected_ ? connected_() : std::string();
    std::set<std::string> known;
    // The loggers by one query, not by reading every entry.
    if (const auto serials = store_.serials()) known.insert(serials->begin(), serials->end());
    serials_->clear();
    if (!now.empty()) {
        serials_->addItem(q(now) + QStringLiteral("  (connected)"), q(now));
        // The connected serial is removed here so it is not listed twice.
        known.erase(now);
    }
    for (const std::string& s : known) serials_->addItem(q(s), q(s));
    // With chooseConnected, or when the kept serial is no longer present, the first item stays
    // current. That first item is the connected logger when there is one.
    if (!chooseConnected && !keep.empty()) chooseSerial(keep);
    readEntries();
    fillTables();
}

void HistoryWindow::chooseSerial(const std::string& serial) {
    const int index = serials_->findData(q(serial));
    if (index >= 0) serials_->setCurrentIndex(index);
    readEntries();
    fillTables();
}

std::string HistoryWindow::serial() const {
    // This is empty when the combo has no items, and readEntries treats that as nothing to show.
    return serials_->currentData().toString().toStdString();
}

void HistoryWindow::readEntries() {
    // All lists are emptied first, so a failed or empty read leaves empty tables rather than the
    // previous logger's rows.
    for (auto& list : entries_) list.clear();
    all_.clear();
    error_->hide();
    const std::string chosen = serial();
    if (chosen.empty()) return;
    HistoryQuery query;
    query.serial = chosen;
    std::optional<std::vector<history::Entry>> found = store_.list(query);
    if (!found) {
        error_->setText(
            QStringLiteral("The history cannot be read: %1").arg(q(store_.lastError())));
        error_->show();
        return;
    }
    all_ = std::move(*found);
    // entries_ is indexed by kind, as tables_ is, and each list keeps the order the store
    // returned.
    for (const history::Entry& e : all_) entries_[static_cast<size_t>(e.kind())].push_back(e);
    // Each shown entry checked against its hash and its chain: a failing one is marked.
    failures_.clear();
    // If the chain hashes cannot be read, no entry is marked.
    if (const auto hashes = store_.chainHashes(chosen)) {
        for (const history::Entry& e : all_) {
            if (auto why = history::EntryFailure(
                    e, [&hashes](const std::string& h) { return hashes->contains(h); })) {
                // This maps each entry id to the reason EntryFailure gives. The tables and
                // saveCertificate show that reason.
                failures_[e.id] = *why;
            }
        }
    }
}

void HistoryWindow::fillTables() {
    for (size_t k = 0; k < tables_.size(); ++k) {
        FillHistoryTable(*tables_[k], static_cast<history::Kind>(k), entries_[k], failures_);
    }
    // The drift opens on the group calibrated last.
    const auto& calibrations = entries(history::Kind::Calibration);
    if (!calibrations.empty()) {
        // Combo indices are the value minus one, matching how buildDriftTab filled them.
        const auto& c = std::get<history::Calibration>(calibrations.front().detail);
        driftGroup_->setCurrentIndex(c.group - 1);
        driftGain_->setCurrentIndex(c.gain - 1);
    }
    redrawDrift();
    fillDue();
}

void HistoryWindow::showDrift(int group, int gain) {
    driftGroup_->setCurrentIndex(group - 1);
    driftGain_->setCurrentIndex(gain - 1);
    redrawDrift();
}

void HistoryWindow::redrawDrift() {
    drift_->plot(entries(history::Kind::Calibration), driftGroup_->currentData().toInt(),
                 driftGain_->currentData().toInt());
}

void HistoryWindow::fillDue() {
    const auto& calibrations = entries(history::Kind::Calibration);
    // last holds one optional time per group, indexed by group minus one.
    const auto last = LastCalibrations(calibrations);
    const QDateTime now = hooks_.now();
    for (int g = 1; g <= kGroupCount; ++g) {
        const size_t i = static_cast<size_t>(g - 1);
        QString title;
        // The title comes from the first calibration of the group in list order. It stays empty
        // when the group has none.
        for (const history::Entry& e : calibrations) {
            const auto& c = std::get<history::Calibration>(e.detail);
            if (c.group != g) continue;
            title = q(c.title);
            break;
        }
        QString lastText = QStringLiteral("never with this program");
        QString dueText = QStringLiteral("now");
        if (last[i]) {
            lastText = last[i]->toString(QStringLiteral("yyyy-MM-dd hh:mm"));
            // The due moment is the last complete calibration plus the interval in days; with a
            // 30-day interval it falls 30 days after that calibration. Once that moment is earlier
            // than now, the text reads now, followed by the due date.
            const QDateTime dueAt = last[i]->addDays(intervals_.days[i]);
            dueText = dueAt < now ? QStringLiteral("now (since %1)")
                                        .arg(dueAt.toString(QStringLiteral("yyyy-MM-dd")))
                                  : dueAt.toString(QStringLiteral("yyyy-MM-dd"));
        }
        // The empty fourth cell keeps indices in line with the headers. That column is skipped
        // below, so the spin box placed there is left alone.
        const QStringList cells{QString::number(g), title, lastText, QString(), dueText};
        for (int col = 0; col < int(cells.size()); ++col) {
            if (col == kDueIntervalColumn) continue;
            auto* item = new QTableWidgetItem(cells[col]);
            // Cells are enabled only: neither selectable nor editable.
            item->setFlags(Qt::ItemIsEnabled);
            if (col == kDueGroupColumn) item->setTextAlignment(Qt::AlignCenter);
            due_->setItem(g - 1, col, item);
        }
    }
    due_->resizeColumnsToContents();
    due_->horizontalHeader()->setStretchLastSection(true);
}

QWidget* HistoryWindow::openDetails(int row) {
    const auto& list = entries(history::Kind::Calibration);
    if (row < 0 || row >= int(list.size())) return nullptr;
    // The entry is copied rather than referenced, so the lambda below keeps it even if readEntries
    // later empties the lists.
    const history::Entry entry = list[static_cast<size_t>(row)];
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("HistoryDetails"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Calibration %1").arg(HistoryTimeText(entry.time)));
    dialog->resize(640, 600);
    auto* text = new QTextBrowser;
    text->setObjectName(QStringLiteral("txtHistoryDetails"));
    text->setHtml(CertificateHtml(entry));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QPushButton* pdf =
        buttons->addButton(QStringLiteral("Certificate &PDF..."), QDialogButtonBox::ActionRole);
    pdf->setObjectName(QStringLiteral("btnDetailsCertificate"));
    // The Close button emits rejected. Closing then deletes the dialog because WA_DeleteOnClose is
    // set.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    connect(pdf, &QPushButton::clicked, dialog, [this, entry] { saveCertificate(entry); });
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(text, 1);
    layout->addWidget(buttons);
    dialog->show();
    // Returns the dialog, or nullptr when the row lies outside the list.
    return dialog;
}

bool HistoryWindow::saveCertificate(const history::Entry& entry) {
    // Checks run in order: first CertificateRefusal, then the verification result from the last
    // readEntries. Only after both pass is the user asked for a file name.
    if (const std::optional<std::string> refusal = CertificateRefusal(entry)) {
        hooks_.tell(q(*refusal));
        return false;
    }
    if (const auto failure = failures_.find(entry.id); failure != failures_.end()) {
        hooks_.tell(
            QStringLiteral("Entry %1 fails verification: %2. No certificate is made for it.")
                .arg(q(entry.id), q(failure->second)));
        return false;
    }
    // folder_ is optional. When it yields a folder, the suggested name is placed inside it.
    const QString folder = folder_ ? folder_() : QString();
    const QString name = suggestedCertificateName(entry);
    const QString path =
        hooks_.askPdfName(folder.isEmpty() ? name : folder + QLatin1Char('/') + name);
    // An empty path means the dialog was cancelled, so the method returns false without showing a
    // message.
    if (path.isEmpty()) return false;
    if (const std::optional<std::string> error = WriteCertificatePdf(entry, path.toStdString())) {
        hooks_.tell(q(*error));
        return false;
    }
    // The method returns true only after WriteCertificatePdf reports no error.
    return true;
}

}  // namespace kv
