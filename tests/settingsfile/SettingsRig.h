#pragma once

#include <gtest/gtest.h>

#include <string>

#include "sim/SimDefaults.h"
#include "support/TempFolder.h"
#include "support/VirtualLoggerRig.h"

namespace kv::test {

// The program on a virtual logger with factory settings, identified and with its setup block
// read: the state in which the settings panels open. The logger answers ten times faster than
// a real one so that a save of all sixteen groups takes a second.
class SettingsRig {
public:
    static sim::LoggerConfig FastLogger() {
        sim::LoggerConfig c;
        c.charTimeUs = 100;
        return c;
    }

    explicit SettingsRig(bool factorySettings = true, sim::LoggerConfig config = FastLogger())
        : rig(std::move(config)) {
        if (factorySettings) rig.logger.memory().loadFactorySettings();
    }

    // Start-up as the window runs it; true once the setup block is in.
    bool startUp() {
        engine.Form_Initialize();
        engine.Form_Load();
        return rig.settle() && engine.SetupLoaded;
    }

    // Runs until the save has ended; false when it did not within the guard.
    bool untilSaved() {
        for (int guard = 0; guard < 60000 && engine.settingsSave.running(); ++guard) rig.run(10);
        return !engine.settingsSave.running();
    }
    // Runs until the transfer has ended or stalled (the transmitter free while the file is
    // still being sent).
    bool untilLoaded() {
        for (int guard = 0; guard < 60000; ++guard) {
            if (!engine.LoadingFile) return rig.settle();
            if (!engine.xmt.busy()) return true;
            rig.run(10);
        }
        return false;
    }

    // The save panel opened and filled in as a user does, then "OK".
    void save(const std::string& name, bool all = true, int first = 1, int last = 1,
              bool setup = true) {
        SettingsSave& s = engine.settingsSave;
        s.btnSendAll_Click();
        form.txtSSfilename.text = name;
        s.CheckSSFile();
        if (all) {
            s.Option5_Click();
        } else {
            s.Option6_Click();
            form.Combo1.listIndex = first - 1;
            form.Combo2.listIndex = last - 1;
            form.optSSyes.value = setup;
            form.optSSno.value = !setup;
        }
        s.Command3_Click();
    }

    // The load panel opened on a file, then "OK".
    void load(const std::string& name) {
        SettingsLoad& l = engine.settingsLoad;
        l.Command6_Click();
        form.txtSUFfilename.text = name;
        l.txtSUFfilename_Enter();
        l.butContinueSUF_Click();
    }

    VirtualLoggerRig rig;
    sim::VirtualLogger& logger = rig.logger;
    FakeDialogs& dialogs = rig.dialogs;
    Engine& engine = rig.engine;
    Form& form = engine.form;
    TempFolder tmp;
};

}  // namespace kv::test
