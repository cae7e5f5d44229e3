#pragma once

#include "form/Controls.h"

namespace kv {

// Quick calibration's colours.
inline constexpr Colour kQCLightGreen = 0x0080FF80;
inline constexpr Colour kQCPaleGreen = 0x00C0FFC0;

// The quick-calibration wizard of the "CALIBRATION" tab. Its group, title, units, first value
// field and main button are copies of the group's fields and live with them (GroupsForm).
struct QuickCalibrationForm {
    Frame FrameQC{{.back = kWindowBack}, "Quick Calibration:"};  // the wizard; hidden while the group editor shows
    Frame FrameQCstep{{.visible = false, .back = kWindowBack}};
    Label LabelQCInst;
    Label LabelG1;
    Label LabelG2{{.visible = false}};
    Label LabelG3{{.visible = false}};
    Label LabelG4{{.visible = false}};
    TextBox TextQC2{{.visible = false}};
    TextBox TextQC3{{.visible = false}};
    TextBox TextQC4{{.visible = false}};
    // The first value field is wide at step 1 (the gains summary), narrow afterwards.
    bool TextQC1Wide = true;
    Button CommandQC2{{.visible = false}};
    Button CommandQC3{{}, "ADVANCED CALIBRATON"};
    // After a completed calibration: what was sent to each range, and its report as a PDF.
    Label LabelQCResults{{.visible = false}};
    Button CommandQCReport{{.visible = false}, "Save Report as PDF"};
    // On the group editor: back to the wizard.
    Button cmdReturnToQC{{}, "  CANCEL and Return to Quick Calibration"};

    bool operator==(const QuickCalibrationForm&) const = default;
};

}  // namespace kv
