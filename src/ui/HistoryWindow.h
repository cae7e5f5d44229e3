#pragma once

#include <QDateTime>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "historyview/CalibrationDue.h"
#include "ports/HistoryStore.h"

class QComboBox;
class QLabel;
class QTableWidget;
class QTabWidget;

namespace kv {

class DriftChart;

// What the History window asks of the world; tests put their own answers in.
struct HistoryWindowHooks {
    // The PDF file for a certificate, `suggested` offered; empty when the user cancels.
    std::function<QString(const QString& suggested)> askPdfName;
    // A message for the user (a certificate that could not be written).
    std::function<void(const QString& text)> tell;
    std::function<QDateTime()> now;
};

// The calibration history of one logger at a time: its calibrations, downloads, firmware
// upgrades and settings loads (newest first), the drift of a group's coefficients, and each
// group's calibration interval and due date. A calibration opens its details, from which its
// certificate is saved as a PDF.
class HistoryWindow : public QWidget {
public:
    HistoryWindow(HistoryStore& store, CalibrationIntervals& intervals, QWidget* parent = nullptr);

    void setHooks(HistoryWindowHooks hooks) { hooks_ = std::move(hooks); }
    // The serial number of the logger connected now (empty when none): listed first, chosen
    // when the window is opened.
    void setConnectedSerial(std::function<std::string()> serial) { connected_ = std::move(serial); }
    // The folder a certificate is offered in (the one the program's other files use).
    void setDefaultFolder(std::function<QString()> folder) { folder_ = std::move(folder); }
    // No larger than the available screen, so that no button lies below its edge.
    void fitToScreen();
    // Called after the user changed a group's interval (which `intervals` then holds).
    void setIntervalsChanged(std::function<void()> changed) { changed_ = std::move(changed); }

    // Reads the loggers and the chosen logger's entries again; the connected logger is chosen
    // when `chooseConnected`.
    void reload(bool chooseConnected = true);
    void chooseSerial(const std::string& serial);
    std::string serial() const;

    // The chosen logger's entries of `kind`, newest first, as the kind's table lists them.
    const std::vector<history::Entry>& entries(history::Kind kind) const {
        return entries_[static_cast<size_t>(kind)];
    }
    QTableWidget* table(history::Kind kind) const { return tables_[static_cast<size_t>(kind)]; }
    QTabWidget* tabs() const { return tabs_; }
    DriftChart* drift() const { return drift_; }
    QTableWidget* dueTable() const { return due_; }
    void showDrift(int group, int gain);

    // The details of the calibration in row `row` of its table, with "Certificate PDF...".
    QWidget* openDetails(int row);
    // Asks for a file name and writes the certificate; true when written.
    bool saveCertificate(const history::Entry& entry);

private:
    QWidget* buildCalibrationsTab();
    QWidget* buildDriftTab();
    QWidget* buildDueTab();
    void readEntries();
    void fillTables();
    void fillDue();
    void redrawDrift();

    HistoryStore& store_;
    CalibrationIntervals& intervals_;
    HistoryWindowHooks hooks_;
    std::function<std::string()> connected_;
    std::function<void()> changed_;
    std::function<QString()> folder_;
    // Per entry id shown: why it fails verification (the tables mark it).
    std::map<std::string, std::string> failures_;
    std::array<std::vector<history::Entry>, 4> entries_;
    std::vector<history::Entry> all_;  // the chosen logger's entries, every kind
    QComboBox* serials_ = nullptr;
    QLabel* error_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::array<QTableWidget*, 4> tables_{};
    QComboBox* driftGroup_ = nullptr;
    QComboBox* driftGain_ = nullptr;
    DriftChart* drift_ = nullptr;
    QTableWidget* due_ = nullptr;
};

}  // namespace kv
