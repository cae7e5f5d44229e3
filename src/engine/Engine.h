#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "calibration/AssistedCalibration.h"
#include "calibration/QuickCalibration.h"
#include "calibration/SensorStream.h"
#include "files/DefaultNames.h"
#include "form/Form.h"
#include "groups/CoefficientSurvey.h"
#include "groups/Groups.h"
#include "history/Recorder.h"
#include "link/CommLog.h"
#include "link/ConnectionStatus.h"
#include "link/Dispatcher.h"
#include "link/HiddenCommands.h"
#include "link/MainTick.h"
#include "link/PortSearch.h"
#include "link/ReceiveLines.h"
#include "link/Transmitter.h"
#include "ports/Clock.h"
#include "ports/Dialogs.h"
#include "ports/SerialPort.h"
#include "records/Records.h"
#include "settingsfile/SettingsLoad.h"
#include "settingsfile/SettingsSave.h"
#include "setup/SetupOptions.h"
#include "upgrade/LoaderTransfer.h"
#include "upgrade/UpgradeProcedure.h"

namespace kv {

// One per window: the shared flags, the Form, and one object per area. Areas reach each other
// through it; nothing is global, so every test builds a fresh Engine.
class Engine {
public:
    Engine(SerialPort& port, Dialogs& dialogs, Clock& clock);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Entry points for the window. Each tick is guarded against re-entry: a modal box opened by
    // a tick runs a nested event loop, and the same tick must not run again inside it.
    void Form_Initialize();
    void Form_Load();
    void Timer1_Timer();
    void Timer2_Timer();
    void MSComm1_OnComm(SerialPort::Event event);

    // What runs now and what it would leave half-done if the program stopped here: the window's
    // close and the command line's signals ask with it. Nothing while no operation holds the
    // line.
    std::optional<std::string> HalfDone() const;
    // The window is about to close: asks about whatever would be left half-done, and about
    // received records that are in no file. True when it may close.
    bool ConfirmClose();
    // The program is asked to end without a question (SIGINT, SIGTERM): the operation that holds
    // the line stops after its line in flight and keeps what it has, as when the user stops it.
    // A firmware transfer and the quick calibration's results run on: stopped, they would leave
    // the logger without firmware or with a mixture of equations. Returns what it did, for the
    // program's standard error; empty when nothing ran.
    std::string StopForExit();
    // Nothing holds the line and no line is in flight: the program may end now.
    bool MayExitNow() const { return xmt.LineOwner() == LineUser::None && !xmt.busy(); }

    // Message box shortcut; an empty title shows the program's name.
    Dialogs::Answer Msg(const std::string& text, const std::string& title = {},
                        Dialogs::Buttons buttons = Dialogs::Buttons::Ok,
                        Dialogs::Icon icon = Dialogs::Icon::None);

    SerialPort& port;
    Dialogs& dialogs;
    Clock& clock;
    Form form;

    // Identification
    int16_t iCurrentPort = 0;
    bool PortFound = false;
    std::string SNstring;
    double FirmwareVersion = 0.0;
    bool DemoMode = false;

    // Load flags
    bool FlagLoad = false;
    bool CurveLoad = false;
    uint8_t FetchNum = 0;
    bool SetupLoaded = false;

    // Other shared flags
    bool CtsPresent = false;
    int PreviousTab = 0;
    bool DebugMode = false;
    bool ReadingsOn = false;
    bool BinaryMode = false;
    int Upgrade = 0;
    bool ErasePending = false;
    bool DownloadActive = false;
    int SaveGroup = 0;
    int GainSet = 0;
    bool LoadingFile = false;
    int QCstepNum = 0;
    int QCgainNum = 0;
    int QCsendNum = 0;
    bool TitleOnlyFetch = false;
    bool ReselectGroupOnNOS = false;  // next "NOS " reply re-selects the quick-calibration group

    // Timer1's interval; the ui follows it.
    int timer1IntervalMs = 100;
    // The folder where default file names are built: the program's own folder where the user
    // may write there, else one in the user's documents; the front end sets it.
    std::string AppFolder = ".";
    // The folder last used for each kind of file; the window keeps it between runs.
    FileFolders lastFolders;
    // Start in the offline demo mode instead of searching for a logger (`keldervox --demo`).
    bool startInDemoMode = false;
    // Set when the user ends the program from the not-found prompt; the ui closes the window.
    bool quitRequested = false;

    Transmitter xmt{*this};
    PortSearch search{*this};
    Dispatcher dispatcher{*this};
    MainTick mainTick{*this};
    HiddenCommands hidden{*this};
    SetupOptions setup{*this};
    Groups groups{*this};
    Records records{*this};
    SettingsSave settingsSave{*this};
    SettingsLoad settingsLoad{*this};
    // Lines of the text that arrives unasked (sensor readings, records, the loader's answers).
    ReceiveLines receiveLines;
    // The live sensor readings of a calibration.
    SensorStream sensor{*this};
    // The assisted calibration: data points, fit, graph page and report.
    AssistedCalibration assisted{*this};
    UpgradeProcedure firmware{*this};
    LoaderTransfer loader{*this};
    // Every exchange with the logger, for the communication log window.
    CommLog commLog;
    // The status line's device and state.
    ConnectionStatus connection{*this};
    // The four-step quick calibration (after `sensor`, whose reading hook it sets).
    QuickCalibration quickCal{*this};
    // The calibration history: what the program changed in the logger, and when.
    history::Recorder history{*this};
    // Reads what the history lacks of a group before an equation is written into it.
    CoefficientSurvey survey{*this};

private:
    // StopForExit's first half: the operation that holds the line, and what was done with it.
    std::string StopLineHolder();

    bool inTimer1_ = false;
    bool inTimer2_ = false;
};

}  // namespace kv
