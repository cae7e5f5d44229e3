/*
 * Provides the Drive that the CLI session runs on. It drives either a simulated logger with its
 * own port and buttons, or the serial device named in the options, together with a real clock, an
 * engine ticker and a Qt event loop that run() spins until quit(). Elapsed time comes from a
 * QElapsedTimer started at construction. Delayed actions are single-shot timers tied to a private
 * QObject. Interrupt counts and the terminal check are forwarded to the process-wide helpers.
 */
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>

#include "cli/Drive.h"
#include "cli/Session.h"
#include "cli/Terminal.h"
#include "front/EngineTicker.h"
#include "front/Interrupts.h"
#include "front/RealClock.h"
#include "front/SimulatedLogger.h"
#include "qtport/QtSerialPort.h"

namespace kv::cli {

namespace {

// Forwards the loader-button actions to the simulated logger. A serial device gets no buttons, so
// buttons() returns null for it.
class SimulatedButtons : public LoggerButtons {
public:
    explicit SimulatedButtons(SimulatedLogger& logger) : logger_(logger) {}
    void pressLoaderButtons() override { logger_.pressLoaderButtons(); }
    void eraseFirmware() override { logger_.eraseFirmware(); }

private:
    SimulatedLogger& logger_;
};

class RealDrive : public Drive {
public:
    // Exactly one of simulated_ and device_ is created, and port() relies on this to choose. An
    // empty simulateFirmware keeps the config's default firmware.
    explicit RealDrive(const SessionOptions& options) {
        started_.start();
        if (options.simulate) {
            sim::LoggerConfig config;
            if (!options.simulateFirmware.empty()) config.firmware = options.simulateFirmware;
            simulated_ = std::make_unique<SimulatedLogger>(config);
            buttons_ = std::make_unique<SimulatedButtons>(*simulated_);
        } else {
            device_ = std::make_unique<QtSerialPort>(QString::fromStdString(options.device));
        }
    }
    ~RealDrive() override {
        // Timers of later() must not fire into a drive that is gone.
        delete laterOwner_;
    }

    SerialPort& port() override {
        if (simulated_) return simulated_->port();
        return *device_;
    }
    Clock& clock() override { return clock_; }
    LoggerButtons* buttons() override { return buttons_.get(); }

    // emplace replaces any ticker already running; stop() resets the optional, which destroys the
    // ticker.
    void start(Engine& engine, std::function<void()> afterEvent) override {
        ticker_.emplace(engine, std::move(afterEvent));
        ticker_->start();
    }
    void stop() override { ticker_.reset(); }

    // Blocks in a local event loop, calling check every kCheckInterval, until quit(). loop_ lets
    // quit() reach the running loop. Clearing quitAsked_ afterwards means one early quit ends only
    // one run.
    void run(const std::function<void()>& check) override {
        QEventLoop loop;
        loop_ = &loop;
        QTimer checks;
        QObject::connect(&checks, &QTimer::timeout, [&check] { check(); });
        checks.start(static_cast<int>(kCheckInterval.count()));
        if (!quitAsked_) loop.exec();
        quitAsked_ = false;
        loop_ = nullptr;
    }
    void quit() override {
        // Asked before the loop runs (by an event of an earlier wait), the next run returns at
        // once, as QEventLoop::exit() before exec() would not.
        if (loop_ != nullptr) {
            loop_->exit();
        } else {
            quitAsked_ = true;
        }
    }

    std::chrono::milliseconds elapsed() override {
        return std::chrono::milliseconds(started_.elapsed());
    }
    void later(std::chrono::milliseconds delay, std::function<void()> action) override {
        // The delay is narrowed to int milliseconds for Qt. laterOwner_ is the timer's context
        // object.
        QTimer::singleShot(static_cast<int>(delay.count()), laterOwner_, std::move(action));
    }
    int interrupts() override { return InterruptCount(); }
    bool errorIsTerminal() override { return StderrIsTerminal(); }

private:
    QElapsedTimer started_;
    RealClock clock_;
    std::unique_ptr<SimulatedLogger> simulated_;
    std::unique_ptr<SimulatedButtons> buttons_;
    std::unique_ptr<SerialPort> device_;
    std::optional<EngineTicker> ticker_;
    QEventLoop* loop_ = nullptr;
    bool quitAsked_ = false;
    // Owned through a raw pointer with no parent and deleted in the destructor, which takes any
    // pending later() timers with it.
    QObject* laterOwner_ = new QObject;
};

}  // namespace

std::unique_ptr<Drive> MakeRealDrive(const SessionOptions& options) {
    return std::make_unique<RealDrive>(options);
}

}  // namespace kv::cli
