#pragma once

#include <string>
#include <vector>

#include "ports/SerialPort.h"

namespace kv {

// What the port search met on each port of its last round, for the details of the not-found
// prompt: a user who may not open the adapter must not get the same answer as one without any.
class SearchReport {
public:
    enum class Outcome { Absent, Busy, PermissionDenied, OpenFailed, NoAnswer, NotKeldervox };

    struct Attempt {
        int port = 0;
        std::string device;  // empty when the number has no device
        Outcome outcome = Outcome::Absent;
        bool operator==(const Attempt&) const = default;
    };

    void clear() { attempts_.clear(); }
    void openFailed(int port, const std::string& device, SerialPort::OpenFailure why);
    void probeFailed(int port, const std::string& device, Outcome outcome);

    const std::vector<Attempt>& attempts() const { return attempts_; }
    bool permissionDenied() const;
    // The devices this user may not open.
    std::vector<std::string> deniedDevices() const;

    // The devices tried and why each failed, one a line; then the fix for a permission error.
    std::string details() const;
    static std::string outcomeText(Outcome outcome);

private:
    std::vector<Attempt> attempts_;
};

}  // namespace kv
