#pragma once

#include "form/Controls.h"

namespace kv {

// Contents of the setup tab's lists: text shown, item value sent.

// "10 Seconds" = 10 ... "120 Seconds" = 120.
void FillBacklightTimeList(ComboBox& list);
// "Min./Off" = 0, "3 Volts" = 3 ... "12 Volts" = 12.
void FillVoltageList(ComboBox& list);
// Firmware 3.09 and later (and the window at start-up): "1 Second" = 10 ... "5 Minutes" = 247.
void FillWarmUpList(ComboBox& list);
// Firmware below 3.09: "None" = 0, "1 Second" = 1 ... "25 Seconds" = 25.
void FillSecondsWarmUpList(ComboBox& list);

// True when the warm-up list holds the seconds list (its first entry is "None").
bool IsSecondsWarmUpList(const ComboBox& list);

// Makes the warm-up list the firmware's form; a list already in that form is left alone.
void MatchWarmUpListToFirmware(ComboBox& list, bool secondsList);

}  // namespace kv
