#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "qthistory/RecordStore.h"

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;

namespace kv {

// "Records in the database": which logger, which of its groups, and which time range the records
// viewer shows. The loggers and their groups (with each group's count and first and last record)
// come from the database when the dialog opens and when another logger is chosen.
class RecordsDatabaseDialog : public QDialog {
    Q_OBJECT
public:
    RecordsDatabaseDialog(RecordStore& store, QWidget* parent = nullptr);

    // False (and `error` set) when the database could not be read.
    bool load(std::string& error);
    // The choice: the logger and time range as a query, and the groups ticked.
    StoredRecordQuery query() const;
    std::set<int> groups() const;

    QComboBox* loggers() const { return loggers_; }
    QListWidget* groupList() const { return groupList_; }
    QDateTimeEdit* since() const { return since_; }
    QDateTimeEdit* until() const { return until_; }

private:
    void loggerChosen();

    RecordStore& store_;
    QComboBox* loggers_ = nullptr;
    QListWidget* groupList_ = nullptr;
    QDateTimeEdit* since_ = nullptr;
    QDateTimeEdit* until_ = nullptr;
    QLabel* note_ = nullptr;
};

class RecordsViewer;

// Shows the stored records of the query's logger, of `groups` (all when empty), in the records
// viewer of `owner`'s window, with the titles their imports knew and the logger's logging
// interval for the gaps. Nothing (a box said why) when the database failed.
RecordsViewer* showStoredRecords(QWidget* owner, RecordStore& store, const StoredRecordQuery& query,
                                 const std::set<int>& groups);

// Asks which logger's records to show, and shows them in the records viewer of `owner`'s window:
// the same table, plot, gaps and exports as for a file, across every download of the logger.
void browseStoredRecords(QWidget* owner);

}  // namespace kv
