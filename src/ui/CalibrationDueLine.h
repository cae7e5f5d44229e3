#pragma once

#include <QDateTime>
#include <QRect>
#include <QString>
#include <functional>
#include <string>

#include "historyview/CalibrationDue.h"
#include "ports/HistoryStore.h"

class QLabel;
class QWidget;

namespace kv {

class Engine;

// "Calibration due: groups 1, 3–16" on the status line, beside the connection's state, while a
// logger is identified and some of its groups are due. The state keeps three fifths of its
// place, so the connection is never hidden. The store is asked again when the logger, the
// connection's state, the day or the intervals change, and on refresh().
class CalibrationDueLine {
public:
    // `state` is the status line's connection label, whose place the notice shares.
    CalibrationDueLine(Engine& engine, QLabel* state);

    void setStore(HistoryStore* store);
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    CalibrationIntervals& intervals() { return intervals_; }
    // Forget what was shown: a new entry, or new intervals.
    void refresh() { asked_.clear(); }
    // Follows the engine; called after every render of the Form.
    void update();

    QLabel* label() const { return label_; }
    // The logger the history is kept under: the identification the engine holds, empty
    // while none is in force.
    static std::string ConnectedSerial(const Engine& engine);

private:
    void show(const QString& text, const QString& tip);

    Engine& e_;
    QLabel* state_;
    QLabel* label_;
    QRect stateFull_;
    HistoryStore* store_ = nullptr;
    std::function<QDateTime()> now_;
    CalibrationIntervals intervals_;
    std::string asked_;  // what the shown text was computed for
};

}  // namespace kv
