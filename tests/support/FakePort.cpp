/*
 * Stands in for a serial port. feed() fills the buffer that input() drains whole, output() logs
 * every write and passes it to the responder, and open() succeeds only on port numbers in
 * `present`.
 */
#include "support/FakePort.h"

namespace kv::test {

void FakePort::feed(std::string_view bytes) {
    for (char c : bytes) {
        // Only in text mode with null discard on are NUL bytes dropped as they arrive.
        if (c == '\0' && mode == InputMode::Text && nullDiscard) continue;
        inbuf.push_back(c);
    }
}

void FakePort::raise(Event event) {
    if (handler_) handler_(event);
}

bool FakePort::open() {
    openAttempts.push_back(port_);
    // A second open of an open port succeeds and leaves the last failure as it was.
    if (open_) return true;
    if (!present.count(port_)) {
        const auto why = failures.find(port_);
        lastFailure_ = why == failures.end() ? OpenFailure::Absent : why->second;
        return false;
    }
    lastFailure_ = OpenFailure::None;
    open_ = true;
    return true;
}

std::string FakePort::deviceName() const {
    if (const auto named = devices.find(port_); named != devices.end()) return named->second;
    if (present.count(port_) || failures.count(port_)) return "/dev/fake" + std::to_string(port_);
    return {};
}

void FakePort::output(std::string_view bytes) {
    written.append(bytes);
    outputs.emplace_back(bytes);
    // The responder runs last, so whatever it feeds is waiting in inbuf for the next input().
    if (responder) responder(bytes);
}

std::string FakePort::input() {
    std::string all;
    all.swap(inbuf);
    return all;
}

void FakePort::clearInput() {
    ++clearInputCount;
    inbuf.clear();
}

}  // namespace kv::test
