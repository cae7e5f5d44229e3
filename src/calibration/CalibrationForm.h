#pragma once

#include "form/Controls.h"

namespace kv {

// Controls of the calibration panels on the "CALIBRATION" tab that are not group fields.
struct CalibrationForm {
    // The data point creator of the assisted calibration.
    Frame frmDataPointCreator{{.visible = false}, "Computer Assisted Calibration:"};
    // Live sensor reading (read-only display) or, in manual mode, the value the user typed.
    TextBox txtSensorReading{{.back = kButtonFace}, "0000", 0, true, false};
    // Where the readings come from: the logger's sensor stream, or typed by the user.
    OptionButton OptAutoGather{{}, "Keldervox Sensor", true};
    OptionButton optManualGather{{}, "Manual Entry", false};

    bool operator==(const CalibrationForm&) const = default;
};

}  // namespace kv
