#include "link/ConnectionStatus.h"

#include "engine/Engine.h"

namespace kv {

namespace {

constexpr Colour kStatusGood = 0x00C0FFC0;  // pale green
constexpr Colour kStatusBusy = 0x00C0FFFF;  // pale yellow
constexpr Colour kStatusBad = 0x00C0C0FF;   // pale red
constexpr Colour kStatusDemo = 0x0080C0FF;  // orange

}  // namespace

ConnectionStatus::State ConnectionStatus::Decide() const {
    if (e_.DemoMode) return State::Demo;
    if (e_.port.deviceLost()) return State::Removed;
    if (!e_.PortFound) {
        if (notFound_) return State::NotFound;
        return e_.iCurrentPort > 0 ? State::Searching : State::Idle;
    }
    if (!e_.CtsPresent || notResponding_) return State::NotResponding;
    if (!e_.SNstring.empty() && e_.FirmwareVersion > 0) return State::Connected;
    return State::Identifying;
}

std::string ConnectionStatus::Device() const {
    if (e_.DemoMode) return "No port";
    const std::string device = e_.port.deviceName();
    if (!device.empty()) return device;
    if (e_.iCurrentPort <= 0) return "No port";
    return "Port " + std::to_string(e_.iCurrentPort);
}

void ConnectionStatus::Update() {
    state_ = Decide();
    Label& port = e_.form.lblPort;
    Label& line = e_.form.lblConnection;
    port.caption = Device();
    // During a transfer the logger is not identified (its firmware is being replaced): what
    // the status line can tell is how far the transfer has come.
    if (e_.Upgrade > 1) {
        line.caption = "Upgrading firmware: record " + std::to_string(e_.loader.recordsSent()) +
                       " of " + std::to_string(e_.loader.recordsTotal());
        line.back = kStatusBusy;
        return;
    }
    switch (state_) {
        case State::Idle:
            line.caption = "Not connected";
            line.back = kStatusBusy;
            break;
        case State::Searching:
            line.caption = "Searching (port " + std::to_string(e_.iCurrentPort) + ")";
            line.back = kStatusBusy;
            break;
        case State::Identifying:
            line.caption = "Asking the logger who it is";
            line.back = kStatusBusy;
            break;
        case State::Connected: {
            // The serial label and the version as the identification gave them.
            std::string who = e_.form.lblKeldervox.caption;
            if (who.empty()) who = "Keldervox";
            line.caption = "Connected: " + who;
            line.back = kStatusGood;
            break;
        }
        case State::NotResponding:
            line.caption =
                e_.CtsPresent ? "Not responding" : "Not responding (switched off or cable out)";
            line.back = kStatusBad;
            break;
        case State::Removed:
            line.caption = "Device removed";
            line.back = kStatusBad;
            break;
        case State::NotFound:
            line.caption = "Keldervox not found";
            line.back = kStatusBad;
            break;
        case State::Demo:
            line.caption = "DEMO MODE (offline, nothing is sent)";
            line.back = kStatusDemo;
            break;
    }
}

}  // namespace kv
