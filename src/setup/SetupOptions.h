#pragma once

#include <string>

namespace kv {

class Engine;

// Logger-wide options on the setup tab: the setup block decoder and the handlers that send
// display mode, date and time, logging interval, backlight, sensor voltage and warm-up.
class SetupOptions {
public:
    explicit SetupOptions(Engine& engine) : e_(engine) {}

    // Sets the lists to their start-up contents (warm-up, voltage, backlight time).
    void InitialiseLists();

    void DecodeSetupBlock();

    // Display mode
    void optTitle_Click();
    void optDateTime_Click();

    // Date and time
    void optPCTime_Click();
    void optManualTime_Click();
    void SendDateTimeNow();
    // True when the time line was offered (the entries passed their checks).
    bool CheckDateTime();
    void txtTime_Change();
    void txtDate_Change();
    void txtTime_Enter();  // Enter key in the time box
    void txtDate_Enter();

    // Logging interval (hidden commands are tried first)
    void IntervalEntered(bool byEnterKey);
    void txtLogInterval_Change();

    // Backlight, voltage, warm-up
    void SendBackLight();
    void optBkLghtMan_Click();
    void optSetInterval_Click();
    void optLow_Click();
    void optHigh_Click();
    void cmbBLTime_Click();
    void cmbVoltage_Click();
    void cmbWarmUp_Click();

    // Remembered lines that reproduce the logger's present settings.
    std::string SavedVoltageCmd;
    std::string SavedWarmUpCmd;
    std::string SavedBacklightCmd;
    std::string SavedIntervalCmd;
    std::string SavedDisplayCmd;
    std::string LastInterval = "00:10:00";
    std::string PendingDateCmd;

private:
    Engine& e_;
};

}  // namespace kv
