#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <set>
#include <vector>

#include "records/RecordCsv.h"
#include "records/RecordFileReader.h"
#include "records/RecordTable.h"

namespace kv {

// The records of the chosen groups as table rows, in file order: time, group, group title (when
// known), reading with its units, position. Rows refer into the viewer's records; nothing is
// copied, and each row is four bytes, so a file of a million records stays cheap to show.
class RecordsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColTime, ColGroup, ColTitle, ColReading, ColPosition, ColumnCount };

    explicit RecordsTableModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // `records` must outlive the model's use of them (the viewer owns both).
    void setRecords(const RecordTable* records, const std::set<int>& shownGroups);
    void setTitles(const GroupTitles& titles);

    Record recordAt(int row) const { return records_->at(rows_[std::size_t(row)]); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const RecordTable* records_ = nullptr;
    std::vector<uint32_t> rows_;  // indices into *records_
    GroupTitles titles_;
};

// Texts the viewer shows in more than one place.
QString viewerTimeText(LoggerTime time);               // "2003-05-21 08:00:00"
QString readingText(double reading);                   // shortest text that reads back the same
QString positionText(const RecordPosition& position);  // "45.502083, -122.258333"

}  // namespace kv
