#include "sim/SimSerialPort.h"

namespace kv::sim {

SimSerialPort::SimSerialPort(VirtualLogger& logger, std::function<int64_t()> nowMs)
    : logger_(logger), nowMs_(std::move(nowMs)) {}

bool SimSerialPort::open() {
    if (open_) return true;
    lost_ = false;
    if (port_ != kLoggerPort || !plugged_) {
        openFailure_ = OpenFailure::Absent;
        return false;
    }
    openFailure_ = OpenFailure::None;
    open_ = true;
    inbuf_.clear();
    logger_.takeOutput(nowMs_());  // what was sent while nobody listened is gone
    return true;
}

void SimSerialPort::close() {
    open_ = false;
    inbuf_.clear();
    receivePending_ = false;
    sendPending_ = false;
}

void SimSerialPort::output(std::string_view bytes) {
    if (!open_) return;
    if (tap_) tap_(nowMs_(), Direction::ToLogger, bytes);
    logger_.receive(bytes, nowMs_());
    if (mode_ == InputMode::Binary && sThreshold_ >= 1) sendPending_ = true;
}

void SimSerialPort::moveDueBytes() {
    if (!open_) return;
    const std::string bytes = logger_.takeOutput(nowMs_());
    if (tap_ && !bytes.empty()) tap_(nowMs_(), Direction::FromLogger, bytes);
    for (char c : bytes) {
        if (c == '\0' && mode_ == InputMode::Text && nullDiscard_) continue;
        if (inbuf_.size() >= kInputBufferSize) {
            ++overrun_;
            continue;
        }
        inbuf_ += c;
        // As with a real port, data that arrived while the threshold was 0 raises no
        // event later when the threshold goes up.
        if (rThreshold_ >= 1) receivePending_ = true;
    }
}

void SimSerialPort::clearInput() {
    moveDueBytes();
    inbuf_.clear();
    receivePending_ = false;
}

std::string SimSerialPort::input() {
    moveDueBytes();
    std::string bytes;
    bytes.swap(inbuf_);
    receivePending_ = false;  // read already: an event now would find nothing
    return bytes;
}

void SimSerialPort::pump() {
    if (!open_) {
        logger_.takeOutput(nowMs_());  // nobody listens: the bytes fall on the floor
        return;
    }
    moveDueBytes();
    if (pumping_) return;  // a handler that pumps gets the bytes, not nested events
    pumping_ = true;
    if (sendPending_) {
        sendPending_ = false;
        if (handler_ && sThreshold_ >= 1) handler_(Event::Send);
    }
    if (receivePending_ && !inbuf_.empty() && rThreshold_ >= 1) {
        receivePending_ = false;
        if (handler_) handler_(Event::Receive);
    }
    pumping_ = false;
}

std::string SimSerialPort::deviceName() const {
    return port_ == kLoggerPort ? "virtual logger" : std::string();
}

bool SimSerialPort::cts() const {
    if (!open_ && lost_ && plugged_) {
        // const only to the caller: the real adapter reopens a replugged device here too.
        auto& self = const_cast<SimSerialPort&>(*this);
        self.open_ = true;
        self.inbuf_.clear();
        lost_ = false;
    }
    return open_ && logger_.cts();
}

void SimSerialPort::unplug() {
    close();
    plugged_ = false;
    lost_ = true;
}

}  // namespace kv::sim
