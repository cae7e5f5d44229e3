/*
 * Flattens the gaps of each group summary into table rows and formats a gap's length for reading.
 * setSummaries rebuilds a list of (summary index, gap index) pairs inside a model reset. data
 * looks each pair up in the summaries it points to and makes text only for the cell asked for. The
 * pointed-to vector must stay unchanged while rows refer into it, so a caller replacing it empties
 * the model first.
 */
#include "ui/RecordsGapsModel.h"

#include "ui/RecordsTableModel.h"

namespace kv {

namespace {

constexpr long long kSecondsPerMinute = 60;
constexpr long long kSecondsPerHour = 3600;
constexpr long long kSecondsPerDay = 86400;

}  // namespace

// Example: 93,784 s reads "1 d 2 h", since 93784 / 86400 = 1 and the remaining 7384 / 3600 = 2;
// the leftover 184 s is dropped. Below a minute only seconds show, and a negative length falls
// through to that last case.
QString gapLengthText(std::chrono::seconds length) {
    const long long s = length.count();
    // The two largest units: a gap of days is not read to the second.
    if (s >= kSecondsPerDay) {
        return QStringLiteral("%1 d %2 h")
            .arg(s / kSecondsPerDay)
            .arg(s % kSecondsPerDay / kSecondsPerHour);
    }
    // Example: 4,830 s reads "1 h 20 min", since 4830 / 3600 = 1 and the remaining 1230 / 60 = 20;
    // the last 30 s is dropped.
    if (s >= kSecondsPerHour) {
        return QStringLiteral("%1 h %2 min")
            .arg(s / kSecondsPerHour)
            .arg(s % kSecondsPerHour / kSecondsPerMinute);
    }
    if (s >= kSecondsPerMinute) {
        return QStringLiteral("%1 min %2 s").arg(s / kSecondsPerMinute).arg(s % kSecondsPerMinute);
    }
    return QStringLiteral("%1 s").arg(s);
}

// The reset brackets the swap, so views drop every index they hold before rows_ changes. A null
// pointer leaves zero rows. Rows run group by group, with each group's gaps in their stored order.
void RecordsGapsModel::setSummaries(const std::vector<GroupSummary>* summaries) {
    beginResetModel();
    summaries_ = summaries;
    rows_.clear();
    if (summaries_) {
        for (std::size_t g = 0; g < summaries_->size(); ++g) {
            for (std::size_t k = 0; k < (*summaries_)[g].gaps.size(); ++k) {
                rows_.emplace_back(static_cast<uint32_t>(g), static_cast<uint32_t>(k));
            }
        }
    }
    endResetModel();
}

int RecordsGapsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordsGapsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant RecordsGapsModel::data(const QModelIndex& index, int role) const {
    // Only display text is given. A row at or past the count gives an empty value rather than
    // reading outside rows_.
    if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
    const auto [g, k] = rows_[std::size_t(index.row())];
    const GroupSummary& summary = (*summaries_)[g];
    const RecordGap& gap = summary.gaps[k];
    switch (index.column()) {
        case ColGroup:
            return summary.group;
        case ColFrom:
            return viewerTimeText(gap.from);
        case ColTo:
            return viewerTimeText(gap.to);
        case ColLength:
            // The length runs from the last record before the gap to the first record after it.
            return gapLengthText(gap.to - gap.from);
        default:
            return {};
    }
}

QVariant RecordsGapsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // No vertical header text is supplied; the viewer hides that header.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    switch (section) {
        case ColGroup:
            return tr("Group");
        case ColFrom:
            return tr("Last record before");
        case ColTo:
            return tr("First record after");
        case ColLength:
            return tr("Length");
        default:
            return {};
    }
}

}  // namespace kv
