#pragma once

namespace kv {

class Engine;

// Group fields on the calibration tab. Only the locking and clearing the link engine relies on
// lives here so far; fetching and sending groups come with the group features.
class Groups {
public:
    explicit Groups(Engine& engine) : e_(engine) {}

    // Start-up contents of the group selector and the sampling lists.
    void InitialiseLists();

    // Locks (false) or unlocks (true) the group fields. Locking also clears them while the
    // group's data is no longer trustworthy, and marks "no group" when no logger is attached.
    void ModifyCurves(bool enable);

    // Sends the read of the current fetch step. The main tick and the watchdog call it to resume
    // a stalled fetch; the group fetch fills it in.
    void FetchGroupStep();

private:
    Engine& e_;
};

}  // namespace kv
