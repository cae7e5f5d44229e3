#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ports/SerialPort.h"
#include "sim/VirtualLogger.h"

namespace kv::sim {

// The serial port with a virtual logger on the far end, in-process (tests, --simulate).
//
//   VirtualLogger logger;
//   SimSerialPort port(logger, [] { return msSinceStart(); });
//   ... and call port.pump() every few milliseconds (the GUI: every 10 ms).
//
// The logger must outlive the port. Only port number 1 exists; the logger hangs on it.
// Bytes written reach the logger at once; what the logger sends becomes readable when
// its time has come and pump() (or input()) has moved it into the input buffer. Events
// are raised only from pump(), never from inside output() or input(), so a handler may
// write and read freely.
class SimSerialPort : public kv::SerialPort {
public:
    static constexpr int kLoggerPort = 1;
    static constexpr std::size_t kInputBufferSize = 1024;  // further bytes are lost (overrun)

    SimSerialPort(VirtualLogger& logger, std::function<int64_t()> nowMs);

    void setCommPort(int number) override { port_ = number; }
    int commPort() const override { return port_; }
    bool open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    void output(std::string_view bytes) override;
    std::string input() override;
    void clearInput() override;     // also what has arrived but was not pumped yet
    void clearOutput() override {}  // output leaves at once; nothing is ever pending
    void setInputMode(InputMode mode) override { mode_ = mode; }
    void setNullDiscard(bool discard) override { nullDiscard_ = discard; }
    void setRThreshold(int threshold) override { rThreshold_ = threshold; }
    void setSThreshold(int threshold) override { sThreshold_ = threshold; }
    void setHandshakingNone() override {}
    void setRTS(bool on) override { rts_ = on; }
    // Like the real adapter: while the unplugged port is plugged in again, the next CTS query
    // takes it up again.
    bool cts() const override;
    void setEventHandler(EventHandler handler) override { handler_ = std::move(handler); }
    OpenFailure openFailure() const override { return openFailure_; }
    std::string deviceName() const override;
    bool deviceLost() const override { return lost_; }

    // Every byte on the wire as it passes, with the time: what the program sends when it sends
    // it, what the logger sends when it reaches the port. For tests that keep a record of the
    // whole exchange.
    enum class Direction { ToLogger, FromLogger };
    using WireTap = std::function<void(int64_t ms, Direction, std::string_view bytes)>;
    void setWireTap(WireTap tap) { tap_ = std::move(tap); }

    // The adapter pulled out (the port closes under the program) and plugged in again.
    void unplug();
    void replug() { plugged_ = true; }

    // Moves the bytes that are due into the input buffer and raises the events that are due.
    void pump();

    bool rts() const { return rts_; }
    InputMode inputMode() const { return mode_; }
    int64_t now() const { return nowMs_(); }
    VirtualLogger& logger() { return logger_; }
    std::size_t overrunBytes() const { return overrun_; }

private:
    void moveDueBytes();

    VirtualLogger& logger_;
    std::function<int64_t()> nowMs_;
    EventHandler handler_;
    WireTap tap_;
    std::string inbuf_;
    int port_ = 1;
    bool open_ = false;
    InputMode mode_ = InputMode::Text;
    bool nullDiscard_ = false;
    int rThreshold_ = 0;
    int sThreshold_ = 0;
    bool rts_ = false;
    bool receivePending_ = false;
    bool sendPending_ = false;
    bool pumping_ = false;
    std::size_t overrun_ = 0;
    OpenFailure openFailure_ = OpenFailure::None;
    mutable bool lost_ = false;
    bool plugged_ = true;
};

}  // namespace kv::sim
