#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include "sim/SimSerialPort.h"
#include "sim/VirtualLogger.h"

namespace kv {

// The virtual logger inside the program (`--simulate` of both front ends): factory settings,
// sample records and the computer's time, behind an in-process serial port that the event loop
// pumps every 10 ms.
class SimulatedLogger {
public:
    static constexpr int kPumpMs = 10;

    explicit SimulatedLogger(const sim::LoggerConfig& config = {});
    SimulatedLogger(const SimulatedLogger&) = delete;
    SimulatedLogger& operator=(const SimulatedLogger&) = delete;

    SerialPort& port() { return port_; }
    sim::VirtualLogger& logger() { return logger_; }
    // The technician's button sequence that starts the logger's download loader.
    void pressLoaderButtons() { logger_.enterLoader(sinceStart_.elapsed()); }
    // A logger whose firmware upgrade was cut short: only its loader speaks.
    void eraseFirmware() { logger_.eraseFirmware(sinceStart_.elapsed()); }

private:
    QElapsedTimer sinceStart_;
    sim::VirtualLogger logger_;
    sim::SimSerialPort port_;
    QTimer pump_;
};

}  // namespace kv
