#pragma once

#include "form/Controls.h"

namespace kv {

// Controls of the calibration panels on the "CALIBRATION" tab that are not group fields: the
// assisted calibration's data point creator, its caution frame and its graph page.
struct CalibrationForm {
    // --- Data point creator ---
    Frame frmDataPointCreator{{.visible = false}, "Computer Assisted Calibration:"};
    Label lblCreatorHeading;  // "Create Data Points for Group # ..."
    TextBox Text10;           // the concentration of the point to make
    // Live sensor reading (read-only display) or, in manual mode, the value the user typed.
    TextBox txtSensorReading{{.back = kButtonFace}, "0000", 0, true, false};
    // Where the readings come from: the logger's sensor stream, or typed by the user.
    OptionButton OptAutoGather{{}, "Keldervox Sensor", true};
    OptionButton optManualGather{{}, "Manual Entry", false};
    Button butDatapoint{{.back = kPaleGreen}, "Make Datapoint 1"};
    Button butCreateCurve{{.back = kButtonGrey}, "View  Graph"};
    Button butCancelCal{{}, "Cancel Calibration"};

    // Caution frame over the creator: cancelling would lose the points.
    Frame frmCaution{{.visible = false}};
    Label lblCaution{{.fore = kRed},
                     "CAUTION\r\nCancelling  the Calibration now will cause\r\nthe loss of "
                     "Datapoints already created.\r\n"};
    Button butContinueCal{{}, "CONTINUE Calibration"};
    Button butCancelCalConfirm{{}, "CANCEL Calibration"};

    // --- Graph page, over the creator ---
    Frame frmGraphPage{{.visible = false}};
    Frame fraOrder{{}, "Type of Equation"};
    OptionButton opt1stOrder{{}, "1st Order", false};
    OptionButton opt2ndOrder{{}, "2nd Order", true};
    OptionButton opt3rdOrder{{}, "3rd Order", false};
    Frame fraForce{{}, "Force thru First"};
    OptionButton optForceYes{{}, "Yes", true};
    OptionButton optForceNo{{}, "No", false};
    Button Command9{{}, "View Equation"};
    Button Command8{{}, "Add Data Point(s)"};
    Button butPrintCalGraph{
        {.tooltip = "Printed Graph includes Coefficients and Data Point Values."}, "Print Graph"};
    Button butSaveCalGraphPdf{{.tooltip = "Saves the printed Graph as a PDF file."},
                              "Save Graph as PDF"};
    Button Command7{{.tooltip = "End Calibration and program the Keldervox as displayed."},
                    "Accept Equation"};
    Label lblClickHint{{}, "Click on the line to Modify, or Delete, the closest Data Point."};
    // Why the last fit gave no equation (empty while it gave one).
    Label lblFitStatus{{.fore = kRed}};
    // The evidence beside the curve: R² and the standard error, or why the curve cannot show
    // its error; the equation "Accept Equation" sends, and the one it replaces.
    Label lblFitEvidence;
    Label lblNewEquation;
    Label lblOldEquation;

    // Point adjustment frame.
    Frame frmDPAdjust{{.visible = false}, "Delete or Adjust Data Point # "};
    TextBox txtDPx;
    TextBox txtDPy;
    Label lblDPxUnit;
    Label lblDPyUnit;
    Button butDeleteDP{
        {.tooltip = "Removes selected Data Point from Graph and Equation Calculation."},
        "DELETE Data Point"};
    Button butSetNewVaule{{.tooltip = "Modifies existing Data Point to above entered values."},
                          "SET New Value"};
    Button butCancelDPAdj{{}, "CANCEL "};

    bool operator==(const CalibrationForm&) const = default;
};

}  // namespace kv
