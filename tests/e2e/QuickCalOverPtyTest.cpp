// A whole quick calibration as a technician does it, in the window with the real serial adapter
// and timers, against keldervox-sim on a pseudo-terminal: the group and the gains, the blank on
// every range, the standard's value and unit, the standard (the simulator's sensor moved into
// it through its console), "FINALIZE CALCULATIONS", and the group read back.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <chrono>
#include <optional>
#include <string>

#include "../ui/QtApp.h"
#include "SimulatorProcess.h"
#include "engine/Engine.h"
#include "front/RealClock.h"
#include "qtport/QtSerialPort.h"
#include "support/FakeDialogs.h"
#include "ui/MainWindow.h"

namespace kv::test {
namespace {

using namespace std::chrono_literals;

class QuickCalOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        if (!simulatorBuilt()) GTEST_SKIP() << "keldervox-sim not built";
        qtApp();
        simulator.emplace(std::vector<std::string>{}, true);
        ASSERT_TRUE(simulator->device.starts_with("/dev/")) << simulator->device;
    }

    template <typename W = QWidget>
    W* find(MainWindow& window, const char* name) {
        W* w = window.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    std::optional<SimulatorProcess> simulator;
};

TEST_F(QuickCalOverPty, BlankStandardAndTheEquationReadBack) {
    QtSerialPort port(QString::fromStdString(simulator->device));
    FakeDialogs dialogs;
    RealClock clock;
    Engine engine(port, dialogs, clock);
    Form& f = engine.form;
    engine.Form_Initialize();
    MainWindow window(engine);
    window.show();
    window.start();
    auto idle = [&] { return !engine.xmt.busy() && !engine.CurveLoad; };
    ASSERT_TRUE(processUntil([&] { return engine.SetupLoaded && idle(); }, 8000ms));

    // The CALIBRATION tab, group 3, the gains 1, 10, 100 from the AUTO-GAIN tab, and the
    // shortest warm-up on the SETUP tab.
    auto* warmUp = find<QComboBox>(window, "cmbWarmUp");
    warmUp->setCurrentIndex(0);
    warmUp->activated(0);
    ASSERT_TRUE(processUntil(idle, 3000ms));
    auto* tabs = find<QTabWidget>(window, "tabControl");
    tabs->setCurrentIndex(2);
    ASSERT_TRUE(processUntil([&] { return engine.PreviousTab == 2; }, 2000ms));
    auto* group = find<QComboBox>(window, "cmbQCch");
    group->setCurrentIndex(2);
    group->activated(2);
    ASSERT_TRUE(processUntil([&] { return idle() && engine.groups.GroupSelected(); }, 8000ms));
    tabs->setCurrentIndex(3);
    ASSERT_TRUE(processUntil([&] { return engine.PreviousTab == 3; }, 2000ms));
    find<QPushButton>(window, "btnOrbelinDefault")->click();
    tabs->setCurrentIndex(2);
    ASSERT_TRUE(processUntil([&] { return engine.PreviousTab == 2 && idle(); }, 8000ms));
    ASSERT_EQ(f.TextQC1.text, "x1, x10, x100");
    ASSERT_TRUE(dialogs.shown.empty()) << dialogs.last().text;

    // Step 2: the sensor in the blank (the simulator's sensor reads 2 mV per gain there).
    auto* main = find<QPushButton>(window, "CommandQC1");
    main->click();
    ASSERT_EQ(engine.QCstepNum, 1);
    ASSERT_TRUE(
        processUntil([&] { return f.CommandQC1.caption == "OK - PROCEED TO STEP 3"; }, 20000ms));
    EXPECT_EQ(engine.quickCal.Blank, (std::array<double, 4>{2, 20, 200, 0}));
    ASSERT_TRUE(processUntil(idle, 2000ms));

    // Step 3: 100 ppm.
    main->click();
    auto* value = find<QLineEdit>(window, "TextQC1");
    value->setText(QStringLiteral("100"));
    value->textEdited(value->text());
    auto* units = find<QComboBox>(window, "ComboQCunits");
    units->setCurrentIndex(0);
    units->activated(0);
    ASSERT_TRUE(processUntil(idle, 3000ms));
    ASSERT_EQ(main->text(), "PROCEED TO STEP 4");

    // Step 4: the standard, 190 units: 192 mV on gain 1 is too low, 1920 mV on gain 10 is kept.
    simulator->command("solution 190");
    main->click();
    ASSERT_EQ(engine.QCstepNum, 3);
    ASSERT_TRUE(
        processUntil([&] { return f.CommandQC1.caption == "FINALIZE CALCULATIONS"; }, 20000ms));
    EXPECT_EQ(f.TextQC1.text, "1920");
    EXPECT_EQ(engine.sensor.RangeGain, 10);
    ASSERT_TRUE(processUntil(idle, 2000ms));

    main->click();
    ASSERT_TRUE(processUntil([&] { return !dialogs.shown.empty() && idle(); }, 15000ms));
    EXPECT_EQ(dialogs.last().text, "This Calibration is Complete.\rThe Keldervox is programmed.");
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(engine.QCstepNum, 0);

    // The group editor shows gain 1's equation as the logger now holds it:
    // slope 10 x 100 / (1920 - 2), offset -2 x slope.
    const double slope = 1000.0 / 1918;
    EXPECT_NEAR(BoxNumber(f.txtOrder1.text), slope, 1e-6);
    EXPECT_NEAR(BoxNumber(f.txtOrder0.text), -2 * slope, 1e-6);
    EXPECT_EQ(f.txtEngUnits.text, "ppm  ");
}

}  // namespace
}  // namespace kv::test
