#pragma once

// keldervox-cli in-process on virtual time: a whole command (its arguments, its exit code, what it
// prints) against the virtual logger, with the same ticks, the same bytes on the wire and the same
// time limits as the program, in milliseconds of real time.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/CommandTable.h"
#include "cli/Drive.h"
#include "engine/Engine.h"
#include "front/EngineTicker.h"
#include "sim/SimDefaults.h"
#include "sim/SimSerialPort.h"
#include "sim/VirtualLogger.h"
#include "support/TempFolder.h"
#include "ui/QtApp.h"

namespace kv::test {

// What a command did, as a script sees it.
struct CliResult {
    int exitCode = -1;
    std::string out;
    std::string err;
    int64_t tookMs = 0;  // virtual time
};

// A virtual logger on the desk, kept from one command to the next as a logger on a cable is: its
// memory, records, clock and firmware stay, and time goes on. Every command runs on a port of its
// own to it, as each run of the program opens the device again.
class VirtualCli {
public:
    // `records`: sample records stored, as in a fresh logger of the program's --simulate.
    explicit VirtualCli(sim::LoggerConfig config = {}, int records = sim::kDefaultSampleRecords)
        : logger(std::move(config)) {
        qtApp();  // the history's database driver and the certificate's fonts
        sim::setUpFreshLogger(logger, nowMs, records);
        // Each test keeps its history apart, also from tests running beside it.
        ::setenv("KELDERVOX_DATABASE", folder.name("history.sqlite").c_str(), 1);
    }
    ~VirtualCli() { ::unsetenv("KELDERVOX_DATABASE"); }
    VirtualCli(const VirtualCli&) = delete;
    VirtualCli& operator=(const VirtualCli&) = delete;

    // keldervox-cli with these words (no --port or --simulate needed: the logger is this one).
    CliResult run(const std::vector<std::string>& words) {
        std::ostringstream out;
        errSoFar_.str("");
        signals_ = 0;
        const int64_t start = nowMs;
        CliResult r;
        r.exitCode = cli::RunCli(words, out, errSoFar_, [this](const cli::SessionOptions&) {
            ++portsOpened;
            return std::make_unique<Drive>(*this);
        });
        r.out = out.str();
        r.err = errSoFar_.str();
        r.tookMs = nowMs - start;
        port_ = nullptr;
        return r;
    }

    // What the command has written on standard error so far (for a test waiting on a line).
    std::string errSoFar() const { return errSoFar_.str(); }
    // The adapter of the running command pulled out, and plugged in again.
    void unplug() {
        if (port_ != nullptr) port_->unplug();
    }
    void replug() {
        if (port_ != nullptr) port_->replug();
    }
    // SIGINT or SIGTERM, as the command counts them.
    void raiseSignal() { ++signals_; }

    // Runs after every 10 ms step while a command runs: what the test does meanwhile (pulls the
    // cable, sends a signal once a line has been written, switches the logger off).
    std::function<void(VirtualCli&)> everyStep;
    // Sees every byte on the wire of every command's port.
    sim::SimSerialPort::WireTap wireTap;

    sim::VirtualLogger logger;
    int64_t nowMs = 0;
    // Commands that went as far as opening a port to the logger.
    int portsOpened = 0;
    // The test's own folder; the history of the commands is kept in it.
    TempFolder folder;
    // The computer's clock as the commands read it (PC time, default file names).
    LocalTime computerTime{2024, 2, 3, 9, 5, 7, 34};

    // A command never runs longer than this on virtual time; its own limits end it well before.
    static constexpr int64_t kRunawayMs = 4 * 3600 * 1000;

private:
    class ComputerClock : public kv::Clock {
    public:
        explicit ComputerClock(VirtualCli& cli) : cli_(cli) {}
        LocalTime now() override { return cli_.computerTime; }
        // The thread blocks: time passes for the logger, no event runs.
        void pause(std::chrono::milliseconds d) override { cli_.nowMs += d.count(); }
        std::chrono::milliseconds steady() override {
            return std::chrono::milliseconds(cli_.nowMs);
        }

    private:
        VirtualCli& cli_;
    };

    // The program's clockwork on virtual time, in the order of the tests' virtual-logger rig: each
    // 10 ms step moves the logger's bytes that are due (the port's events), runs Timer2, Timer1
    // at the engine's interval, then whatever the command asked to run later.
    class Drive : public cli::Drive, public cli::LoggerButtons {
    public:
        explicit Drive(VirtualCli& cli)
            : cli_(cli), clock_(cli), port_(cli.logger, [&cli] { return cli.nowMs; }) {
            cli_.port_ = &port_;
            port_.setWireTap(cli.wireTap);
        }
        ~Drive() override {
            if (cli_.port_ == &port_) cli_.port_ = nullptr;
        }

        SerialPort& port() override { return port_; }
        kv::Clock& clock() override { return clock_; }
        cli::LoggerButtons* buttons() override { return this; }
        void pressLoaderButtons() override { cli_.logger.enterLoader(cli_.nowMs); }
        void eraseFirmware() override { cli_.logger.eraseFirmware(cli_.nowMs); }

        void start(Engine& engine, std::function<void()> afterEvent) override {
            engine_ = &engine;
            ticker_.emplace(engine, std::move(afterEvent));
            nextTimer1Ms_ = cli_.nowMs + engine.timer1IntervalMs;
        }
        void stop() override { ticker_.reset(); }

        void run(const std::function<void()>& check) override {
            const int64_t until = cli_.nowMs + kRunawayMs;
            int64_t nextCheck = cli_.nowMs + kCheckInterval.count();
            quit_ = false;
            while (!quit_) {
                if (cli_.nowMs > until) {
                    ADD_FAILURE() << "the command ran past its own time limits";
                    return;
                }
                step();
                if (!quit_ && cli_.nowMs >= nextCheck) {
                    nextCheck += kCheckInterval.count();
                    check();
                }
            }
        }
        void quit() override { quit_ = true; }

        std::chrono::milliseconds elapsed() override {
            return std::chrono::milliseconds(cli_.nowMs);
        }
        void later(std::chrono::milliseconds delay, std::function<void()> action) override {
            laters_.emplace_back(cli_.nowMs + delay.count(), std::move(action));
        }
        int interrupts() override { return cli_.signals_; }
        bool errorIsTerminal() override { return false; }

    private:
        void step() {
            cli_.nowMs += kStepMs;
            port_.pump();
            if (ticker_) {
                ticker_->tick2();
                if (cli_.nowMs >= nextTimer1Ms_) {
                    nextTimer1Ms_ = cli_.nowMs + std::max(engine_->timer1IntervalMs, 1);
                    ticker_->tick1();
                }
            }
            std::vector<std::function<void()>> due;
            std::erase_if(laters_, [&](auto& later) {
                if (later.first > cli_.nowMs) return false;
                due.push_back(std::move(later.second));
                return true;
            });
            for (auto& action : due) action();
            if (cli_.everyStep) cli_.everyStep(cli_);
        }

        static constexpr int64_t kStepMs = 10;
        VirtualCli& cli_;
        ComputerClock clock_;
        sim::SimSerialPort port_;
        Engine* engine_ = nullptr;
        std::optional<EngineTicker> ticker_;
        int64_t nextTimer1Ms_ = 0;
        bool quit_ = false;
        std::vector<std::pair<int64_t, std::function<void()>>> laters_;
    };

    std::ostringstream errSoFar_;
    sim::SimSerialPort* port_ = nullptr;
    int signals_ = 0;
};

}  // namespace kv::test
