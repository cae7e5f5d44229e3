#include "setup/SetupOptions.h"

#include "engine/Engine.h"

namespace kv {

void SetupOptions::InitialiseLists() {}
void SetupOptions::DecodeSetupBlock() {}
void SetupOptions::optTitle_Click() {}
void SetupOptions::optDateTime_Click() {}
void SetupOptions::optPCTime_Click() {}
void SetupOptions::optManualTime_Click() {}
void SetupOptions::SendDateTimeNow() {}
void SetupOptions::CheckDateTime() {}
void SetupOptions::txtTime_Change() {}
void SetupOptions::txtDate_Change() {}
void SetupOptions::txtTime_Enter() {}
void SetupOptions::txtDate_Enter() {}
void SetupOptions::IntervalEntered(bool) {}
void SetupOptions::txtLogInterval_Change() {}
void SetupOptions::SendBackLight() {}
void SetupOptions::optBkLghtMan_Click() {}
void SetupOptions::optSetInterval_Click() {}
void SetupOptions::optLow_Click() {}
void SetupOptions::optHigh_Click() {}
void SetupOptions::cmbBLTime_Click() {}
void SetupOptions::cmbVoltage_Click() {}
void SetupOptions::cmbWarmUp_Click() {}

}  // namespace kv
