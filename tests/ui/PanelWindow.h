#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "QtApp.h"
#include "engine/Engine.h"
#include "support/FakeDialogs.h"
#include "support/FakePort.h"
#include "support/TempFolder.h"
#include "support/VirtualClock.h"
#include "ui/MainWindow.h"

namespace kv::test {

// The real window on a fake port, in a program folder of its own (ctest runs a fixture's tests
// side by side), for tests that open a panel with its buttons. `connectLogger()` brings the logger
// the test needs. With KV_SCREENSHOT_DIR set, `snapshot` saves a picture of the window there.
class PanelWindowTest : public ::testing::Test {
protected:
    explicit PanelWindowTest(std::string picturePrefix)
        : picturePrefix_(std::move(picturePrefix)) {}

    void SetUp() override {
        qtApp();
        std::filesystem::create_directories(folder);
        engine.AppFolder = folder.string();
        engine.Form_Initialize();
        window = std::make_unique<MainWindow>(engine);
        window->show();
        port.setCommPort(1);
        port.open();
        engine.PortFound = true;
        connectLogger();
        window->render();
    }
    void TearDown() override { window.reset(); }

    virtual void connectLogger() = 0;

    template <typename W = QWidget>
    W* find(const char* name) {
        return window->findChild<W*>(QString::fromLatin1(name));
    }
    void snapshot(const char* page) {
        window->render();
        const QByteArray dir = qgetenv("KV_SCREENSHOT_DIR");
        if (dir.isEmpty()) return;
        window->grab().save(QString::fromUtf8(dir) + "/" + QString::fromStdString(picturePrefix_) +
                            "-" + page + ".png");
    }

    TempFolder tmp;
    std::filesystem::path folder = tmp.path("app");
    FakePort port;
    FakeDialogs dialogs;
    VirtualClock clock;
    Engine engine{port, dialogs, clock};
    std::unique_ptr<MainWindow> window;

private:
    std::string picturePrefix_;
};

}  // namespace kv::test
