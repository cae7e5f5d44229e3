#pragma once

#include <functional>
#include <string>

namespace kv {

class Engine;

// The status line: the device in use and the state of the connection, kept in the Form
// (`lblPort`, `lblConnection`) so that the window and its tests see the same words.
class ConnectionStatus {
public:
    enum class State {
        Idle,
        Searching,
        Identifying,
        LoadingSetup,
        Upgrading,
        Connected,
        NotResponding,
        Removed,
        NotFound,
        Demo
    };

    explicit ConnectionStatus(Engine& engine) : e_(engine) {}

    // Called at the end of every main tick and after the search: brings the Form up to date.
    void Update();
    State state() const { return state_; }

    // The logger gave up on a line, or a line the search sent went unanswered; cleared by the
    // next accepted reply.
    void NoteGiveUp() { notResponding_ = true; }
    void NoteAccepted() { notResponding_ = false; }
    // Anything the logger sends unasked (readings, records, the loader) shows it is there.
    void NoteReceived() { notResponding_ = false; }
    // The not-found prompt was shown and the search has stopped.
    void NoteNotFound() { notFound_ = true; }
    void NoteSearchStarted() {
        notFound_ = false;
        notResponding_ = false;
    }

    // The device as the user chose it ("/dev/ttyS0"); empty when every port is searched. The
    // status line names it also while the search has moved past it.
    std::string chosenDevice;

private:
    State Decide() const;
    std::string Device() const;
    // What runs now, with its progress; empty when nothing does.
    std::string Activity() const;

    Engine& e_;
    State state_ = State::Idle;
    bool notResponding_ = false;
    bool notFound_ = false;
};

}  // namespace kv
