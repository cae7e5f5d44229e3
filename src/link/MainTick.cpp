#include "link/MainTick.h"

#include <cmath>

#include "engine/Engine.h"
#include "files/DefaultNames.h"
#include "link/FirmwareVersion.h"
#include "setup/SetupCommands.h"

namespace kv {

namespace {

// Watchdog: a stalled group load is resumed silently this many times before the user is asked;
// a stalled setup load is retried until the counter reaches the second figure.
constexpr int kSilentGroupResumes = 4;
constexpr int kSetupLoadAttempts = 5;
constexpr uint8_t kRetryErrCtrMax = 255;
// Default choices of the window.
constexpr int kDefaultWarmUpEntry = 3;
constexpr int kDefaultVoltageEntry = 5;
constexpr int kDefaultBacklightTimeEntry = 2;

const char* const kPressUpdate = "Press 'UPDATE Displays' if neccessary.";
const char* const kCommWarning = "Communications Warning:";

void select(ComboBox& list, int index) {
    list.listIndex = index < list.listCount() ? index : -1;
}

}  // namespace

void MainTick::Form_Initialize() {
    e_.FlagLoad = true;
    e_.TitleOnlyFetch = false;
    e_.quickCal.Form_Initialize();
}

void MainTick::Form_Load() {
    Form& f = e_.form;

    e_.DebugMode = false;
    f.DebugWindow.visible = false;
    f.btnView.visible = false;

    // The graph component's start-up settings come with the assisted calibration.

    e_.setup.InitialiseLists();
    e_.groups.InitialiseLists();
    select(f.cmbWarmUp, kDefaultWarmUpEntry);
    select(f.cmbVoltage, kDefaultVoltageEntry);
    select(f.cmbBLTime, kDefaultBacklightTimeEntry);
    e_.records.InitialiseLists();
    select(f.cmbCURVE, 0);
    // The group selector shows no group until one is chosen, as its red frame says.
    select(f.cmbReading, 0);
    select(f.cmbBursts, 0);
    select(f.cmbGain, 0);
    f.ALLRECORDS.value = true;
    f.SEQUENTIALLY.value = false;
    f.SELECTEDCURVE.value = false;

    e_.xmt.SSdoubler = kInitialSSdoubler;
    f.tabControl.tab = kSetupTab;

    e_.xmt.xmtString.clear();
    e_.records.download.DownloadCount = 0;
    e_.SNstring.clear();
    e_.SetupLoaded = false;
    e_.xmt.ChrIndex = 0;
    e_.FetchNum = 0;
    e_.ReadingsOn = false;
    e_.DemoMode = false;

    f.fraSamples.visible = false;
    f.lblSamplesFormula.visible = false;
    f.cmbReading.visible = false;
    f.cmbBursts.visible = false;
    f.lblSamples.visible = false;

    e_.iCurrentPort = 0;
    if (e_.startInDemoMode) {
        e_.search.EnterDemoMode();
    } else {
        e_.search.FindLogger();
    }
}

void MainTick::Timer1_Timer() {
    e_.sensor.DemoTick();
    e_.quickCal.GatheringTick();
    e_.loader.WatchLine();
    e_.firmware.WatchBackup();
    WatchCts();
    if (e_.form.tabControl.tab != e_.PreviousTab) GuardTabChange();
    ShowSamples();
    RefreshClock();
    e_.records.download.Tick();
    e_.survey.Tick();
    Watchdog();
    e_.groups.EquationTick();
}

// The logger's CTS line says whether it is attached and switched on.
void MainTick::WatchCts() {
    Form& f = e_.form;
    Transmitter& x = e_.xmt;
    if (e_.CtsPresent && !e_.port.cts()) {
        // A download cut off here keeps what arrived: it is written and the user told where.
        e_.records.download.LinkLost();
        // During an upgrade the loader owns the line: keep what the upgrade relies on.
        if (e_.Upgrade == 0) {
            f.frmUpgrade.visible = false;
            e_.port.setRTS(false);
            e_.FirmwareVersion = 0.0;
            e_.SNstring.clear();
            x.ValidCommand = false;
            e_.SetupLoaded = false;
        }
        e_.CtsPresent = false;
        e_.commLog.note("CTS low: the logger is switched off or the cable is out");
        f.lblKeldervox.caption.clear();
        // A dropped command line takes the busy label with it, or the features that wait for
        // the label to go would wait until the logger comes back. The firmware transfer sends
        // no command lines and keeps its own use of the label.
        const bool lineDropped = !x.xmtString.empty();
        if (lineDropped) f.Label2.visible = false;
        x.xmtString.clear();
        x.EchoString.clear();
        x.ChrIndex = 0;
        e_.groups.ModifyCurves(false);
        if (lineDropped) e_.setup.SetupLineFailed(true);
        // A chain whose line went with the logger ends now, with the disconnect message: the
        // watchdog rests while CTS is low and would leave it waiting for good.
        e_.groups.EquationLineLost();
        e_.settingsSave.LineLost("Keldervox disconnected.");
        e_.settingsLoad.LineLost("Keldervox disconnected.");
        e_.groups.WalkLineLost();
    }
    if (!e_.CtsPresent && e_.port.cts()) {
        e_.CtsPresent = true;
        e_.commLog.note("CTS high: a logger is attached and switched on");
        // At start-up the search's own identification line is usually still in flight.
        if (e_.Upgrade == 0 && x.xmtString.empty()) x.SendCommand(std::string(kIdentLine));
    }
}

void MainTick::GuardTabChange() {
    Form& f = e_.form;
    int& tab = f.tabControl.tab;

    if (e_.PreviousTab == kAutoGainTab && f.frmCurveNum.border != kRed) {
        e_.groups.LeaveAutoGainTab();
    }
    if (e_.PreviousTab == kAutoGainTab && e_.QCstepNum == 0) {
        e_.quickCal.QCstep(0);
        e_.groups.SetSensorDisplay();
    }
    e_.PreviousTab = tab;

    if (tab == kAutoGainTab && f.frmCurveNum.border == kRed) {
        e_.Msg("You must first select a Group Number");
        tab = kCalibrationTab;
    }

    if (!e_.DemoMode && tab != kSetupTab) {
        if (e_.SNstring.empty()) {
            e_.Msg(std::string("Please wait until the Keldervox is found.\r") + kPressUpdate,
                   kCommWarning);
            tab = kSetupTab;
        } else if (HasSetupBlock(e_.FirmwareVersion) && !e_.SetupLoaded) {
            e_.Msg(std::string("Please wait while Keldervox sends it's settings.\r") + kPressUpdate,
                   kCommWarning);
            tab = kSetupTab;
        }
    }

    // The tab the user chose, even when a guard above has sent him back.
    if (e_.PreviousTab == kRecordsTab && !f.SELECTEDCURVE.value && !f.SEQUENTIALLY.value) {
        f.ALLRECORDS.value = true;
        if (f.txtfilename.text.empty()) {
            f.txtfilename.text = DefaultDataFileName(
                e_.lastFolders.For(FileKind::Data, e_.AppFolder), e_.clock.now());
            f.txtfilename.back = kInStep;
        }
    }

    if (e_.Upgrade > 0 && tab != kSetupTab) {
        e_.Msg("Please finish, or Cancel, the sending of\rKeldervox's new operating system.",
               kCommWarning);
        tab = kSetupTab;
    }

    if (tab == kCalibrationTab) {
        if (f.frmDataPointCreator.visible && !e_.ReadingsOn && f.OptAutoGather.value) {
            e_.sensor.SensorReadingsOn();
        }
        if (e_.SaveGroup == 0 && e_.CurveLoad) e_.groups.FetchGroupStep();
    } else if (e_.ReadingsOn) {
        e_.ReadingsOn = false;
        e_.xmt.SendCtrlC();
    }
}

void MainTick::ShowSamples() {
    Form& f = e_.form;
    const long readings = std::lround(LeadingNumber(f.cmbReading.text()));
    const long bursts = std::lround(LeadingNumber(f.cmbBursts.text()));
    f.lblSamples.caption = std::string(" ").append(std::to_string(readings * bursts));
}

void MainTick::RefreshClock() {
    Form& f = e_.form;
    if (!f.optPCTime.value) return;
    const LocalTime t = e_.clock.now();
    f.timeLabel.caption = ClockTimeText(t);
    f.dateLabel.caption = ClockDateText(t);
}

// Fires about TimerCount ticks after the last line was queued, resent or accepted, and restarts
// whatever load has stalled since.
void MainTick::Watchdog() {
    Transmitter& x = e_.xmt;
    if (e_.DemoMode) return;
    // The loader's time-outs run whatever the line does: a logger switched off, a cable pulled
    // or a port gone in the middle of a transfer must end in "Please start over.", not in a
    // panel that waits for ever. A recovery runs without a logger found.
    const bool loaderRuns = e_.Upgrade > 1;
    if (!loaderRuns && !e_.PortFound) return;
    // Nothing else to restart while the logger is switched off or its port is gone: asking would
    // only repeat the same message until it comes back, and its return starts afresh anyway.
    if (!loaderRuns && (!e_.CtsPresent || !e_.port.isOpen())) return;
    if (x.TimerCount < 1) return;
    x.TimerCount -= 1;
    if (x.TimerCount != 0) return;

    x.SrvTimerCount();

    // Still sending: the transmitter's own tick (always running at 10 ms here) finishes it.
    if (x.ChrIndex > 0 && !x.xmtString.empty()) return;

    if (e_.FetchNum != 0 || e_.CurveLoad) {
        // Counted apart from RetryErrCtr, which every accepted line clears: a logger that
        // accepts each read but answers it with a damaged block must still end in the question.
        int& resumes = e_.groups.resumeCount;
        if (resumes < kSilentGroupResumes) {
            ++resumes;
            ResumeGroupLoad();
            return;
        }
        const auto answer = e_.Msg("Error Sending or Loading Data", "Communication Error",
                                   Dialogs::Buttons::RetryCancel, Dialogs::Icon::Warning);
        if (answer == Dialogs::Answer::Retry) {
            x.RetryErrCtr = 0;
            resumes = 0;
            ResumeGroupLoad();
            return;
        }
        resumes = 0;
        e_.FetchNum = 0;
        e_.CurveLoad = false;
        e_.groups.ModifyCurves(true);
    }

    if (e_.FlagLoad) {
        if (x.RetryErrCtr < kRetryErrCtrMax) ++x.RetryErrCtr;
        if (x.RetryErrCtr < kSetupLoadAttempts) {
            if (e_.SNstring.empty()) {
                x.SendCommand(std::string(kIdentLine));
            } else if (!e_.SetupLoaded) {
                x.SendCommand(std::string(kSetupFetchLine));
            }
            return;
        }
        // FlagLoad stays set, so this returns at every later expiry until a setup block comes.
        e_.Msg("Please turn Keldervox off, then back on.", "Communications Error:");
        e_.FetchNum = 0;
        e_.CurveLoad = false;
        e_.groups.ModifyCurves(false);
        return;
    }

    if (e_.Upgrade > 1) e_.loader.LoaderRetries();
}

void MainTick::ResumeGroupLoad() {
    if (e_.xmt.lastCommand.starts_with("SCV")) {
        if (e_.QCsendNum == 0) {
            // The equation is sent again from its top order, and the countdown with it: left
            // where it stalled, the next acceptance would skip the orders in between.
            e_.FetchNum = 3;
            e_.groups.SendCoefficient(3);
        } else {
            e_.quickCal.ResumeResults();
        }
        return;
    }
    e_.CurveLoad = true;
    if (e_.FetchNum == 0) e_.FetchNum = 1;
    e_.groups.FetchGroupStep();
}

}  // namespace kv
