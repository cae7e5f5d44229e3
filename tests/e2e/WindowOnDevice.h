#pragma once

#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <chrono>
#include <string>

#include "../ui/QtApp.h"
#include "engine/Engine.h"
#include "front/RealClock.h"
#include "qtport/QtSerialPort.h"
#include "support/FakeDialogs.h"
#include "ui/MainWindow.h"

namespace kv::test {

// The whole window on the real serial adapter, talking to one device (keldervox-sim's
// pseudo-terminal), started as the program starts it. Needs the test's QApplication.
struct WindowOnDevice {
    explicit WindowOnDevice(const std::string& device)
        : port(QString::fromStdString(device)),
          engine(port, dialogs, clock),
          window(initialised()) {
        window.show();
        window.start();
    }

    // Identified and its setup block read, as a user waits before the first click.
    bool waitUntilSettled(std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
        return processUntil([this] { return engine.SetupLoaded && !engine.FlagLoad; }, timeout);
    }

    // A download as the user makes it on the records tab: the file name typed, the mode's
    // option clicked (the group mode reads the group's title first), "DOWNLOAD" clicked; true
    // once the file is written.
    bool download(const char* modeOption, const std::string& fileName) {
        using namespace std::chrono_literals;
        using State = RecordDownload::State;
        RecordDownload& d = engine.records.download;
        engine.form.txtfilename.text = fileName;
        window.findChild<QRadioButton*>(QString::fromLatin1(modeOption))->click();
        if (!processUntil([this] { return !engine.xmt.busy(); }, 10000ms)) return false;
        window.findChild<QPushButton*>(QStringLiteral("DOWNLOAD"))->click();
        // An empty logger may end its download before a poll sees it collecting.
        const auto started = [&d] {
            const State s = d.state();
            return s == State::Collecting || s == State::Saved;
        };
        return processUntil(started, 10000ms) &&
               processUntil([&d] { return d.state() == State::Saved; }, 20000ms);
    }

    QtSerialPort port;
    FakeDialogs dialogs;
    RealClock clock;
    Engine engine;
    MainWindow window;

private:
    Engine& initialised() {
        engine.Form_Initialize();
        return engine;
    }
};

}  // namespace kv::test
