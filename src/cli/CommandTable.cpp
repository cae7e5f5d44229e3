/*
 * Turns the program's command line into one run of a command. RunCli first moves a command named
 * after leading options to the front. RunCommand checks the words against the command's table
 * entry (its flags, the number of positionals, the port and database options, the number rules).
 * It then either opens a session, connects and runs the command, or runs the command without a
 * session, and prints the result as text or JSON. After a session, TellWhereRecorded writes the
 * history entries and may turn success into exit 6. With --json, a failure is also printed on
 * standard output as an error object.
 */
#include "cli/CommandTable.h"

#include <QCoreApplication>
#include <cctype>
#include <optional>

#include "cli/CalibrationCommands.h"
#include "cli/ErrorLines.h"
#include "cli/ExitCodes.h"
#include "cli/FirmwareCommands.h"
#include "cli/GroupCommands.h"
#include "cli/HistoryCommands.h"
#include "cli/RecordsCommands.h"
#include "cli/Session.h"
#include "cli/SettingsCommands.h"
#include "cli/SetupOptionCommands.h"
#include "qthistory/OpenHistoryStore.h"
#include "qthistory/SqlHistoryStore.h"

namespace kv::cli {

namespace {

using namespace std::chrono_literals;

// AllFlags gives every command --json and --help. --yes, --database, the logger flags and
// --simulate-firmware are added only where the command's entry calls for them.
const FlagSpec kHelpFlag{"--help", "", "this command's flags"};
const FlagSpec kJsonFlag{"--json", "", "print the result as one JSON object"};
const FlagSpec kDatabaseFlag{"--database", "FILE.sqlite|postgresql://USER@HOST[:PORT]/DB?...",
                             "where the history is kept (default: KELDERVOX_DATABASE, else the "
                             "local file); keep the password in PGPASSWORD, ~/.pgpass or a "
                             "service file"};
const FlagSpec kYesFlag{"--yes", "", "answer Yes to the questions the window would ask"};
// For trials without hardware: the virtual logger's firmware version (e.g. 3.05).
const FlagSpec kSimFirmwareFlag{"--simulate-firmware", "VERSION", ""};

// Every usage message and help text begins with this name.
constexpr const char* kProgram = "keldervox-cli";

// Shared by the number rules of the commands whose first positional is a group.
const char* const kGroupRule = "the group is a number from 1 to 16";

// This order is the order CommandHelp lists the flags: the command's own first, --help last.
// findFlag returns the first match, so a command flag that repeats a common name is found at its
// own entry.
std::vector<FlagSpec> AllFlags(const Command& command) {
    std::vector<FlagSpec> flags = command.flags;
    if (command.asksQuestions) flags.push_back(kYesFlag);
    if (command.needsLogger) {
        const auto& common = LoggerFlags();
        flags.insert(flags.end(), common.begin(), common.end());
        flags.push_back(kSimFirmwareFlag);
    }
    if (command.needsLogger || command.usesHistory) flags.push_back(kDatabaseFlag);
    flags.push_back(kJsonFlag);
    flags.push_back(kHelpFlag);
    return flags;
}

// Exact, case-sensitive match on the name. nullptr lets callers treat the word as an unknown
// command or as no command at all.
const Command* FindCommand(const std::string& name) {
    for (const Command& c : Commands()) {
        if (c.name == name) return &c;
    }
    return nullptr;
}

// Errors found before the command runs carry a hint to its --help, or to the program's help when
// no command is named. WrongUse, for errors found inside a command, gives no hint. Both return
// exit 2.
int UsageError(std::ostream& err, const std::string& text, const std::string& command = {}) {
    err << kProgram << ": " << text << "\n";
    err << "Try '" << kProgram << (command.empty() ? "" : " " + command) << " --help'."
        << std::endl;
    return kExitUsage;
}

}  // namespace

int WrongUse(CommandContext& c, const std::string& command, const std::string& text) {
    c.err << kProgram << ": " << command << ": " << text << std::endl;
    return kExitUsage;
}

// The two ways of reaching a logger. AllFlags adds them only to commands that need a logger, and
// RunCommand refuses both at once.
const std::vector<FlagSpec>& LoggerFlags() {
    static const std::vector<FlagSpec> flags{
        {"--port", "DEVICE", "the logger's serial device or pseudo-terminal (the only port tried)"},
        {"--simulate", "", "talk to the built-in virtual logger"},
    };
    return flags;
}

// Built once, on the first call. Each entry's numbers are rules that BrokenNumberRule checks
// before the command runs. A rule names where its value is (a flag, or a positional's 1-based
// index written as digits, "1" being the first), its bounds, its message and whether a missing
// value is an error. The entries' order is the order ProgramHelp lists them.
const std::vector<Command>& Commands() {
    // calibrate's number rules repeat the checks RunCalibrate makes itself, so a bad --order or
    // --gain is refused before any session opens or port is searched.
    static const std::vector<Command> table{
        {.name = "identify", .summary = "find and identify the logger", .run = RunIdentify},
        {.name = "get-setup", .summary = "read the logger's setup options", .run = RunGetSetup},
        {.name = "set-clock",
         .usage = "[--time HH:MM:SS] [--date MM/DD/YY]",
         .summary = "set the logger's clock: the computer's clock, or the given time and date",
         .flags = {{"--time", "HH:MM:SS", "the time, 24-hour (\"Manual Entry\")"},
                   {"--date", "MM/DD/YY", "the date (\"Manual Entry\")"}},
         .run = RunSetClock},
        {.name = "set-interval",
         .usage = "HH:MM:SS",
         .summary = "set the logging interval, 00:00:01 to 99:59:59",
         .minPositionals = 1,
         .maxPositionals = 1,
         .run = RunSetInterval},
        {.name = "read-group",
         .usage = "N [--decimal]",
         .summary = "read group N (1 to 16) with the coefficients of all four gain sets",
         .flags = {{"--decimal", "", "coefficients in the \"Dec.\" form instead of \"S.N.\""}},
         .minPositionals = 1,
         .maxPositionals = 1,
         .timeLimit = 60s,
         .numbers = {{"1", 1, 16, kGroupRule, true}},
         .run = RunReadGroup},
        {.name = "write-coefficient",
         .usage = "N --gain G --order K VALUE [--mA]",
         .summary = "type VALUE into a coefficient box of group N and press Enter",
         .flags = {{"--gain", "G", "the gain set, 1 to 4 (a range in use)"},
                   {"--order", "K", "the order, 0 to 3"},
                   {"--mA", "", "VALUE in the milliamp view (\"mA\") instead of \"mV\""}},
         .minPositionals = 2,
         .maxPositionals = 2,
         .timeLimit = 60s,
         .numbers = {{"1", 1, 16, kGroupRule, true},
                     {"--gain", 1, 4, "--gain is a gain set from 1 to 4", true},
                     {"--order", 0, 3, "--order is an order from 0 to 3", true}},
         .run = RunWriteCoefficient},
        {.name = "download",
         .usage = "[FILE] [--sequential | --group N] [--append] [--verify] [--import] [--yes]",
         .summary = "download the logger's records into FILE (without FILE: the records tab's "
                    "file in its default folder)",
         .flags = {{"--sequential", "",
                    "all records sorted by group (\"All Records, "
                    "Sequentially\")"},
                   {"--group", "N", "the records of group N only (\"Selected Group Only\")"},
                   {"--append", "", "add to an existing FILE instead of replacing it"},
                   {"--verify", "",
                    "read the records twice and compare (\"Read twice and compare\"); about "
                    "twice as long"},
                   {"--import", "",
                    "keep the downloaded records in the database too (each record once; a cut "
                    "download imports what it received)"}},
         .minPositionals = 0,
         .maxPositionals = 1,
         .asksQuestions = true,
         // Counted from the last record received: a download lasts as long as it has records.
         .timeLimit = 60s,
         .numbers = {{"--group", 1, 16, "--group is a group number from 1 to 16", false}},
         .run = RunDownload},
        {.name = "delete-records",
         .usage = "--yes",
         .summary = "erase every record stored in the logger (CSD)",
         .asksQuestions = true,
         .run = RunDeleteRecords},
        {.name = "flash",
         .usage = "IMAGE [--recover] [--backup FILE] [--yes]",
         .summary = "replace the logger's operating system from an Intel HEX image",
         .flags = {{"--recover", "",
                    "for a logger whose upgrade was cut short: no identification, wait for "
                    "its loader"},
                   {"--backup", "FILE", "save all the logger's settings to FILE before the erase"}},
         .minPositionals = 1,
         .maxPositionals = 1,
         .asksQuestions = true,
         .startsOfflineWith = "--recover",
         // Counted again from every packet the loader takes; the first part is the user's
         // time to put the logger into its loader, or an erased logger's to announce it.
         .timeLimit = 600s,
         .run = RunFlash},
        {.name = "records",
         .usage = "FILE [--csv OUT] | import FILE --serial S | --serial S [--group N] "
                  "[--since T] [--until T] [--csv OUT | --gaps]",
         .summary = "summarise a downloaded record file per group, or export it as CSV; "
                    "'import' adds a file's records to the database, each record once; with "
                    "--serial, the database's records of that logger",
         .flags = {{"--csv", "OUT", "write the records as CSV to OUT instead of the summary"},
                   {"--serial", "S", "the logger's serial number (import; the database's records)"},
                   {"--group", "N", "the database's records of group N only"},
                   {"--since", "T",
                    "records at or after T on the logger's clock (2026-03-01, or "
                    "2026-03-01T10:00:00)"},
                   {"--until", "T", "records before T (a date alone: up to the end of that day)"},
                   {"--gaps", "",
                    "list per group the spans with no record, longer than its logging interval"}},
         .minPositionals = 0,
         .maxPositionals = 2,
         .needsLogger = false,
         .printsItself = true,
         .usesHistory = true,
         .numbers = {{"--group", 1, 16, "--group is a group number from 1 to 16", false}},
         .run = RunRecords},
        {.name = "save-settings",
         .usage = "FILE [--groups A-B] [--no-setup] [--append] [--descriptor TEXT]",
         .summary = "save the logger's settings to a settings file (all of them without --groups)",
         .flags = {{"--groups", "A-B",
                    "only groups A to B (\"Selected Settings\"; A above B "
                    "saves downwards)"},
                   {"--no-setup", "", "leave the setup options out (all groups without --groups)"},
                   {"--append", "", "add to an existing settings file instead of replacing it"},
                   {"--descriptor", "TEXT", "the descriptor line (empty: none)"}},
         .minPositionals = 1,
         .maxPositionals = 1,
         .asksQuestions = true,
         .timeLimit = 900s,
         .run = RunSaveSettings},
        {.name = "load-settings",
         .usage = "FILE",
         .summary = "program the logger from a settings file",
         .minPositionals = 1,
         .maxPositionals = 1,
         .asksQuestions = true,
         .timeLimit = 900s,
         .run = RunLoadSettings},
        {.name = "fit",
         .usage = "POINTS.csv --order K [--force yes|no]",
         .summary = "fit an equation to calibration points (reading,concentration per line)",
         .flags = {{"--order", "K", "the order of the equation, 1 to 3"},
                   {"--force", "yes|no", "through the point of the smallest reading (yes)"}},
         .minPositionals = 1,
         .maxPositionals = 1,
         .needsLogger = false,
         .run = RunFit},
        {.name = "calibrate",
         .usage = "N --gain G POINTS.csv --order K [--force yes|no] [--mA]",
         .summary = "fit calibration points and program the equation into group N, gain G",
         .flags = {{"--gain", "G", "the gain range, 1 to 4"},
                   {"--order", "K", "the order of the equation, 1 to 3"},
                   {"--force", "yes|no", "through the point of the smallest reading (yes)"},
                   {"--mA", "", "the readings are in mA"}},
         .minPositionals = 2,
         .maxPositionals = 2,
         .timeLimit = 90s,
         .numbers = {{"1", 1, 16, kGroupRule, true},
                     {"--gain", 1, 4, "--gain must be 1 to 4", true},
                     {"--order", 1, 3, "--order must be 1, 2 or 3", true}},
         .run = RunCalibrate},
        {.name = "history",
         .usage = "[push | verify | certificate ID OUT.pdf] [--serial S] [--group N] "
                  "[--kind calibration|download|upgrade|load] [--since T] [--until T] "
                  "[--json|--csv]",
         .summary = "list the calibration history, newest first; 'push' sends the local "
                    "entries to --database; 'verify' checks every entry's hash chain; "
                    "'certificate' writes a calibration's certificate",
         .flags = {{"--serial", "S", "the entries of this logger only"},
                   {"--group", "N", "the calibrations of group N only"},
                   {"--kind", "KIND", "calibration, download, upgrade or load"},
                   {"--since", "T", "entries at or after T (2026-03-01, or 2026-03-01T10:00:00Z)"},
                   {"--until", "T", "entries before T (a date alone: up to the end of that day)"},
                   {"--csv", "", "one line per entry, comma-separated, with the coefficients"},
                   {"--local", "FILE.sqlite", "push: the local history (default: the local file)"}},
         .maxPositionals = 3,
         .needsLogger = false,
         .printsItself = true,
         .usesHistory = true,
         .numbers = {{"--group", 1, 16, "--group is a group number from 1 to 16", false}},
         .run = RunHistory},
    };
    // A reference to the static table, so the pointers FindCommand hands out stay valid.
    return table;
}

// Names are padded to a 21-character column: "  identify " has 11 characters and gets 10 blanks. A
// longer head would be left as is and push its summary right.
std::string ProgramHelp() {
    std::string text = std::string("Usage: ") + kProgram +
                       " COMMAND [ARGUMENTS] [--port DEVICE | --simulate] [--json]\n"
                       "       " +
                       kProgram +
                       " --version\n"
                       "Drives a Keldervox logger as the window does, from scripts.\n\nCommands:\n";
    for (const Command& c : Commands()) {
        std::string head = "  " + c.name + " ";
        if (head.size() < 21) head.resize(21, ' ');
        text += head + c.summary + "\n";
    }
    text += "\n'" + std::string(kProgram) +
            " COMMAND --help' lists a command's flags.\n"
            "Options may come before or after the command.\n"
            "Without --port or --simulate every serial port is searched (the window's "
            "remembered port\nchoice is not used).\n"
            "Messages the window would show go to standard error as \"Title: text\"; a port "
            "that fails says why.\nWith --json a failure is printed on standard output as "
            "{\"error\": {\"exit\": N, \"message\": \"...\"}}.\n\n"
            "Commands that record in the calibration history say where the entry went: "
            "\"history\": \"database\" or \"journal\".\n\n"
            "Exit codes: 0 done; 1 no such history entry; 2 wrong use or refused entry; 3 logger "
            "not found, not\nresponding, or gave up; 4 file error; 5 a question was not "
            "answered; 6 done, but look at the\nresult: for example done on the logger, but not "
            "recorded (the history entry could be kept\nnowhere), a history entry that fails "
            "verification, or record lines that are damaged or\nnot confirmed by a second read "
            "(named in the result and on standard error).\n";
    return text;
}

// The summary becomes a sentence: its first letter is raised and a full stop is added.
std::string CommandHelp(const Command& command) {
    std::string text = std::string("Usage: ") + kProgram + " " + command.name;
    if (!command.usage.empty()) text += " " + command.usage;
    std::string sentence = command.summary;
    if (!sentence.empty())
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    text += " [flags]\n" + sentence + ".\n\nFlags:\n";
    for (const FlagSpec& f : AllFlags(command)) {
        // --simulate-firmware has an empty help and is left out here, though ParseArguments still
        // accepts it.
        if (f.help.empty()) continue;  // for trials only
        std::string head = "  " + f.name + (f.valueName.empty() ? "" : " " + f.valueName);
        // "  --port DEVICE" has 15 characters and is padded to 22 before its help.
        if (head.size() < 22) head.resize(22, ' ');
        text += head + " " + f.help + "\n";
    }
    return text;
}

// Lets options come before the command. Leading words that begin with "-" are skipped, two at a
// time when the flag takes a value in any command. For example, ["--port", "DEV", "identify",
// "--json"] stops at index 2 and becomes ["identify", "--port", "DEV", "--json"].
std::vector<std::string> CommandFirst(const std::vector<std::string>& words) {
    size_t i = 0;
    while (i < words.size() && words[i].starts_with("-") && words[i] != "--") {
        bool takesValue = false;
        for (const Command& c : Commands()) {
            for (const FlagSpec& f : AllFlags(c)) {
                // The test spans all commands, so "--csv" counts as taking a value (it does in
                // records) even before history, where it is a switch. The word after it is then
                // skipped as well.
                takesValue = takesValue || (f.name == words[i] && !f.valueName.empty());
            }
        }
        i += takesValue ? 2 : 1;
    }
    // The words stay unchanged when nothing was skipped, when the skipping ran past the end, or
    // when the word reached is no command. RunCommand then reports a leading option as an unknown
    // command.
    if (i == 0 || i >= words.size() || FindCommand(words[i]) == nullptr) return words;
    std::vector<std::string> ordered{words[i]};
    ordered.insert(ordered.end(), words.begin(), words.begin() + static_cast<long>(i));
    ordered.insert(ordered.end(), words.begin() + static_cast<long>(i) + 1, words.end());
    return ordered;
}

// The first broken rule's message, in table order; nullopt when every rule holds.
std::optional<std::string> BrokenNumberRule(const Command& command, const Arguments& args) {
    for (const NumberRule& rule : command.numbers) {
        std::optional<std::string> text;
        if (rule.where.starts_with("-")) {
            text = args.value(rule.where);
        } else {
            // where "1" becomes index 0.
            const size_t index = static_cast<size_t>(std::stoi(rule.where)) - 1;
            if (index < args.positionals.size()) text = args.positionals[index];
        }
        // A rule that is not required is checked only when its value is there. A required one that
        // is missing fails, because WholeNumber rejects the empty text.
        if (!text && !rule.required) continue;
        if (!WholeNumber(text.value_or(""), rule.low, rule.high)) return rule.message;
    }
    return std::nullopt;
}

namespace {

// The command's entries are written now, also what it left open (a chain cut short, a finished
// transfer), so that its result says where they went: "database", or "journal" when one waits
// there. An entry kept nowhere turns a done command into exit 6: done on the logger, but not
// recorded.
int TellWhereRecorded(history::Recorder& recorder, int code, JsonValue& result, std::ostream& err) {
    // ProgramEnding comes first so that outcomes() also counts the entries it writes.
    recorder.ProgramEnding();
    const history::Recorder::Outcomes& kept = recorder.outcomes();
    // A command that recorded nothing gets no "history" field and keeps its code.
    if (kept.total() == 0) return code;
    // One entry kept nowhere outweighs the rest. "journal" is reported when any entry waits there,
    // and "database" only when all of them went there.
    const char* where = kept.nowhere > 0 ? "nowhere" : kept.journal > 0 ? "journal" : "database";
    result.set("history", where);
    // Only a command that otherwise succeeded becomes exit 6; a failing code is passed on
    // unchanged.
    if (kept.nowhere == 0 || code != kExitDone) return code;
    err << kProgram << ": done on the logger, but not recorded: " << kept.nowhere
        << (kept.nowhere == 1 ? " history entry" : " history entries")
        << " could be kept neither in the database nor in its journal (see above)." << std::endl;
    return kExitAttention;
}

// The command itself; `failure` receives what a failed session's boxes said.
int RunCommand(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
               const DriveFactory& makeDrive, std::string& failure) {
    // No words at all is wrong use, so the help goes to standard error.
    if (words.empty()) {
        err << ProgramHelp();
        return kExitUsage;
    }
    // CommandFirst has already reordered the words, so "--help identify" arrives as "identify
    // --help" and prints that command's help instead.
    if (words[0] == "--help" || words[0] == "-h" || words[0] == "help") {
        out << ProgramHelp();
        return kExitDone;
    }
    if (words[0] == "--version") {
        out << kProgram << " " << QCoreApplication::applicationVersion().toStdString() << "\n";
        return kExitDone;
    }
    const Command* command = FindCommand(words[0]);
    if (command == nullptr) return UsageError(err, "unknown command " + words[0]);

    // The command name is dropped, and the rest is parsed against the full list from AllFlags.
    const auto parsed = ParseArguments({words.begin() + 1, words.end()}, AllFlags(*command));
    if (const auto* error = std::get_if<std::string>(&parsed)) {
        return UsageError(err, command->name + ": " + *error, command->name);
    }
    const Arguments& args = std::get<Arguments>(parsed);
    // --help wins over every check below, even a wrong number of positionals.
    if (args.has("--help")) {
        out << CommandHelp(*command);
        return kExitDone;
    }
    const size_t n = args.positionals.size();
    // The bounds come from the entry: fit needs exactly one positional, and history takes at most
    // three.
    if (n < command->minPositionals || n > command->maxPositionals) {
        return UsageError(err, command->name + ": wrong number of arguments", command->name);
    }
    // These checks need no logger, so wrong use is refused before a session opens or a port is
    // searched.
    if (args.has("--port") && args.has("--simulate")) {
        return UsageError(err, "--port and --simulate exclude each other", command->name);
    }
    // An empty device would quietly fall back to searching every port.
    if (const auto device = args.value("--port");
        device && device->find_first_not_of(" \t") == std::string::npos) {
        return UsageError(err, "--port needs a device, for example --port /dev/ttyUSB0",
                          command->name);
    }
    if (const auto database = args.value("--database")) {
        std::string error;
        // The address is only checked here. The session receives the text itself through
        // options.database.
        if (!ParseDatabaseAddress(*database, error)) {
            return UsageError(err, "--database: " + error, command->name);
        }
    }
    if (const auto broken = BrokenNumberRule(*command, args)) {
        return UsageError(err, command->name + ": " + *broken, command->name);
    }

    JsonValue result = JsonValue::object();
    int code = kExitDone;
    if (command->needsLogger) {
        SessionOptions options;
        // An absent --port leaves the device empty, which the help text describes as searching
        // every port. An empty --port given by the user was refused above.
        options.device = args.value("--port").value_or("");
        options.simulate = args.has("--simulate");
        options.simulateFirmware = args.value("--simulate-firmware").value_or("");
        options.answerYes = args.has("--yes");
        options.timeLimit = command->timeLimit;
        options.database = args.value("--database");
        Session session(options, err, makeDrive(options));
        session.engine().history.program = std::string(kProgram) + " " + command->name;
        SetAuditIdentity(session.engine().history);
        // With the flag named by startsOfflineWith ("--recover" for flash), the session starts
        // without connecting.
        const bool offline =
            !command->startsOfflineWith.empty() && args.has(command->startsOfflineWith);
        code = offline ? session.startOffline() : session.connect();
        if (code == kExitDone) {
            CommandContext context{&session, args, result, err};
            code = command->run(context);
        }
        // Taken even when connecting failed, so RunCli can report what the session's boxes said.
        failure = session.dialogs().failureText();
        // Runs after a failed connect or command too, so the entries left open are still written.
        code = TellWhereRecorded(session.engine().history, code, result, err);
    } else {
        // Without a session, the command also gets the output stream, for the commands that print
        // themselves.
        CommandContext context{nullptr, args, result, err, &out};
        code = command->run(context);
    }
    // Failures print nothing here, and neither do commands that print themselves (records,
    // history). Exit 6 still prints its result, which says what to look at.
    if ((code != kExitDone && code != kExitAttention) || command->printsItself) return code;
    out << (args.has("--json") ? result.dump() + "\n" : result.text()) << std::flush;
    return code;
}

// Looks at the words as given and stops at "--", so a "--json" after it is a positional and does
// not turn the failure into JSON.
bool WantsJson(const std::vector<std::string>& words) {
    for (const std::string& w : words) {
        if (w == "--") return false;
        if (w == "--json") return true;
    }
    return false;
}

}  // namespace

int RunCli(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
           const DriveFactory& makeDrive) {
    ErrorLines lines(err);
    std::string failure;
    const int code = RunCommand(CommandFirst(words), out, lines.stream(),
                                makeDrive ? makeDrive : DriveFactory(MakeRealDrive), failure);
    lines.stream().flush();
    // Exit 6 comes with its result, which says what to look at.
    if (code == kExitDone || code == kExitAttention || !WantsJson(words)) return code;
    // A script reads why it failed from the same place as the result.
    if (failure.empty()) failure = lines.failureLine();
    JsonValue error = JsonValue::object();
    error.set("exit", code);
    error.set("message", failure);
    JsonValue top = JsonValue::object();
    top.set("error", std::move(error));
    // With --json, an unknown command, for example, prints {"error": {"exit": 2, "message": ...}}
    // on standard output, besides its message on standard error.
    out << top.dump() << "\n" << std::flush;
    return code;
}

}  // namespace kv::cli
