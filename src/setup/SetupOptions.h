#pragma once

#include <optional>
#include <string>

#include "form/Controls.h"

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

    // The logger accepted a line (the dispatcher passes every accepted reply): a setup change
    // on its way is now the logger's value, and its remembered line changes.
    void SetupLineAccepted(const std::string& reply);
    // The line in flight will not be accepted (give-up, silence, the logger gone): a setup
    // change on its way is undone on screen. `linkLost` also says so, because nothing else does.
    void SetupLineFailed(bool linkLost);

    // Remembered lines that reproduce the logger's present settings. They change only when the
    // logger has accepted a line, because the settings file writes them as the logger's own.
    std::string SavedVoltageCmd;
    std::string SavedWarmUpCmd;
    std::string SavedBacklightCmd;
    std::string SavedIntervalCmd;
    std::string SavedDisplayCmd;
    std::string LastInterval = "00:10:00";
    std::string PendingDateCmd;

private:
    enum class Kind { Display, Interval, Backlight, Voltage, WarmUp };
    struct PendingLine {
        Kind kind;
        std::string line;   // as offered to the transmitter, so its echo can be recognised
        std::string saved;  // the remembered line it becomes once accepted
    };
    // The controls as the logger last confirmed them, to show again when a change fails.
    struct Confirmed {
        bool known = false;
        ComboBox cmbVoltage, cmbWarmUp, cmbBLTime;
        OptionButton optBkLghtMan, optSetInterval, optLow, optHigh, optTitle, optDateTime;
    };

    // Offers a setup change to the transmitter. A refused line (the transmitter is busy) undoes
    // the change on screen at once.
    void Offer(Kind kind, const std::string& line, std::string saved);
    std::string* SavedLine(Kind kind);
    void Confirm(Kind kind);
    void Restore(Kind kind);

    std::optional<PendingLine> pending_;
    Confirmed confirmed_;
    Engine& e_;
};

}  // namespace kv
