#include "cli/SetupOptionCommands.h"

#include <cstdio>

#include "cli/ExitCodes.h"
#include "cli/Session.h"
#include "link/FirmwareVersion.h"
#include "link/HiddenCommands.h"
#include "link/IdentificationFields.h"

namespace kv::cli {

namespace {

// The version as the window writes it ("3.16").
std::string VersionText(double version) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", version);
    return text;
}

const std::string& Chosen(const OptionButton& a, const OptionButton& b) {
    return a.value ? a.caption : b.caption;
}

JsonValue Strings(const std::vector<std::string>& lines) {
    JsonValue::Array items;
    for (const std::string& line : lines) items.emplace_back(line);
    return items;
}

}  // namespace

int RunIdentify(CommandContext& c) {
    const Engine& e = c.session->engine();
    // The label as the window shows it, and its parts for scripts that file by serial number.
    const IdentificationFields fields = SplitIdentification(e.SNstring);
    c.result.set("label", e.form.lblKeldervox.caption);
    c.result.set("serial", fields.serial);
    c.result.set("firmware", VersionText(e.FirmwareVersion));
    c.result.set("maker", fields.maker);
    return kExitDone;
}

int RunGetSetup(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    if (!HasSetupBlock(e.FirmwareVersion)) {
        // The user would press "UPDATE  Displays", which says why nothing can be read.
        const int code = s.act([&e] { e.search.Command4_Click(); });
        return code != 0 ? code : kExitNoLogger;
    }
    // The setup block has just been read after the identification; the tab shows it.
    const Form& f = e.form;
    const SetupOptions& setup = e.setup;
    c.result.set("voltage", f.cmbVoltage.text());
    c.result.set("warmup", f.cmbWarmUp.text());
    c.result.set("backlight", Chosen(f.optSetInterval, f.optBkLghtMan));
    c.result.set("backlight_time",
                 f.optSetInterval.value ? JsonValue(f.cmbBLTime.text()) : JsonValue());
    c.result.set("backlight_power", Chosen(f.optLow, f.optHigh));
    c.result.set("interval", f.txtLogInterval.text);
    c.result.set("display", Chosen(f.optTitle, f.optDateTime));
    // In the order a settings file holds them.
    c.result.set("lines",
                 Strings({setup.SavedVoltageCmd, setup.SavedWarmUpCmd, setup.SavedBacklightCmd,
                          setup.SavedIntervalCmd, setup.SavedDisplayCmd}));
    return kExitDone;
}

int RunSetClock(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    Form& f = e.form;
    SetupOptions& setup = e.setup;
    const auto time = c.args.value("--time");
    const auto date = c.args.value("--date");

    std::vector<std::string> sent;
    int code = 0;
    if (!time && !date) {
        // "PC Time" is chosen from the start; "Send" takes the computer's clock.
        code = s.send([&setup] { setup.SendDateTimeNow(); }, sent);
    } else {
        // "Manual Entry" fills both boxes from the clock shown; what is given replaces it.
        code = s.send(
            [&] {
                f.optManualTime.value = true;
                f.optPCTime.value = false;
                setup.optManualTime_Click();
                if (time) {
                    f.txtTime.text = *time;
                    setup.txtTime_Change();
                }
                if (date) {
                    f.txtDate.text = *date;
                    setup.txtDate_Change();
                }
                setup.SendDateTimeNow();
            },
            sent);
    }
    if (code != 0) return code;
    std::vector<std::string> clockLines;
    for (const std::string& line : sent) {
        if (line.starts_with("STM ") || line.starts_with("SDT ")) clockLines.push_back(line);
    }
    // The date goes only after the time was taken; both must have been.
    if (clockLines.size() != 2 || !clockLines.back().starts_with("SDT ")) return kExitNoLogger;
    c.result.set("sent", Strings(clockLines));
    return kExitDone;
}

int RunSetInterval(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    const std::string interval = c.args.positionals.at(0);
    // The interval box also takes the window's service words; this command only sets intervals.
    if (HiddenCommands::IsHiddenCommand(interval)) {
        c.err << "keldervox-cli: set-interval: " << interval << " is not an interval" << std::endl;
        return kExitUsage;
    }
    std::vector<std::string> sent;
    const int code = s.send(
        [&e, &interval] {
            e.form.txtLogInterval.text = interval;
            e.setup.txtLogInterval_Change();
            e.setup.IntervalEntered(true);
        },
        sent);
    if (code != 0) return code;
    if (sent.empty() || !sent.back().starts_with("TBW ")) return kExitNoLogger;
    c.result.set("sent", sent.back());
    return kExitDone;
}

}  // namespace kv::cli
