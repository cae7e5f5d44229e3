#include "link/SearchReport.h"

#include <algorithm>

namespace kv {

void SearchReport::openFailed(int port, const std::string& device, SerialPort::OpenFailure why) {
    Outcome outcome = Outcome::OpenFailed;
    switch (why) {
        case SerialPort::OpenFailure::Absent:
            outcome = Outcome::Absent;
            break;
        case SerialPort::OpenFailure::Busy:
            outcome = Outcome::Busy;
            break;
        case SerialPort::OpenFailure::PermissionDenied:
            outcome = Outcome::PermissionDenied;
            break;
        case SerialPort::OpenFailure::None:
        case SerialPort::OpenFailure::Other:
            break;
    }
    // A device path without a device behind it is absent, whatever the port layer said.
    if (device.empty()) outcome = Outcome::Absent;
    attempts_.push_back({port, device, outcome});
}

void SearchReport::probeFailed(int port, const std::string& device, Outcome outcome) {
    attempts_.push_back({port, device, outcome});
}

bool SearchReport::permissionDenied() const {
    return std::any_of(attempts_.begin(), attempts_.end(),
                       [](const Attempt& a) { return a.outcome == Outcome::PermissionDenied; });
}

std::string SearchReport::outcomeText(Outcome outcome) {
    switch (outcome) {
        case Outcome::Absent:
            return "absent";
        case Outcome::Busy:
            return "busy (another program has it open)";
        case Outcome::PermissionDenied:
            return "permission denied";
        case Outcome::OpenFailed:
            return "could not be opened";
        case Outcome::NoAnswer:
            return "no answer";
        case Outcome::NotKeldervox:
            return "answers, but not as a Keldervox";
    }
    return {};
}

std::vector<std::string> SearchReport::deniedDevices() const {
    std::vector<std::string> devices;
    for (const Attempt& a : attempts_) {
        if (a.outcome == Outcome::PermissionDenied) devices.push_back(a.device);
    }
    return devices;
}

std::string SearchReport::details() const {
    std::string text = "Ports tried:\n";
    bool listed = false;
    for (const Attempt& a : attempts_) {
        // A number with no device behind it was counted, not tried: with one device named, or
        // on a machine with two serial ports, six lines of "absent" would bury the one that
        // matters.
        if (a.device.empty()) continue;
        text += "  port " + std::to_string(a.port) + " (" + a.device +
                "): " + outcomeText(a.outcome) + "\n";
        listed = true;
    }
    if (!listed) text += "  none: no serial device was found\n";
    // An erased logger's port opens; only its loader runs, which answers nothing or, when its
    // announcement meets the search, something that is not an identification.
    const bool portOpened = std::any_of(attempts_.begin(), attempts_.end(), [](const Attempt& a) {
        return a.outcome == Outcome::NoAnswer || a.outcome == Outcome::NotKeldervox;
    });
    if (portOpened) {
        text +=
            "\nNote: a logger whose firmware upgrade was interrupted answers nothing: use "
            "Upgrade Firmware...\n";
    }
    if (permissionDenied()) {
        text +=
            "\nPermission denied: your user may not open the serial device. Add it to the "
            "'dialout' group (sudo adduser $USER dialout), then log out and log in again.\n";
    }
    return text;
}

}  // namespace kv
