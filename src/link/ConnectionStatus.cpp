#include "link/ConnectionStatus.h"

#include "engine/Engine.h"
#include "link/FirmwareVersion.h"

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
    // From the image page on, the logger is switched into its loader, which never identifies
    // itself and may drop CTS: that is the upgrade at work, not a lost logger.
    if (e_.Upgrade != 0) return State::Upgrading;
    if (!e_.PortFound) {
        if (notFound_) return State::NotFound;
        return e_.iCurrentPort > 0 ? State::Searching : State::Idle;
    }
    if (!e_.CtsPresent || notResponding_) return State::NotResponding;
    if (e_.SNstring.empty() || e_.FirmwareVersion <= 0) return State::Identifying;
    // Green only when the window shows what the logger holds: a setup block still to come (or
    // one that keeps failing on a bad line) is not a working connection.
    if (HasSetupBlock(e_.FirmwareVersion) && (!e_.SetupLoaded || e_.FlagLoad)) {
        return State::LoadingSetup;
    }
    return State::Connected;
}

std::string ConnectionStatus::Device() const {
    if (e_.DemoMode) return "No port";
    // The device the user chose, also after the search has moved on past its number.
    if (!chosenDevice.empty()) return chosenDevice;
    const std::string device = e_.port.deviceName();
    if (!device.empty()) return device;
    if (e_.iCurrentPort <= 0) return "No port";
    return "Port " + std::to_string(e_.iCurrentPort);
}

std::string ConnectionStatus::Activity() const {
    // During a transfer the logger is not identified (its firmware is being replaced): what
    // the status line can tell is how far the transfer has come.
    if (e_.Upgrade > 1) {
        return "Upgrading firmware: record " + std::to_string(e_.loader.recordsSent()) + " of " +
               std::to_string(e_.loader.recordsTotal());
    }
    if (e_.Upgrade != 0) return "Upgrading firmware";
    if (e_.DownloadActive) {
        const size_t n = e_.records.download.DownloadCount;
        return "Downloading records: " + std::to_string(n) + (n == 1 ? " record" : " records");
    }
    if (e_.settingsSave.running()) {
        return "Saving settings: group " + std::to_string(e_.SaveGroup) + " of " +
               std::to_string(kGroupCount);
    }
    if (e_.LoadingFile) {
        return "Loading settings: line " + std::to_string(e_.settingsLoad.linesSent()) + " of " +
               std::to_string(e_.settingsLoad.linesTotal());
    }
    if (e_.survey.Running()) {
        return "Reading group " + std::to_string(e_.survey.Group() + 1) +
               " for the calibration history: " + std::to_string(e_.survey.readsDone() + 1) +
               " of " + std::to_string(e_.survey.readsTotal());
    }
    if (e_.QCstepNum > 0)
        return "Calibrating (quick calibration, step " + std::to_string(e_.quickCal.ShownStep()) +
               " of 4)";
    if (e_.ReadingsOn) return "Calibrating (sensor readings on)";
    return {};
}

void ConnectionStatus::Update() {
    state_ = Decide();
    Label& port = e_.form.lblPort;
    Label& line = e_.form.lblConnection;
    port.caption = Device();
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
        case State::LoadingSetup:
            line.caption = "Reading the logger's settings";
            line.back = kStatusBusy;
            break;
        case State::Upgrading:
            line.caption = Activity();
            line.back = kStatusBusy;
            break;
        case State::Connected: {
            const std::string activity = Activity();
            if (!activity.empty()) {
                line.caption = activity;
            } else {
                // The serial label and the version as the identification gave them.
                std::string who = e_.form.lblKeldervox.caption;
                if (who.empty()) who = "Keldervox";
                line.caption = "Connected: " + who;
            }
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
