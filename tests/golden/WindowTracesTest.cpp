// The window's exchanges with the logger, kept byte for byte with their times: each scenario
// works the window's controls (the Form and the handlers its widgets call) on the window's ticks
// on virtual time against the virtual logger, and compares what crossed the line with its golden
// file. Scenarios wait the way a user does, until the line has been quiet for a while or the
// window shows something, never on the program's inner state.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "WireTrace.h"
#include "e2e/LoggerImage.h"
#include "sim/RecordLines.h"
#include "support/TempFolder.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {
namespace {

// Each scenario gets a fresh rig. The logger starts with factory settings, twelve sample records
// and a fixed clock, and AppFolder points into the temporary folder so that default file names
// land there. `folder` and `trace` are members built before this constructor body runs, so both
// can be used in it.
class WindowRig : public VirtualLoggerRig {
public:
    explicit WindowRig(sim::LoggerConfig config) : VirtualLoggerRig(std::move(config)) {
        logger.memory().loadFactorySettings();
        logger.setRecords(sim::makeSampleRecordLines(12, 1));
        logger.clock().set({2024, 2, 3, 9, 5, 7}, nowMs);
        engine.AppFolder = folder.name("");
        // Besides recording each chunk, the tap stamps `lastWireMs`, which quiet() measures
        // silence from.
        port.setWireTap([this](int64_t ms, WireTrace::Direction d, std::string_view bytes) {
            lastWireMs = ms;
            trace.add(ms, d, bytes);
        });
    }

    // Until the line has been quiet for `quietMs` (at most `limitMs`).
    void quiet(int64_t quietMs = 1500, int64_t limitMs = 600000) {
        // `lastWireMs` is reset to now, so the quiet period counts from this call even if the line
        // was already silent. With the default 1500: no traffic means a return after 1500 virtual
        // ms. Bytes at now+700 push the return to now+2200. `limitMs` ends the wait if the line
        // never goes quiet.
        const int64_t until = nowMs + limitMs;
        lastWireMs = nowMs;
        while (nowMs < until && nowMs - lastWireMs < quietMs) run(10);
    }
    // Until `done` holds (at most `limitMs`).
    bool until(const std::function<bool()>& done, int64_t limitMs = 600000) {
        // The final done() call tells the caller whether the condition was met or the limit ran
        // out. Callers wrap it in ASSERT_TRUE.
        for (const int64_t end = nowMs + limitMs; nowMs < end && !done();) run(10);
        return done();
    }
    void startUp() {
        trace.note("the window starts");
        // Form_Initialize comes before Form_Load, in the order the window itself runs them.
        engine.Form_Initialize();
        engine.Form_Load();
        quiet();
    }
    void tab(int n) {
        engine.form.tabControl.tab = n;
        // The fixed run gives the window's ticks time to act on the new tab before the wait for
        // silence starts. Without it, quiet() could return before any exchange the tab starts.
        run(200);
        quiet();
    }
    void chooseGroup(int n) {
        trace.note("group " + std::to_string(n) + " chosen");
        // The list is zero-based: group 3 is index 2.
        engine.form.cmbCurveNum.listIndex = n - 1;
        engine.groups.cmbCurveNum_Click();
        quiet();
    }
    // This checks every dialog shown so far, by substring, so a box shown earlier in the scenario
    // still counts.
    bool boxShown(const std::string& text) {
        for (const auto& b : dialogs.shown) {
            if (b.text.find(text) != std::string::npos) return true;
        }
        return false;
    }

    TempFolder folder;
    WireTrace trace;
    int64_t lastWireMs = 0;
};

struct WindowScenario {
    std::string name;
    std::function<void(WindowRig&)> run;
    // Scenarios that name no configuration run against a default logger.
    std::function<sim::LoggerConfig()> logger = [] { return sim::LoggerConfig{}; };
};

// A logger reporting firmware "1.05", for the scenarios that check how the window behaves with it.
sim::LoggerConfig OldFirmware() {
    sim::LoggerConfig c;
    c.firmware = "1.05";
    return c;
}

// A logger whose readings come every 100 ms with a 10 mV offset, used by the quick calibration
// scenario.
sim::LoggerConfig Sensor() {
    sim::LoggerConfig c;
    c.readingPeriodMs = 100;
    c.offsetMv = 10;
    return c;
}

// This sets up a download on the records tab and clicks DOWNLOAD, but it does not wait; each
// caller decides how long to run afterwards. `group` is 1-based, and 0 leaves the group list as it
// is.
void download(WindowRig& w, OptionButton& mode, int group = 0) {
    Form& f = w.engine.form;
    w.tab(1);
    f.txtfilename.text = w.folder.name("data.txt");
    // Exactly one of the three option buttons ends up set: the one passed as `mode`.
    for (auto* o : {&f.ALLRECORDS, &f.SEQUENTIALLY, &f.SELECTEDCURVE}) o->value = o == &mode;
    if (group > 0) f.cmbCURVE.listIndex = group - 1;
    w.trace.note("DOWNLOAD");
    w.engine.records.download.DOWNLOAD_Click();
}

std::vector<WindowScenario> Scenarios() {
    return {
        {"win-startup", [](WindowRig& w) { w.startUp(); }},
        {"win-startup-old-firmware", [](WindowRig& w) { w.startUp(); }, OldFirmware},
        {"win-set-interval",
         [](WindowRig& w) {
             w.startUp();
             // The text is set and its Change handler called, then Enter is signalled, the way a
             // user types and then presses Enter.
             w.engine.form.txtLogInterval.text = "01:02:03";
             w.engine.setup.txtLogInterval_Change();
             w.trace.note("Enter in the interval box");
             w.engine.setup.IntervalEntered(true);
             w.quiet();
         }},
        {"win-set-clock-pc",
         [](WindowRig& w) {
             w.startUp();
             w.trace.note("PC Time, Send");
             w.engine.setup.SendDateTimeNow();
             w.quiet();
         }},
        {"win-set-clock-manual",
         [](WindowRig& w) {
             w.startUp();
             Form& f = w.engine.form;
             // Manual time is chosen first. The quiet() between the time and the date lets the
             // time's exchange finish before the date is typed.
             w.engine.setup.optManualTime_Click();
             f.txtTime.text = "12:30:45";
             w.engine.setup.txtTime_Change();
             w.trace.note("Enter in the time box");
             w.engine.setup.txtTime_Enter();
             w.quiet();
             f.txtDate.text = "05/21/03";
             w.engine.setup.txtDate_Change();
             w.trace.note("Enter in the date box");
             w.engine.setup.txtDate_Enter();
             w.quiet();
         }},
        {"win-backlight",
         [](WindowRig& w) {
             w.startUp();
             w.trace.note("backlight manual, 60 seconds, low");
             // Each control change is followed by quiet(), so each exchange stands apart in the
             // trace.
             w.engine.setup.optBkLghtMan_Click();
             w.quiet();
             w.engine.form.cmbBLTime.listIndex = 3;
             w.engine.setup.cmbBLTime_Click();
             w.quiet();
             w.engine.setup.optLow_Click();
             w.quiet();
         }},
        {"win-voltage-and-warm-up",
         [](WindowRig& w) {
             w.startUp();
             w.engine.form.cmbVoltage.listIndex = 0;
             w.engine.setup.cmbVoltage_Click();
             w.quiet();
             w.engine.form.cmbWarmUp.listIndex = 2;
             w.engine.setup.cmbWarmUp_Click();
             w.quiet();
         }},
        {"win-display-mode",
         [](WindowRig& w) {
             w.startUp();
             w.engine.setup.optDateTime_Click();
             w.quiet();
             w.engine.setup.optTitle_Click();
             w.quiet();
         }},
        {"win-group-choice",
         [](WindowRig& w) {
             w.startUp();
             w.tab(2);
             w.chooseGroup(3);
             w.engine.form.cmbGain.listIndex = 0;
             w.engine.groups.cmbGain_Click();
             w.quiet();
         }},
        {"win-group-choice-old-firmware",
         [](WindowRig& w) {
             w.startUp();
             w.tab(2);
             w.chooseGroup(3);
         },
         OldFirmware},
        {"win-group-choice-auto-gain",
         [](WindowRig& w) {
             w.startUp();
             w.tab(3);
             w.chooseGroup(5);
             w.trace.note("gains 1, 10, 100");
             w.engine.groups.btnOrbelinDefault_Click();
             w.quiet();
         }},
        {"win-group-choice-milliamp-decimal",
         [](WindowRig& w) {
             w.startUp();
             w.tab(2);
             Form& f = w.engine.form;
             // Both buttons of each pair are set by hand, as an option group would, before the
             // Click handler runs. Group 2 is chosen only afterwards, so its read is done with
             // milliamps and decimal selected.
             f.optmA.value = true;
             f.optmV.value = false;
             w.engine.groups.optmA_Click();
             f.optDec.value = true;
             f.optSN.value = false;
             w.engine.groups.optDec_Click();
             w.chooseGroup(2);
         }},
        {"win-equation-typed",
         [](WindowRig& w) {
             w.startUp();
             w.tab(2);
             w.chooseGroup(2);
             w.engine.form.txtOrder1.text = "0.5";
             w.engine.groups.txtOrder_Change(1);
             w.trace.note("Enter in order 1");
             w.engine.groups.txtOrder_Enter(1);
             w.quiet();
         }},
        {"win-title",
         [](WindowRig& w) {
             w.startUp();
             w.tab(2);
             w.chooseGroup(2);
             w.engine.form.txtTitle.text = "Amazon River Mud";
             w.engine.groups.txtTitle_Change();
             w.trace.note("Enter in the title box");
             w.engine.groups.txtTitle_Enter();
             w.quiet();
         }},
        {"win-accept-equation",
         [](WindowRig& w) {
             w.startUp();
             w.tab(2);
             w.chooseGroup(2);
             // Three data points are taken, each at a new solution. Before each point, 1000 ms of
             // virtual time passes at the new solution, then the value is typed and the point
             // taken. The curve is created after the third point and then accepted.
             AssistedCalibration& cal = w.engine.assisted;
             w.trace.note("ADVANCED CALIBRATON, data points");
             cal.Command1_Click();
             for (const double solution : {100.0, 1000.0, 400.0}) {
                 w.logger.setSolution(solution);
                 w.run(1000);
                 // The double passes through int so the box holds "100" rather than "100.000000".
                 w.engine.form.Text10.text = std::to_string(static_cast<int>(solution));
                 cal.butDatapoint_Click();
             }
             cal.butCreateCurve_Click();
             w.trace.note("Accept Equation");
             cal.Command7_Click();
             w.quiet();
         },
         VirtualLoggerRig::LinearSensor},
        {"win-quick-calibration",
         [](WindowRig& w) {
             // Each step waits on what the window shows (the button's caption or a message box),
             // never on the program's inner state.
             Form& f = w.engine.form;
             QuickCalibration& qc = w.engine.quickCal;
             w.startUp();
             w.tab(2);
             f.cmbQCch.listIndex = 2;
             qc.cmbQCch_Click();
             w.quiet();
             w.tab(3);
             w.engine.groups.btnOrbelinDefault_Click();
             w.quiet();
             w.tab(2);
             f.cmbWarmUp.listIndex = 0;
             w.trace.note("step 1");
             qc.CommandQC1_Click();
             // A failed ASSERT only leaves this lambda. The test then goes on to compare the
             // partial trace with the golden file.
             ASSERT_TRUE(w.until([&] { return f.CommandQC1.caption == "OK - PROCEED TO STEP 3"; }));
             w.quiet();
             w.trace.note("step 2");
             qc.CommandQC1_Click();
             f.TextQC1.text = "100";
             qc.TextQC1_Change();
             f.ComboQCunits.listIndex = 0;
             qc.ComboQCunits_Click();
             w.quiet();
             w.logger.setSolution(190);
             w.trace.note("step 4");
             qc.CommandQC1_Click();
             ASSERT_TRUE(w.until([&] { return f.CommandQC1.caption == "FINALIZE CALCULATIONS"; }));
             w.quiet();
             w.trace.note("FINALIZE CALCULATIONS");
             qc.CommandQC1_Click();
             // On failure the last box shown is printed, or nothing if no box appeared.
             ASSERT_TRUE(w.until([&] { return w.boxShown("This Calibration is Complete"); }))
                 << (w.dialogs.shown.empty() ? "" : w.dialogs.last().text);
             w.quiet();
         },
         Sensor},
        {"win-download-all",
         [](WindowRig& w) {
             w.startUp();
             download(w, w.engine.form.ALLRECORDS);
             w.quiet();
         }},
        {"win-download-sequential",
         [](WindowRig& w) {
             w.startUp();
             download(w, w.engine.form.SEQUENTIALLY);
             w.quiet();
         }},
        {"win-download-group",
         [](WindowRig& w) {
             w.startUp();
             download(w, w.engine.form.SELECTEDCURVE, 2);
             w.quiet();
         }},
        {"win-download-cancel",
         [](WindowRig& w) {
             w.startUp();
             // A hundred records instead of twelve, so the download is longer.
             w.logger.setRecords(sim::makeSampleRecordLines(100, 1));
             download(w, w.engine.form.ALLRECORDS);
             w.run(3000);
             // The answer is queued before the click, so the confirmation box that CANCEL raises
             // is answered Yes.
             w.dialogs.answers = {Dialogs::Answer::Yes};
             w.trace.note("CANCEL, Yes");
             w.engine.records.download.butDLDcancel_Click();
             w.quiet();
         }},
        {"win-download-unplugged",
         [](WindowRig& w) {
             w.startUp();
             w.logger.setRecords(sim::makeSampleRecordLines(100, 1));
             download(w, w.engine.form.ALLRECORDS);
             w.run(3000);
             w.trace.note("the adapter is pulled out");
             w.port.unplug();
             // The adapter is gone, so the wait is a fixed run rather than quiet().
             w.run(3000);
         }},
        {"win-delete-records",
         [](WindowRig& w) {
             w.startUp();
             w.tab(1);
             // The first click asks for confirmation; the second confirms the delete.
             w.engine.records.CLEAR_Click();
             w.trace.note("delete, confirmed");
             w.engine.records.butDoClrRec_Click();
             w.quiet();
         }},
        {"win-save-settings",
         [](WindowRig& w) {
             w.startUp();
             Form& f = w.engine.form;
             SettingsSave& s = w.engine.settingsSave;
             s.btnSendAll_Click();
             f.txtSSfilename.text = w.folder.name("kv.txt");
             s.CheckSSFile();
             s.Option6_Click();
             // Both lists are zero-based: index 2 is group 3 and index 1 is group 2, matching the
             // note.
             f.Combo1.listIndex = 2;
             f.Combo2.listIndex = 1;
             w.trace.note("save groups 3 to 2");
             s.Command3_Click();
             ASSERT_TRUE(w.until([&] { return w.boxShown("Done Saving Settings"); }));
             w.quiet();
         }},
        {"win-load-settings",
         [](WindowRig& w) {
             w.startUp();
             // Group 2 whole (title, sixteen coefficients from the highest slot down, gains,
             // sampling) and two setup lines, as a save writes them.
             std::string file =
                 "(Keldervox Setup File.  DO NOT move or modify this line.)\r\nbench\r\n\r\n"
                 "Group # 2\r\nSTT 1 mg/l Amazon River Mud\r\n";
             // Slots run from 15 down to 0, and each takes one hex digit: slot 15 gives "SCV 1F"
             // and slot 0 gives "SCV 10". Slots 1, 5, 9 and 13 (slot % 4 == 1) carry 0000800000;
             // every other slot carries zeros.
             for (int slot = 15; slot >= 0; --slot) {
                 file += std::string("SCV 1") + "0123456789ABCDEF"[slot] +
                         (slot % 4 == 1 ? " 0000800000" : " 0000000000") + "\r\n";
             }
             file += "SGV 1 01 0A 00 00\r\nNOS 17F\r\n\r\nSOV C2\r\nTBW 00:05:00\r\n";
             w.folder.write("kv.txt", file);
             SettingsLoad& l = w.engine.settingsLoad;
             l.Command6_Click();
             w.engine.form.txtSUFfilename.text = w.folder.name("kv.txt");
             l.txtSUFfilename_Enter();
             w.trace.note("load, OK");
             l.butContinueSUF_Click();
             // The longer limit here is 60000 ms rather than the default.
             ASSERT_TRUE(w.until([&] { return w.boxShown("Transfer Complete"); }, 60000))
                 << (w.dialogs.shown.empty() ? "" : w.dialogs.last().text);
             w.quiet();
         }},
        {"win-set-interval-silent",
         [](WindowRig& w) {
             w.startUp();
             w.logger.addLineFault("TBW", sim::LineFault::Silent, 100);
             w.engine.form.txtLogInterval.text = "00:05:00";
             w.engine.setup.txtLogInterval_Change();
             w.engine.setup.IntervalEntered(true);
             // The wait for silence is longer than the default, so that the window's reaction
             // after TBW gets no answer falls inside the trace.
             w.quiet(5000);
         }},
        {"win-equation-cts-drop",
         [](WindowRig& w) {
             w.startUp();
             w.tab(2);
             w.chooseGroup(2);
             // One SCV command loses CTS, and the longer quiet() below keeps whatever the window
             // does after that in the trace.
             w.logger.addLineFault("SCV", sim::LineFault::CtsDrop, 1);
             w.engine.form.txtOrder1.text = "0.5";
             w.engine.groups.txtOrder_Change(1);
             w.engine.groups.txtOrder_Enter(1);
             w.quiet(5000);
         }},
        {"win-group-choice-damaged",
         [](WindowRig& w) {
             w.startUp();
             w.tab(2);
             // The fault is added after the tab change, so it hits the reads made when group 4 is
             // chosen.
             w.logger.addLineFault("GED XA6", sim::LineFault::CorruptEcho, 2);
             w.chooseGroup(4);
         }},
        {"win-flash",
         [](WindowRig& w) {
             w.startUp();
             w.logger.nakNextPackets(3);
             w.logger.silenceNextLoaderAnswers(2);
             // With backupFirst off, the flash starts without a backup first.
             w.engine.firmware.backupFirst = false;
             w.folder.write("KV317.HEX", smallLoggerImage());
             w.trace.note("the image chosen and checked");
             // FlashImage only has to accept the image here. The logger enters its loader after a
             // short run, as if its buttons were pressed.
             ASSERT_TRUE(w.engine.firmware.FlashImage(w.folder.name("KV317.HEX")));
             w.run(500);
             w.trace.note("the logger's buttons pressed");
             w.logger.enterLoader(w.nowMs);
             // Each lost answer costs a time-out of a few seconds.
             w.quiet(10000);
         }},
    };
}

class WindowTraces : public ::testing::TestWithParam<WindowScenario> {};

TEST_P(WindowTraces, TheExchangeIsAsRecorded) {
    const WindowScenario& s = GetParam();
    if (std::string(s.name).starts_with("win-flash") && !SampleImagePresent()) {
        GTEST_SKIP() << kNoSampleImages;
    }
    // s.logger() is called for each test, so every run builds its own configuration.
    WindowRig w(s.logger());
    s.run(w);
    ExpectGolden(s.name, w.trace);
}

// Each scenario's test name is its name with dashes turned to underscores.
INSTANTIATE_TEST_SUITE_P(Scenarios, WindowTraces, ::testing::ValuesIn(Scenarios()),
                         ScenarioTestName());

}  // namespace
}  // namespace kv::test
