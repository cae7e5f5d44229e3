#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ports/SerialPort.h"

namespace kv::test {

// A scripted serial port. Tests feed the bytes the logger would send (at once, or from a
// responder that sees every output) and read back everything the program wrote.
class FakePort : public SerialPort {
public:
    // Port numbers that open; by default only port 1.
    std::set<int> present{1};
    std::vector<int> openAttempts;  // every port number open() was tried on
    // Why a port that is not present fails to open (absent unless named here), and the device
    // names of the ports ("/dev/fakeN" for present ones unless named here).
    std::map<int, OpenFailure> failures;
    std::map<int, std::string> devices;
    bool lost = false;

    std::string written;               // all output, in order
    std::vector<std::string> outputs;  // one entry per output() call
    std::string inbuf;
    bool ctsLine = true;
    bool rts = false;
    bool handshakingNone = false;
    int rThreshold = 0;
    int sThreshold = 0;
    InputMode mode = InputMode::Text;
    bool nullDiscard = true;
    int clearInputCount = 0;
    int clearOutputCount = 0;

    // Called after every output() with the bytes written; may call feed().
    std::function<void(std::string_view)> responder;

    void feed(std::string_view bytes);
    // Raises an event as the port would, if a handler is set.
    void raise(Event event);

    void setCommPort(int number) override { port_ = number; }
    int commPort() const override { return port_; }
    bool open() override;
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    void output(std::string_view bytes) override;
    std::string input() override;
    void clearInput() override;
    void clearOutput() override { ++clearOutputCount; }
    void setInputMode(InputMode m) override { mode = m; }
    void setNullDiscard(bool discard) override { nullDiscard = discard; }
    void setRThreshold(int t) override { rThreshold = t; }
    void setSThreshold(int t) override { sThreshold = t; }
    void setHandshakingNone() override { handshakingNone = true; }
    void setRTS(bool on) override { rts = on; }
    bool cts() const override { return open_ && ctsLine; }
    void setEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
    OpenFailure openFailure() const override { return lastFailure_; }
    std::string deviceName() const override;
    bool deviceLost() const override { return lost; }

private:
    int port_ = 1;
    bool open_ = false;
    OpenFailure lastFailure_ = OpenFailure::None;
    EventHandler handler_;
};

}  // namespace kv::test
