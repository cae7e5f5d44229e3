// Record download and deletion through the window, the real serial adapter and the real timers
// against keldervox-sim on a pseudo-terminal, at the logger's own pace.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "../ui/QtApp.h"
#include "SimulatorProcess.h"
#include "engine/Engine.h"
#include "front/RealClock.h"
#include "qtport/QtSerialPort.h"
#include "sim/RecordLines.h"
#include "support/FakeDialogs.h"
#include "support/TempFolder.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

constexpr int kRecords = 12;

std::string fileOf(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

class RecordsOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
        qtApp();
        simulator.emplace(std::vector<std::string>{"--records", std::to_string(kRecords)});
        device = simulator->device;
        ASSERT_TRUE(device.starts_with("/dev/")) << "device line: " << device;
    }

    std::optional<SimulatorProcess> simulator;
    std::string device;
    TempFolder tmp;
};

TEST_F(RecordsOverPty, DownloadsInEachModeThenDeletes) {
    QtSerialPort port(QString::fromStdString(device));
    FakeDialogs dialogs;
    RealClock clock;
    Engine engine(port, dialogs, clock);
    engine.Form_Initialize();
    MainWindow window(engine);
    window.show();
    window.start();
    ASSERT_TRUE(processUntil([&] { return engine.SetupLoaded && !engine.FlagLoad; }, 8000ms));

    const auto stored = sim::makeSampleRecordLines(kRecords, 1);
    auto sorted = stored;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return sim::recordLineGroup(a) < sim::recordLineGroup(b);
    });
    std::vector<std::string> group2;
    std::copy_if(stored.begin(), stored.end(), std::back_inserter(group2),
                 [](const auto& l) { return sim::recordLineGroup(l) == 2; });

    RecordDownload& download = engine.records.download;
    const auto downloadInto = [&](const char* mode, const std::string& name) {
        engine.form.txtfilename.text = tmp.name(name);
        window.findChild<QRadioButton*>(QString::fromLatin1(mode))->click();
        // The group mode first reads the group's title.
        if (!processUntil([&] { return !engine.xmt.busy(); }, 10000ms)) return false;
        window.findChild<QPushButton*>(QStringLiteral("DOWNLOAD"))->click();
        // An empty logger may end its download before a poll sees it collecting.
        using State = RecordDownload::State;
        const auto started = [&] {
            const State s = download.state();
            return s == State::Collecting || s == State::Saved;
        };
        return processUntil(started, 10000ms) &&
               processUntil([&] { return download.state() == State::Saved; }, 15000ms);
    };
    engine.form.cmbCURVE.listIndex = 1;
    ASSERT_TRUE(downloadInto("ALLRECORDS", "all.txt"));
    EXPECT_EQ(tmp.read("all.txt"), fileOf(stored));
    ASSERT_TRUE(downloadInto("SEQUENTIALLY", "sorted.txt"));
    EXPECT_EQ(tmp.read("sorted.txt"), fileOf(sorted));
    ASSERT_TRUE(downloadInto("SELECTEDCURVE", "group2.txt"));
    EXPECT_EQ(tmp.read("group2.txt"), fileOf(group2));

    window.findChild<QPushButton*>(QStringLiteral("CLEAR"))->click();
    window.findChild<QPushButton*>(QStringLiteral("butDoClrRec"))->click();
    ASSERT_TRUE(processUntil([&] { return !engine.xmt.busy(); }, 10000ms));
    ASSERT_TRUE(downloadInto("ALLRECORDS", "none.txt"));
    EXPECT_EQ(tmp.read("none.txt"), "");
    window.close();
}

}  // namespace
}  // namespace kv::test
