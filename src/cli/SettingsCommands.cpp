#include "cli/SettingsCommands.h"

#include <cstdlib>
#include <optional>
#include <utility>

#include "cli/ExitCodes.h"
#include "cli/Progress.h"
#include "cli/Session.h"
#include "files/FileUtilities.h"

namespace kv::cli {

namespace {

constexpr int kGroupCount = 16;

// "A-B" with both groups 1 to 16; "A" alone is the range A to A.
std::optional<std::pair<int, int>> ParseGroupRange(const std::string& text) {
    auto group = [](const std::string& word) -> std::optional<int> {
        if (word.empty() || word.size() > 2) return std::nullopt;
        for (char ch : word) {
            if (ch < '0' || ch > '9') return std::nullopt;
        }
        const int n = std::stoi(word);
        if (n < 1 || n > kGroupCount) return std::nullopt;
        return n;
    };
    const size_t dash = text.find('-');
    const auto first = group(text.substr(0, dash));
    const auto last = dash == std::string::npos ? first : group(text.substr(dash + 1));
    if (!first || !last) return std::nullopt;
    return std::pair{*first, *last};
}

int UsageFailure(CommandContext& c, const std::string& text) {
    c.err << "keldervox-cli: " << text << std::endl;
    return kExitUsage;
}

}  // namespace

int RunSaveSettings(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    Form& f = e.form;
    SettingsSave& save = e.settingsSave;

    std::optional<std::pair<int, int>> range;
    if (const auto groups = c.args.value("--groups")) {
        range = ParseGroupRange(*groups);
        if (!range) return UsageFailure(c, "save-settings: --groups takes A-B, groups 1 to 16");
    }
    // Leaving the setup lines out is a choice of "Selected Settings"; alone it means them all.
    if (!range && c.args.has("--no-setup")) range = std::pair{1, kGroupCount};

    // The panel as the user would fill it in.
    if (const int code = s.act([&save] { save.btnSendAll_Click(); })) return code;
    if (!f.frmSS.visible) return kExitNoLogger;  // its box has said why
    const int code = s.act([&] {
        f.txtSSfilename.text = c.args.positionals.at(0);
        save.CheckSSFile();
        if (range) {
            save.Option6_Click();
            f.Combo1.listIndex = range->first - 1;
            f.Combo2.listIndex = range->second - 1;
            f.optSSyes.value = !c.args.has("--no-setup");
            f.optSSno.value = c.args.has("--no-setup");
        } else {
            save.Option5_Click();
        }
        if (c.args.has("--append")) save.optSSappend_Click();
        if (const auto descriptor = c.args.value("--descriptor")) f.txtSSwindow.text = *descriptor;
        save.Command3_Click();
    });
    if (code != 0) return code;
    if (!save.running()) {
        // Refused before anything was read: a name rule (its box has been shown).
        return kExitUsage;
    }

    Progress progress(c.err, s.drive().errorIsTerminal(), "save-settings");
    const int total = range ? std::abs(range->second - range->first) + 1 : kGroupCount;
    // A signal stops the save after the read in flight; nothing is written.
    bool interrupted = false;
    s.onInterrupt = [&](int signals) {
        interrupted = true;
        save.Stop();
        return signals > 1 ? kExitInterrupted : 0;
    };
    const int done = s.runUntil([&] {
        progress.update(static_cast<long long>(save.groupsSaved().size()), total);
        return !save.running() && (!interrupted || s.idle());
    });
    s.onInterrupt = nullptr;
    progress.finish();
    if (interrupted) {
        c.err << "keldervox-cli: save-settings: interrupted: nothing was written; "
              << (FileExists(c.args.positionals.at(0)) ? "the earlier file is unchanged"
                                                       : "no file was made")
              << std::endl;
        return kExitInterrupted;
    }
    if (done != 0) return done;
    if (save.holding()) return kExitFile;
    if (save.failed()) return kExitNoLogger;  // its box has said why

    JsonValue::Array groups;
    for (int g : save.groupsSaved()) groups.emplace_back(g);
    c.result.set("file", c.args.positionals.at(0));
    c.result.set("groups", groups);
    c.result.set("lines", save.linesWritten());
    return kExitDone;
}

int RunLoadSettings(CommandContext& c) {
    Session& s = *c.session;
    Engine& e = s.engine();
    Form& f = e.form;
    SettingsLoad& load = e.settingsLoad;

    const int code = s.act([&] {
        load.Command6_Click();
        f.txtSUFfilename.text = c.args.positionals.at(0);
        load.txtSUFfilename_Enter();
        load.butContinueSUF_Click();
    });
    if (code != 0) return code;
    if (!e.LoadingFile && !load.completed()) {
        // The panel's display says why the file is not sent.
        c.err << f.Label19.caption << " " << f.lblSUFxfer.caption << std::endl;
        return kExitFile;
    }

    Progress progress(c.err, s.drive().errorIsTerminal(), "load-settings");
    bool stalled = false;
    // A signal stops the transfer once the logger has taken the line in flight.
    bool interrupted = false;
    s.onInterrupt = [&](int signals) {
        interrupted = true;
        load.Stop();
        return signals > 1 ? kExitInterrupted : 0;
    };
    const int done = s.runUntil([&] {
        progress.update(load.linesSent(), load.linesTotal());
        // Between lines the next one is always on its way; a free transmitter while the file
        // is being sent means the logger did not take a line.
        stalled = e.LoadingFile && !e.xmt.busy();
        return !e.LoadingFile || stalled;
    });
    s.onInterrupt = nullptr;
    progress.finish();
    if (interrupted) {
        c.err << "keldervox-cli: load-settings: interrupted: " << load.linesReached() << " of "
              << load.linesTotal() << " lines of the file reached the Keldervox" << std::endl;
        return kExitInterrupted;
    }
    if (done != 0) return done;
    if (load.cut()) return kExitNoLogger;  // the line was lost; its box said how far it got
    if (stalled) {
        c.err << "keldervox-cli: load-settings: the Keldervox did not accept line "
              << load.linesSent() << " of " << load.linesTotal() << ": " << f.lblSUFxfer.caption
              << std::endl;
        return kExitNoLogger;
    }
    c.result.set("sent", load.linesSent());
    return kExitDone;
}

}  // namespace kv::cli
