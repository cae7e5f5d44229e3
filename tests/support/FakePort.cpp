#include "support/FakePort.h"

namespace kv::test {

void FakePort::feed(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\0' && mode == InputMode::Text && nullDiscard) continue;
        inbuf.push_back(c);
    }
}

void FakePort::raise(Event event) {
    if (handler_) handler_(event);
}

bool FakePort::open() {
    openAttempts.push_back(port_);
    if (open_) return true;
    if (!present.count(port_)) return false;
    open_ = true;
    return true;
}

void FakePort::output(std::string_view bytes) {
    written.append(bytes);
    outputs.emplace_back(bytes);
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
