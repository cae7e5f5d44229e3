/*
 * Presents a record table, filtered by group, as table rows, and supplies the time, reading and
 * position texts that the viewer reuses. setRecords keeps only the indices of records whose group
 * is shown. data fetches each record from the table by that index when a cell is asked for.
 * setTitles swaps the titles map and signals a change to the title column only. The table pointer
 * must stay valid and unchanged between setRecords calls.
 */
#include "ui/RecordsTableModel.h"

#include <array>

#include "engine/TextNumbers.h"

namespace kv {

namespace {

constexpr int kPositionDecimals = 6;  // about 0.1 m: all the logger's minutes carry
constexpr int kGroupsLooked = 17;     // groups are 1..16

}  // namespace

QString viewerTimeText(LoggerTime time) {
    QString text = QString::fromStdString(isoTime(time));
    // Character 10 is the one right after the YYYY-MM-DD date; it becomes a space to give the form
    // the header comment shows.
    text[10] = QLatin1Char(' ');
    return text;
}

QString readingText(double reading) {
    return QString::fromStdString(ShortestNumber(reading));
}

QString positionText(const RecordPosition& p) {
    return QStringLiteral("%1, %2")
        .arg(p.latitude, 0, 'f', kPositionDecimals)
        .arg(p.longitude, 0, 'f', kPositionDecimals);
}

void RecordsTableModel::setRecords(const RecordTable* records, const std::set<int>& shownGroups) {
    beginResetModel();
    records_ = records;
    rows_.clear();
    if (records_) {
        // Looked up by number, not in the set: this runs for a million records.
        std::array<bool, kGroupsLooked> shown{};
        for (const int g : shownGroups) {
            if (g >= 0 && g < kGroupsLooked) shown[std::size_t(g)] = true;
        }
        // Reserved for the case where every record is shown: a million records take 4 MB of
        // indices.
        rows_.reserve(records_->size());
        for (std::size_t i = 0; i < records_->size(); ++i) {
            const int g = records_->group(i);
            if (g >= 0 && g < kGroupsLooked && shown[std::size_t(g)]) {
                rows_.push_back(static_cast<uint32_t>(i));
            }
        }
    }
    endResetModel();
}

void RecordsTableModel::setTitles(const GroupTitles& titles) {
    titles_ = titles;
    if (!rows_.empty()) {
        // Only the title column changes, so only it is signalled. With no rows there is no valid
        // index to name, so nothing is emitted.
        Q_EMIT dataChanged(index(0, ColTitle), index(rowCount() - 1, ColTitle));
    }
}

int RecordsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // The record is fetched for every role asked for, alignment and tooltip included.
    const Record r = recordAt(index.row());
    if (role == Qt::TextAlignmentRole) {
        const bool number = index.column() == ColGroup || index.column() == ColReading;
        // Group and reading are right-aligned as numbers; every other column is left-aligned.
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    // The tooltip gives the record's line in the file, which differs from the row number once
    // groups are hidden.
    if (role == Qt::ToolTipRole) return tr("Line %1 of the file").arg(r.lineNumber);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case ColTime:
            return viewerTimeText(r.time);
        case ColGroup:
            return r.group;
        case ColTitle: {
            const auto title = titles_.find(r.group);
            // A group with no title gets an empty cell.
            return title == titles_.end() ? QString() : QString::fromStdString(title->second);
        }
        case ColReading: {
            const QString value = readingText(r.reading);
            return r.units.empty() ? value
                                   : value + QLatin1Char(' ') + QString::fromStdString(r.units);
        }
        case ColPosition:
            return r.position ? positionText(*r.position) : QString();
        default:
            return {};
    }
}

QVariant RecordsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Row headers count from 1 down the shown rows.
    if (orientation == Qt::Vertical) return section + 1;
    switch (section) {
        case ColTime:
            return tr("Time");
        case ColGroup:
            return tr("Group");
        case ColTitle:
            return tr("Title");
        case ColReading:
            return tr("Reading");
        case ColPosition:
            return tr("Position (lat, lon)");
        default:
            return {};
    }
}

}  // namespace kv
