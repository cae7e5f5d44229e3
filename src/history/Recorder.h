#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/HistoryEntry.h"

namespace kv {
class Engine;
class HistoryStore;
}  // namespace kv

namespace kv::history {

// What the code that starts a calibration knows and the chain of lines does not: how the
// equation was made and from which points.
struct CalibrationStart {
    std::string method;
    std::vector<CalibrationPoint> points;
    int order = 0;
    bool forced = false;
    std::optional<double> r2;
    std::optional<double> standardError;
};

// Keeps the history of what the program changed in the logger. The coefficients are followed
// where the logger confirms them (every accepted coefficient line, every coefficient read), so
// that "before" and "after" are the logger's memory, whichever button or command sent the lines.
// Writing an entry never stops the logger's work: a store that fails is reported and the entry
// is left to the store's journal.
class Recorder {
public:
    explicit Recorder(Engine& engine) : e_(engine) {}

    // Where entries go; none: nothing is recorded.
    HistoryStore* store = nullptr;
    std::string programVersion;
    // Who and where, set by the front end: the operating system's account (not a variable of
    // the environment, which anyone may set), the computer's name, and which program.
    std::string operatorName;
    std::string host;
    std::string program;
    // UTC "YYYY-MM-DDThh:mm:ss.sssZ"; the computer's clock unless a test sets it.
    std::function<std::string()> now;
    // The command line's command ("calibrate", "write-coefficient"): it names the method of
    // every calibration the command makes, whichever handler of the window it drives.
    std::string commandMethod;
    // After every entry, written or journalled: what shows the history reads it again.
    std::function<void()> onWritten;

    // How many entries went where since the program (or the command) started.
    struct Outcomes {
        int database = 0;
        int journal = 0;
        int nowhere = 0;
        int pending = 0;
        int total() const { return database + journal + nowhere + pending; }
    };
    const Outcomes& outcomes() const { return outcomes_; }

    // The next chain of coefficient lines is this calibration (called before its first line).
    void Announce(CalibrationStart start);
    // An announcement no chain took up is forgotten.
    void Withdraw() {
        if (!announcementTaken_) announced_.reset();
    }
    // A chain has begun and starts sending once what it needs has been read: the announcement
    // made for it is its own, even when its first line leaves after the announcer has returned.
    void ChainComing() { announcementTaken_ = announced_.has_value(); }
    // A chain of coefficient lines starts: its group (0..15), the gain index written (0..3, or
    // -1 for all four) and how many coefficient lines it means to send.
    void ChainStarted(int group, int gainIndex, int lines);
    // The chain ended; the entry is written. A chain that ended before it started takes its
    // announcement with it.
    void ChainEnded();
    // A coefficient as the logger holds it: read (fetch) or accepted ("SCV " echo).
    void CoefficientRead(int group, int slot, std::string_view digits);
    // An accepted "SCV " reply; `ofCalibration` false for lines of a settings load.
    void CoefficientAccepted(std::string_view reply, bool ofCalibration);

    void RecordDownload(Download d) { Write(std::move(d)); }
    // A firmware transfer starts: the logger is still identified now, not at its end.
    void UpgradeStarted(std::string image, std::string backup = {});
    // It ended: "done", or what went wrong. A transfer that is done is written once the logger,
    // reset by the user, identifies itself with its new version, or when the program ends (or
    // another transfer starts) first; one that failed is written at once.
    void UpgradeEnded(std::string result);
    // A logger identified itself: what was read of a logger before is forgotten, and a finished
    // transfer's entry learns the version it runs now.
    void LoggerIdentified();
    // The program or the command ends: whatever is still open is written as far as it got.
    void ProgramEnding();
    void RecordSettingsLoad(SettingsLoad s) { Write(std::move(s)); }

    // The coefficients of a group as last read from or accepted by the logger since it
    // identified itself; a slot never seen has an empty hex.
    Coefficients Known(int group) const;

    // A new random UUID, lower-case with hyphens.
    static std::string NewId();
    static std::string UtcNow();

private:
    void Write(decltype(Entry::detail) detail);
    void Write(Entry entry);

    struct UpgradeRunning {
        Upgrade upgrade;
        std::string serial;
    };

    Engine& e_;
    Outcomes outcomes_;
    std::array<std::array<std::string, 16>, 16> known_{};
    std::optional<CalibrationStart> announced_;
    bool announcementTaken_ = false;
    std::optional<Calibration> running_;
    // The logger of the running chain, as it was identified when the chain started: a chain cut
    // by a disconnect ends after the identification has gone.
    std::string chainSerial_;
    std::string chainFirmware_;
    int expectedLines_ = 0;
    std::optional<UpgradeRunning> upgrade_;
    // A transfer that is done, waiting for the version the logger comes back with.
    std::optional<Entry> upgradeDone_;
    void WriteUpgradeDone();
};

}  // namespace kv::history
