#pragma once

#include "calibration/CalibrationForm.h"
#include "calibration/QuickCalibrationForm.h"
#include "groups/GroupsForm.h"
#include "link/ShellForm.h"
#include "records/RecordsForm.h"
#include "settingsfile/SettingsFileForm.h"
#include "setup/SetupForm.h"

namespace kv {

// The window as data: one member per control, named as the window names them. Each area keeps
// its controls in its own struct; the Form is all of them, so engine code reads
// `form.txtLogInterval` whatever area the control belongs to.
struct Form : ShellForm,
              SetupForm,
              GroupsForm,
              RecordsForm,
              CalibrationForm,
              QuickCalibrationForm,
              SettingsFileForm {
    // The window draws itself again only when the Form has changed.
    bool operator==(const Form&) const = default;
};

}  // namespace kv
