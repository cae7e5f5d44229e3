#pragma once

#include <QAbstractTableModel>
#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "records/RecordGroupSummary.h"

namespace kv {

// The gaps of the groups' records as table rows: group, the records before and after the gap,
// and its length. Irregular records may make hundreds of thousands of gaps: rows refer into the
// viewer's summaries and are only made into text when shown.
class RecordsGapsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { ColGroup, ColFrom, ColTo, ColLength, ColumnCount };

    explicit RecordsGapsModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    // `summaries` must outlive the model's use of them (the viewer owns both).
    void setSummaries(const std::vector<GroupSummary>* summaries);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const std::vector<GroupSummary>* summaries_ = nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> rows_;  // summary, gap
};

// "1 h 20 min", "3 d 4 h", "45 s": the length of a gap as a person reads it.
QString gapLengthText(std::chrono::seconds length);

}  // namespace kv
