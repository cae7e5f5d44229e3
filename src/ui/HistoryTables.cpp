/*
 * Turns stored history entries into the text of the History window's tables. Each kind of entry
 * has its own middle columns, named by detailColumns and filled in the same order by the
 * DetailCells visitor. A time column comes first and an operator column last. FillHistoryTable
 * rebuilds a table from scratch with these headers and rows, then marks interrupted calibrations
 * and entries that fail verification with colour and tooltip.
 */
#include "ui/HistoryTables.h"

#include <QBrush>
#include <QHeaderView>
#include <QTableWidget>

#include "qthistory/EntryJson.h"

namespace kv {

namespace {

// This is the number of significant digits for R². For example, 0.99987654 is shown as 0.999877.
constexpr int kR2Digits = 6;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The columns after the time and before the operator, per kind.
QStringList detailColumns(history::Kind kind) {
    // Each list must match the order of the cells DetailCells returns for the same kind, or values
    // land under the wrong heading.
    switch (kind) {
        case history::Kind::Calibration:
            return {QStringLiteral("Group"),   QStringLiteral("Title"), QStringLiteral("Gain"),
                    QStringLiteral("Method"),  QStringLiteral("Order"), QStringLiteral("R\u00B2"),
                    QStringLiteral("Complete")};
        case history::Kind::Download:
            return {QStringLiteral("Mode"), QStringLiteral("File"), QStringLiteral("Records"),
                    QStringLiteral("SHA-256")};
        case history::Kind::Upgrade:
            return {QStringLiteral("Image"), QStringLiteral("Result"),
                    QStringLiteral("Firmware before"), QStringLiteral("Firmware after")};
        case history::Kind::SettingsLoad:
            return {QStringLiteral("File"), QStringLiteral("Lines")};
    }
    // This is reached only for a value outside the four kinds. The table then has just the time
    // and operator columns.
    return {};
}

struct DetailCells {
    // std::visit picks the overload that matches the entry's detail type, and each overload
    // returns as many cells as detailColumns names for that kind. An order of 0 and a missing R²
    // both show as a dash, and an interrupted calibration reads INCOMPLETE.
    QStringList operator()(const history::Calibration& c) const {
        return {QString::number(c.group),
                history::FromLoggerBytes(c.title),
                QString::number(c.gain),
                q(c.method),
                c.order == 0 ? QStringLiteral("-") : QString::number(c.order),
                c.r2 ? QString::number(*c.r2, 'g', kR2Digits) : QStringLiteral("-"),
                c.complete ? QStringLiteral("yes") : QStringLiteral("INCOMPLETE")};
    }
    QStringList operator()(const history::Download& d) const {
        return {q(d.mode), q(d.file), QString::number(d.records), q(d.sha256)};
    }
    QStringList operator()(const history::Upgrade& u) const {
        return {q(u.image), q(u.result), q(u.firmwareBefore), q(u.firmwareAfter)};
    }
    QStringList operator()(const history::SettingsLoad& s) const {
        return {q(s.file), QString::number(s.lines)};
    }
};

}  // namespace

QString HistoryTimeText(const std::string& time) {
    QString text = q(time);
    // Every T is replaced, then a single trailing Z is dropped. Text without them passes through
    // unchanged.
    text.replace(QLatin1Char('T'), QLatin1Char(' '));
    if (text.endsWith(QLatin1Char('Z'))) text.chop(1);
    return text;
}

QStringList HistoryColumns(history::Kind kind) {
    return QStringList{QStringLiteral("Time (UTC)")} + detailColumns(kind) +
           QStringList{QStringLiteral("Operator")};
}

QStringList HistoryRow(const history::Entry& entry) {
    // The cell count equals HistoryColumns only for this entry's own kind, so a row belongs in the
    // table of that kind.
    return QStringList{HistoryTimeText(entry.time)} + std::visit(DetailCells{}, entry.detail) +
           QStringList{q(entry.operatorName)};
}

void FillHistoryTable(QTableWidget& table, history::Kind kind,
                      const std::vector<history::Entry>& entries,
                      const std::map<std::string, std::string>& failures) {
    const QStringList columns = HistoryColumns(kind);
    // clear removes both the old items and the header labels, which is why the headers are set
    // again right after.
    table.clear();
    table.setColumnCount(int(columns.size()));
    table.setHorizontalHeaderLabels(columns);
    table.setRowCount(int(entries.size()));
    // Row r shows entries[r], so a row index maps straight back to the vector.
    for (int r = 0; r < int(entries.size()); ++r) {
        const history::Entry& entry = entries[static_cast<size_t>(r)];
        const QStringList cells = HistoryRow(entry);
        const auto* c = std::get_if<history::Calibration>(&entry.detail);
        const bool cutShort = c != nullptr && !c->complete;
        const auto failure = failures.find(entry.id);
        const bool fails = failure != failures.end();
        for (int col = 0; col < int(cells.size()); ++col) {
            QString text = cells[col];
            // The time column says it: the row is not evidence any more.
            if (fails && col == 0) text = QStringLiteral("FAILS VERIFICATION ") + text;
            auto* item = new QTableWidgetItem(text);
            // Cells are selectable and enabled but lack ItemIsEditable, so they cannot be edited.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // Every cell carries the entry id in its tooltip, plus the failure reason when there
            // is one.
            item->setToolTip(fails ? QStringLiteral("Entry %1 fails verification: %2")
                                         .arg(q(entry.id), q(failure->second))
                                   : QStringLiteral("Entry %1").arg(q(entry.id)));
            if (cutShort) item->setForeground(QBrush(Qt::darkRed));
            // The verification colours are set after the dark-red text of an interrupted
            // calibration. A failing row therefore shows white on dark red in either case.
            if (fails) {
                item->setForeground(QBrush(Qt::white));
                item->setBackground(QBrush(Qt::darkRed));
            }
            table.setItem(r, col, item);
        }
    }
    table.resizeColumnsToContents();
    // The last column, the operator, stretches so the table fills its width.
    table.horizontalHeader()->setStretchLastSection(true);
}

}  // namespace kv
