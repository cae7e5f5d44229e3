/*
 * Works out which of a logger's groups are due for calibration. The last complete, fitted
 * calibration of each group is found among the store's entries and compared with a per-group
 * interval in days kept in QSettings. GroupsDue ties these steps together, and DueText turns its
 * result into one line for the user, with consecutive groups shown as ranges.
 */
#include "historyview/CalibrationDue.h"

#include <QSettings>
#include <QStringList>
#include <algorithm>

namespace kv {

namespace {

QString intervalKey(int group) {
    // Groups are numbered from 1 in the key, e.g. history/intervalDays/3 for group 3.
    return QStringLiteral("history/intervalDays/%1").arg(group);
}

}  // namespace

CalibrationIntervals CalibrationIntervals::Load(QSettings& settings) {
    CalibrationIntervals intervals;
    for (int g = 1; g <= kGroupCount; ++g) {
        bool ok = false;
        const int days = settings.value(intervalKey(g)).toInt(&ok);
        // A hand-edited or damaged value falls back to the default rather than to "never due".
        if (ok && days >= 1 && days <= kMaxDays) intervals.days[static_cast<size_t>(g - 1)] = days;
    }
    return intervals;
}

void CalibrationIntervals::save(QSettings& settings) const {
    for (int g = 1; g <= kGroupCount; ++g) {
        // Every group is written, including those still at their default.
        settings.setValue(intervalKey(g), days[static_cast<size_t>(g - 1)]);
    }
}

QDateTime EntryTime(const history::Entry& entry) {
    // Text that does not parse gives an invalid time, which LastCalibrations skips.
    QDateTime time = QDateTime::fromString(QString::fromStdString(entry.time), Qt::ISODate);
    return time.toUTC();
}

std::array<std::optional<QDateTime>, kGroupCount> LastCalibrations(
    const std::vector<history::Entry>& entries) {
    std::array<std::optional<QDateTime>, kGroupCount> last{};
    for (const history::Entry& entry : entries) {
        const auto* c = std::get_if<history::Calibration>(&entry.detail);
        // A chain cut short left the group with an equation nobody meant, and a typed coefficient
        // (even a 0 typed to undo a slip) is no calibration: only a complete fit counts.
        if (c == nullptr || !c->complete || !history::IsFittedMethod(c->method) || c->group < 1 ||
            c->group > kGroupCount) {
            continue;
        }
        const QDateTime time = EntryTime(entry);
        if (!time.isValid()) continue;
        std::optional<QDateTime>& slot = last[static_cast<size_t>(c->group - 1)];
        // The latest time wins, whatever order the entries come in.
        if (!slot || *slot < time) slot = time;
    }
    return last;
}

std::optional<std::vector<int>> GroupsDue(HistoryStore& store, const std::string& serial,
                                          const QDateTime& now,
                                          const CalibrationIntervals& intervals) {
    HistoryQuery query;
    query.serial = serial;
    query.kind = history::Kind::Calibration;
    const std::optional<std::vector<history::Entry>> entries = store.list(query);
    // A store that cannot list returns nothing rather than an empty list, so a failed query is not
    // read as nothing due.
    if (!entries) return std::nullopt;
    const auto last = LastCalibrations(*entries);
    std::vector<int> due;
    for (int g = 1; g <= kGroupCount; ++g) {
        const auto& when = last[static_cast<size_t>(g - 1)];
        // Days become seconds in 64-bit arithmetic: 365 days is 31,536,000 seconds.
        const qint64 interval = qint64(intervals.days[static_cast<size_t>(g - 1)]) * 24 * 3600;
        // A group never calibrated is due. A calibrated group is due once strictly more than its
        // interval has passed.
        if (!when || when->secsTo(now) > interval) due.push_back(g);
    }
    return due;
}

QString DueText(const std::vector<int>& groups) {
    if (groups.empty()) return {};
    QStringList parts;
    for (size_t i = 0; i < groups.size();) {
        size_t j = i;
        while (j + 1 < groups.size() && groups[j + 1] == groups[j] + 1) ++j;
        if (j == i) {
            parts << QString::number(groups[i]);
        } else {
            // Two in a row read better as a list than as a range.
            const QString sep = j == i + 1 ? QStringLiteral(", ") : QStringLiteral("\u2013");
            // {1, 2, 3, 5, 7, 8} gives "1–3", "5" and "7, 8", so the text reads "Calibration due:
            // groups 1–3, 5, 7, 8".
            parts << QString::number(groups[i]) + sep + QString::number(groups[j]);
        }
        i = j + 1;
    }
    const QString word = groups.size() == 1 ? QStringLiteral("group") : QStringLiteral("groups");
    return QStringLiteral("Calibration due: %1 %2").arg(word, parts.join(QStringLiteral(", ")));
}

}  // namespace kv
