#pragma once

#include "form/Controls.h"

namespace kv {

// The " SETUP  OPTIONS" tab: logger-wide options. Captions and hints are the window's own words.
struct SetupForm {
    // Date and Time
    Frame fraDateTime{{}, "Date and Time"};
    OptionButton optPCTime{
        {.tooltip = "Fetch date and time from computer's internal clock."}, "PC Time", true};
    OptionButton optManualTime{{.tooltip = "Enter date and time manually."}, "Manual Entry", false};
    Label timeLabel;
    Label dateLabel;
    TextBox txtTime{{.visible = false, .tooltip = "Format: HH:MM:SS, 24 hour format."}};
    TextBox txtDate{{.visible = false, .tooltip = "Format: MM/DD/YY"}};
    Button butSendDateTime{
        {.tooltip = "Clicking this button to sync the Keldervox to the displayed date and time."},
        "Send"};

    // Display Mode
    Frame fraDisplayMode{{}, "Display Mode"};
    OptionButton optDateTime{{}, "Date & Time", false};
    OptionButton optTitle{{}, "Title", false};

    // Backlight
    Frame fraBacklight{{}, "Backlight Operation"};
    OptionButton optBkLghtMan{{}, "Manual", false};
    OptionButton optSetInterval{{}, "Auto Shut-Off", false};
    ComboBox cmbBLTime;
    Frame fraBackLightPower{{}, "Back Light Power"};
    OptionButton optLow{{}, "Low", false};
    OptionButton optHigh{{}, "High", true};

    // Sensor supply
    Frame fraVoltage{{.tooltip = "External Sensors' supply voltage"}, "Sensor Voltage"};
    ComboBox cmbVoltage;
    Label lblVoltageAccuracy{{}, "+/- 2 %"};
    Frame fraWarmUp{{}, "Sensor Warm Up Time"};
    ComboBox cmbWarmUp;

    // Logging Interval
    Frame fraLogInterval{{.tooltip = "Time between samples, ONLY during Logging Mode."},
                         "Logging Interval"};
    TextBox txtLogInterval{{}, "00:10:00", 8};
    Label lblIntervalRange{{}, "00:00:01 to 99:59:59 (hh:mm:ss)"};
    Button Command5{{.tooltip = "Click to set the Keldervox to the displayed interval."}, "Send"};

    // Typing hint shown while a box holds unsent edits.
    Label lblHitEnter{{.visible = false, .fore = kRed},
                      "When done typing: hit the \"Enter\" key  or click \"Send\""};

    // Settings files (their panels come with the settings-file feature).
    Button btnSendAll{{}, "SAVE Settings to a FILE"};
    Button Command6{{}, "SET Keldervox from a FILE"};

    bool operator==(const SetupForm&) const = default;
};

}  // namespace kv
