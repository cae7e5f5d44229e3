#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Drive.h"
#include "cli/HeadlessDialogs.h"
#include "engine/Engine.h"
#include "qthistory/HistoryJournal.h"

namespace kv::cli {

struct SessionOptions {
    std::string device;     // --port; empty: the machine's ports, searched as the window does
    bool simulate = false;  // --simulate
    std::string simulateFirmware;  // the virtual logger's firmware version, for trials
    bool answerYes = false;        // --yes
    // The whole command's time; when it has passed the logger counts as not responding.
    std::chrono::milliseconds timeLimit{30000};
    // --database: where the history goes (KELDERVOX_DATABASE or the local file without it).
    std::optional<std::string> database;
};

// One engine driven as the window drives it, by a user who is a script: the same ticks on the
// same timers, the same handlers, message boxes on the error stream. The drive brings the port,
// the clock and the clockwork: the program's own runs Qt's event loop (and needs a
// QCoreApplication), a test's runs on virtual time.
class Session {
public:
    Session(const SessionOptions& options, std::ostream& err, std::unique_ptr<Drive> drive);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Engine& engine() { return *engine_; }
    HeadlessDialogs& dialogs() { return dialogs_; }
    std::ostream& err() { return err_; }
    Drive& drive() { return *drive_; }
    // The virtual logger's buttons (--simulate, tests); null on a real port.
    LoggerButtons* loggerButtons() { return drive_->buttons(); }

    // Starts the engine as the window starts, and waits until the logger has identified itself
    // and, where it has one, its setup block has been read. 0, or the exit code.
    int connect();
    // Starts the engine as the window's demo mode starts it: no search, nothing sent. For a
    // command that opens its port itself (a recovery). 0, or the exit code.
    int startOffline();

    // Runs the event loop until `done` holds after an event: 0. A box that calls for an exit
    // code, the end of the search without a logger, or the time limit passing end it early
    // with their exit code.
    int runUntil(const std::function<bool()>& done);

    // One user action on the engine between events, as the window runs a click or a key:
    // 0, or the exit code a box it showed calls for.
    int act(const std::function<void()>& action);

    // A user action that offers a line (a key, a button), then the wait until the line and the
    // lines the logger chains to it are done. `sent` gets the lines the logger accepted
    // meanwhile. An action that offers nothing was refused (its box says why): exit code 2.
    int send(const std::function<void()>& action, std::vector<std::string>& sent);

    // Lines the logger has accepted, in order; `acceptedSince(mark)` those after a mark taken
    // with `acceptedCount()`.
    size_t acceptedCount() const { return accepted_.size(); }
    std::vector<std::string> acceptedSince(size_t mark) const;

    // No line in flight.
    bool idle() const;

    // Called when SIGINT or SIGTERM arrives while runUntil waits, with the number received so
    // far: 0 goes on waiting, any other value ends the wait with that exit code. Without a hook
    // a signal ends the wait with kExitInterrupted, after saying what it left half-done.
    std::function<int(int signals)> onInterrupt;

    // The logger has shown it is alive (a record arrived, a packet was taken): the time limit
    // counts again from now, so a long download or transfer is limited by silence, not length.
    void keepAlive();

private:
    void afterEvent();
    int Interrupted(int signals);

    std::ostream& err_;
    std::chrono::milliseconds timeLimit_;
    std::chrono::milliseconds deadline_{0};  // on the drive's clock
    HeadlessDialogs dialogs_;
    std::unique_ptr<Drive> drive_;
    std::unique_ptr<JournalledStore> history_;
    std::unique_ptr<Engine> engine_;
    std::function<void()> watch_;
    uint32_t seenAccepted_ = 0;
    std::vector<std::string> accepted_;
    std::string shownPage_;  // the upgrade panel's page last written out
    int seenInterrupts_ = 0;
};

}  // namespace kv::cli
