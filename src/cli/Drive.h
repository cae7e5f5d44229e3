#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "ports/Clock.h"
#include "ports/SerialPort.h"

namespace kv {
class Engine;
}

namespace kv::cli {

struct SessionOptions;

// What a technician does with the buttons of a virtual logger (--simulate, and the tests'
// logger); a real logger has no such calls.
class LoggerButtons {
public:
    virtual ~LoggerButtons() = default;
    // The button sequence that starts the logger's serial download loader.
    virtual void pressLoaderButtons() = 0;
    // Makes the logger one whose upgrade was cut short after the erase: only its loader speaks.
    virtual void eraseFirmware() = 0;
};

// What a session runs on: the port to the logger, the clock, and the clockwork that drives the
// engine (Timer2 every 10 ms, Timer1 at the engine's interval, the port's events). The program
// runs Qt's event loop in real time; a test runs the same ticks in the same order on virtual
// time, so a whole command takes milliseconds with the same bytes on the wire.
class Drive {
public:
    virtual ~Drive() = default;

    virtual SerialPort& port() = 0;
    virtual Clock& clock() = 0;
    // The virtual logger's buttons where the logger is a virtual one; null on a real port.
    virtual LoggerButtons* buttons() { return nullptr; }

    // Starts the timers and forwards the port's events to the engine; `afterEvent` runs after
    // every event that can have changed the engine (the window renders there, the command line
    // looks at the state).
    virtual void start(Engine& engine, std::function<void()> afterEvent) = 0;
    // Stops the timers; the port's events then reach the engine without `afterEvent`.
    virtual void stop() = 0;

    // Runs events until quit() is called (from `afterEvent`, from `check`, or from an action of
    // later()). `check` runs every kCheckInterval of the drive's time.
    virtual void run(const std::function<void()>& check) = 0;
    virtual void quit() = 0;
    static constexpr std::chrono::milliseconds kCheckInterval{100};

    // Monotonic time on the drive's own clock, for the command's time limit.
    virtual std::chrono::milliseconds elapsed() = 0;
    // Runs `action` once, `delay` from now, while run() runs; dropped with the drive.
    virtual void later(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    // SIGINT and SIGTERM received so far.
    virtual int interrupts() = 0;
    // Whether the messages go to a person watching a terminal (progress bars drawn in place) or to
    // a pipe or a log (a line every ten percent).
    virtual bool errorIsTerminal() = 0;
};

// The drive of the program itself: Qt's event loop, the machine's clock, and the serial device of
// --port (the machine's ports without it) or the built-in virtual logger of --simulate. Needs a
// QCoreApplication.
std::unique_ptr<Drive> MakeRealDrive(const SessionOptions& options);

// How RunCli gets the drive of a command that needs a logger.
using DriveFactory = std::function<std::unique_ptr<Drive>(const SessionOptions&)>;

}  // namespace kv::cli
