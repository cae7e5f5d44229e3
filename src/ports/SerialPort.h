#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kv {

// The serial port as the engine drives it: one port open at a time, 9600 8N1 fixed.
// Every operation here is one the program really relies on; nothing more, so that the
// fake port of the tests, the in-process virtual logger and the Qt adapter stay small.
class SerialPort {
public:
    enum class Event { Send = 1, Receive = 2 };
    enum class InputMode { Text = 0, Binary = 1 };
    // Why the last open() failed, for the user who has to fix it (the search itself only needs
    // to know that it failed).
    enum class OpenFailure { None, Absent, Busy, PermissionDenied, Other };
    using EventHandler = std::function<void(Event)>;

    virtual ~SerialPort() = default;

    // CommPort: numbers 1, 2, 3 ... select the port before opening.
    virtual void setCommPort(int number) = 0;
    virtual int commPort() const = 0;

    // PortOpen = true. False when the port is absent or busy (the search skips it).
    // An already open port counts as success.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Output: characters (or raw bytes in binary mode) leave in order, without delay.
    virtual void output(std::string_view bytes) = 0;

    // Input: all that was received since the last read; empties the input buffer.
    // In text mode with NullDiscard on, NUL bytes never reach the buffer.
    virtual std::string input() = 0;

    virtual void clearInput() = 0;   // InBufferCount = 0
    virtual void clearOutput() = 0;  // OutBufferCount = 0

    virtual void setInputMode(InputMode mode) = 0;
    virtual void setNullDiscard(bool discard) = 0;

    // RThreshold: 1 raises a Receive event after each arrival of data; 0 raises none.
    virtual void setRThreshold(int threshold) = 0;
    // SThreshold: 1 raises a Send event when the output buffer has drained; 0 none.
    virtual void setSThreshold(int threshold) = 0;

    virtual void setHandshakingNone() = 0;
    virtual void setRTS(bool on) = 0;

    // CTSHolding. Must never fail: false while no port is open.
    virtual bool cts() const = 0;

    // Why the last open() failed; None after one that succeeded.
    virtual OpenFailure openFailure() const { return OpenFailure::None; }
    // The device behind the selected port number as the user knows it ("/dev/ttyUSB0", "COM3");
    // empty when that number has no device.
    virtual std::string deviceName() const { return {}; }
    // The open device went away (an adapter pulled out); the program did not close it.
    virtual bool deviceLost() const { return false; }

    // OnComm: called on the ui thread, between ticks, never while the engine runs.
    virtual void setEventHandler(EventHandler handler) = 0;
};

}  // namespace kv
