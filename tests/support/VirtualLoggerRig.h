#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>

#include "engine/Engine.h"
#include "sim/SimSerialPort.h"
#include "sim/VirtualLogger.h"
#include "support/FakeDialogs.h"
#include "support/VirtualClock.h"

namespace kv::test {

// An engine on the in-process virtual logger, on virtual time, run as the window runs it. The
// arranging steps below do what the user does; the logger's own faults (silence, CTS drops,
// line faults, power, the loader) are on `logger` and `port`.
class VirtualLoggerRig {
public:
    // A sensor of 40 mV plus 3.5 mV per unit of the solution, read five times a second: what
    // an assisted calibration fits.
    static sim::LoggerConfig LinearSensor() {
        sim::LoggerConfig c;
        c.readingPeriodMs = 200;
        c.offsetMv = 40;
        c.mvPerUnit = 3.5;
        return c;
    }

    explicit VirtualLoggerRig(sim::LoggerConfig config = {}) : logger(std::move(config)) {}

    // 10 ms steps: the port's arrivals, Timer2 every step, Timer1 every tenth.
    void run(int64_t ms) {
        for (int64_t t = 0; t < ms; t += 10) {
            nowMs += 10;
            clock.steadyNow = std::chrono::milliseconds(nowMs);
            port.pump();
            engine.Timer2_Timer();
            if (nowMs % 100 == 0) engine.Timer1_Timer();
        }
    }
    // Until the transmitter has been free for half a second (chains included); false when it
    // never was within 30 s.
    bool settle() {
        int idleMs = 0;
        for (int guard = 0; guard < 3000 && idleMs < 500; ++guard) {
            run(10);
            idleMs = engine.xmt.busy() ? 0 : idleMs + 10;
        }
        return !engine.xmt.busy();
    }

    // Window initialisation and load, as the window runs them: the search starts.
    void startUp() {
        engine.Form_Initialize();
        engine.Form_Load();
    }
    // The window started with `--demo`: offline, nothing is ever sent.
    void startUpInDemoMode() {
        engine.startInDemoMode = true;
        startUp();
    }
    // The window starts and finds the logger: true once it has identified itself and, from
    // firmware 1.08 on, its setup block is in.
    bool connect() {
        startUp();
        return settle() && !engine.form.lblKeldervox.caption.empty() && !engine.FlagLoad;
    }
    // The user chooses group n (1 to 16) in the group list; true once it has been read.
    bool selectGroup(int n) {
        engine.form.cmbCurveNum.listIndex = n - 1;
        engine.groups.cmbCurveNum_Click();
        return settle() && !engine.CurveLoad && engine.FetchNum == 0;
    }
    // The logger's first record, one of data, and the end record: the smallest image the loader
    // takes.
    static constexpr const char* kTinyImage =
        ":040000000200363292\r\n"
        ":10001000120024B280B290B2A0B2B012003001102F\r\n"
        ":00000001FF\r\n";
    // The user chooses the image `file` (written with `image` first) on the upgrade panel without
    // a backup and confirms; half a second later the instructions are up and the logger's
    // buttons may be pressed (logger.enterLoader). False when the image was refused.
    bool chooseImage(const std::string& file, const std::string& image = kTinyImage) {
        std::ofstream(file, std::ios::binary) << image;
        engine.firmware.backupFirst = false;
        if (!engine.firmware.FlashImage(file)) return false;
        run(500);
        return true;
    }
    // "Keldervox Sensor" chosen on the calibration tab: the readings stream starts.
    bool startReadings() {
        engine.sensor.OptAutoGather_Click();
        return settle();
    }

    // Runs until the program has read the logger's acceptance of `count` more coefficient lines
    // (as its communication log shows them); false when it did not within 30 s.
    bool runUntilCoefficientsAccepted(int count) {
        const size_t wanted = acceptedScv() + static_cast<size_t>(count);
        for (int guard = 0; guard < 3000 && acceptedScv() < wanted; ++guard) run(10);
        return acceptedScv() >= wanted;
    }

    int64_t nowMs = 0;
    sim::VirtualLogger logger;
    sim::SimSerialPort port{logger, [this] { return nowMs; }};
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};

private:
    // Replies the program read to coefficient lines with the acceptance mark after their echo.
    size_t acceptedScv() const {
        size_t n = 0;
        for (const auto& entry : engine.commLog.entries()) {
            if (entry.kind != CommLog::Kind::Reply || !entry.bytes.starts_with("SCV ")) continue;
            const size_t cr = entry.bytes.find('\r');
            n += cr != std::string::npos && entry.bytes.find('*', cr) == cr + 1 ? 1 : 0;
        }
        return n;
    }
};

}  // namespace kv::test
