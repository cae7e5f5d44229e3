#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "calibration/AssistedCalibration.h"
#include "groups/NumberText.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

// A technician's assisted calibration against the virtual logger's sensor model, on virtual
// time: live readings at three standard solutions, a forced second-order fit, "Accept
// Equation", and the group read back from the logger.
class AssistedCalibrationEndToEndTest : public ::testing::Test, public VirtualLoggerRig {
protected:
    AssistedCalibrationEndToEndTest() : VirtualLoggerRig(LinearSensor()) {}

    void SetUp() override {
        logger.memory().loadFactorySettings();
        engine.Form_Initialize();
        engine.Form_Load();
        ASSERT_TRUE(settle());
        f.tabControl.tab = 2;
        run(200);
        choose(2);
    }
    void choose(int n) {
        f.cmbCurveNum.listIndex = n - 1;
        engine.groups.cmbCurveNum_Click();
        ASSERT_TRUE(settle());
        ASSERT_FALSE(engine.CurveLoad);
    }
    // The solution in the beaker, a few readings' wait, then the point.
    void measure(double solution, const std::string& concentration) {
        logger.setSolution(solution);
        run(1000);
        f.Text10.text = concentration;
        cal.butDatapoint_Click();
    }
    std::array<double, 4> boxes() const {
        return {BoxNumber(f.txtOrder0.text), BoxNumber(f.txtOrder1.text),
                BoxNumber(f.txtOrder2.text), BoxNumber(f.txtOrder3.text)};
    }

    Form& f = engine.form;
    AssistedCalibration& cal = engine.assisted;
};

TEST_F(AssistedCalibrationEndToEndTest, LiveReadingsFittedAcceptedAndReadBack) {
    cal.Command1_Click();
    ASSERT_TRUE(f.frmDataPointCreator.visible);
    ASSERT_TRUE(engine.ReadingsOn);

    measure(100, "100");    // 40 + 350 = 390 mV
    measure(1000, "1000");  // 3540 mV
    measure(400, "400");    // 1440 mV
    ASSERT_EQ(cal.PointCount, 3);
    EXPECT_EQ(cal.graph.DataCell(1, 0), 390);
    EXPECT_EQ(cal.graph.DataCell(2, 0), 1440);
    EXPECT_EQ(cal.graph.DataCell(3, 0), 3540);
    EXPECT_EQ(f.txtSensorReading.text, "1440");

    cal.butCreateCurve_Click();
    ASSERT_EQ(cal.EqOrder, 2);
    // The sensor is linear: concentration = (mV - 40) / 3.5.
    EXPECT_NEAR(cal.graph.FitCoef(1), 1 / 3.5, 1e-12);
    EXPECT_NEAR(cal.graph.FitCoef(0), -40 / 3.5, 1e-9);
    EXPECT_NEAR(cal.graph.FitCoef(2), 0, 1e-15);

    cal.Command7_Click();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(engine.ReadingsOn);
    EXPECT_FALSE(f.frmDataPointCreator.visible);
    EXPECT_TRUE(dialogs.shown.empty()) << dialogs.last().text;
    const std::array<double, 4> accepted = boxes();
    for (const TextBox* box : {&f.txtOrder0, &f.txtOrder1, &f.txtOrder2, &f.txtOrder3}) {
        EXPECT_EQ(box->back, kInStep);
    }
    const auto& lines = logger.acceptedLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.starts_with("STT 1"); }),
              lines.end());

    // Another group, then this one again: what the logger holds.
    choose(1);
    choose(2);
    const std::array<double, 4> readBack = boxes();
    const std::array<double, 4> resolution{std::ldexp(1.0, -24), std::ldexp(1.0, -24),
                                           std::ldexp(1.0, -32), std::ldexp(1.0, -40)};
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(readBack[k], accepted[k], resolution[k] + std::fabs(accepted[k]) * 1e-9)
            << "order " << k;
    }
    EXPECT_NEAR(readBack[1], 1 / 3.5, 1e-6);
    EXPECT_NEAR(readBack[0], -40 / 3.5, 1e-6);
}

TEST_F(AssistedCalibrationEndToEndTest, CorruptedCharactersShowOnlyFourDigitReadings) {
    logger.config().corruptProbability = 0.02;
    cal.Command1_Click();
    run(1000);
    logger.config().corruptProbability = 0;
    logger.setSolution(200);  // 740 mV
    run(1500);
    logger.config().corruptProbability = 0.05;
    for (int i = 0; i < 20; ++i) {
        run(200);
        const std::string shown = f.txtSensorReading.text;
        // Every value shown is four digits up to full scale; a garbled digit can change the
        // number but never into something that is not a reading.
        ASSERT_EQ(shown.size(), 4u) << shown;
        ASSERT_TRUE(std::all_of(shown.begin(), shown.end(), ::isdigit)) << shown;
    }
}

}  // namespace
}  // namespace kv::test
