#include "cli/FirmwareCommands.h"

#include "cli/ExitCodes.h"
#include "cli/Progress.h"
#include "cli/Session.h"

namespace kv::cli {

namespace {

// With --simulate nobody can press the virtual logger's buttons: the command plays the
// technician's sequence once the instructions have been shown this long, as the window does.
constexpr std::chrono::milliseconds kSimButtonsDelay{3000};

}  // namespace

std::string FlashInterruptText(int signals, const std::string& where,
                               const std::string& recoverLine) {
    if (signals == 1) {
        return "flash: the firmware transfer goes on (" + where +
               "): stopped now, the Keldervox would be left without firmware. A second Ctrl-C "
               "abandons it, leaving the logger in its loader.";
    }
    return "keldervox-cli: firmware transfer abandoned at " + where +
           ": the Keldervox has no firmware and waits in its loader (it announces it when "
           "switched on). To recover it: " +
           recoverLine + "  (or Help > Upgrade Firmware... in the window)";
}

int RunFlash(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    const std::string image = c.args.positionals.at(0);

    // The window's upgrade starts from a notice with "OK" and "CANCEL"; --yes presses "OK".
    Dialogs::Answer answer = Dialogs::Answer::Cancel;
    if (const int code = s.act([&] {
            answer = e.Msg("Send 'New Keldervox Operating System' to Keldervox?\r" + image,
                           "Upgrade Notice", Dialogs::Buttons::OkCancel, Dialogs::Icon::Warning);
        })) {
        return code;
    }
    if (answer != Dialogs::Answer::Ok) return kExitUnanswered;

    // A recovery starts as "Upgrade Firmware..." in the window's demo mode: no identification,
    // the port opened for the loader's announcement. The built-in logger is then one whose
    // upgrade was cut short.
    const bool recover = c.args.has("--recover");
    if (recover && s.loggerButtons()) s.loggerButtons()->eraseFirmware();

    // The image is checked whole before the user is sent to the logger's buttons; the
    // instructions page is then written out by the session, as the panel shows it.
    // --backup ticks the file page's backup box with that name; without it the box is clear.
    const auto backup = c.args.value("--backup");
    e.firmware.backupFirst = backup.has_value();
    e.firmware.backupName = backup.value_or("");
    bool ready = false;
    if (const int code = s.act([&] { ready = e.firmware.FlashImage(image, recover); })) {
        return code;
    }
    if (!ready) return kExitFile;
    if (e.firmware.backingUp()) {
        std::size_t groups = 0;
        const int code = s.runUntil([&] {
            if (e.settingsSave.groupsSaved().size() != groups) {
                groups = e.settingsSave.groupsSaved().size();
                s.keepAlive();
            }
            return !e.firmware.backingUp();
        });
        if (code != 0) return code;
        // Not written: its box has said why, and nothing has been erased.
        if (!e.loader.imageHeld()) return kExitFile;
        c.result.set("backup", *backup);
    }
    const int records = e.loader.recordsTotal() - 1;  // the end record goes as one 00 byte

    if (LoggerButtons* buttons = s.loggerButtons(); buttons && !recover) {
        s.drive().later(kSimButtonsDelay, [buttons] { buttons->pressLoaderButtons(); });
    }

    // Once the loader has erased the logger, stopping leaves it without firmware: the first
    // signal only says so, the second abandons the transfer and says how to come back.
    const std::string recoverLine = "keldervox-cli flash " + image + " --recover --yes --port " +
                                    c.args.value("--port").value_or("DEVICE");
    s.onInterrupt = [&](int signals) {
        if (e.Upgrade < 2) {
            c.err << "keldervox-cli: interrupted before the transfer: nothing has been erased."
                  << std::endl;
            return kExitInterrupted;
        }
        const std::string where = "record " + std::to_string(e.loader.recordsSent()) + " of " +
                                  std::to_string(e.loader.recordsTotal());
        c.err << FlashInterruptText(signals, where, recoverLine) << std::endl;
        if (signals == 1) return kExitDone;
        return kExitInterrupted;
    };

    // The time limit runs while the user puts the logger into its loader, and again from every
    // packet the loader takes.
    Progress progress(c.err, s.drive().errorIsTerminal(), "flash");
    int sent = -1;
    const int code = s.runUntil([&] {
        if (e.Upgrade > 1 && e.loader.recordsSent() != sent) {
            sent = e.loader.recordsSent();
            s.keepAlive();
            progress.update(sent, e.loader.recordsTotal());
        }
        return e.loader.result != UpgradeResult::None;
    });
    if (code != 0) return code;
    if (e.loader.result != UpgradeResult::Completed) return kExitNoLogger;
    progress.update(1, 1);
    progress.finish();
    c.result.set("records", records);
    return kExitDone;
}

}  // namespace kv::cli
