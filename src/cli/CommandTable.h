#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Arguments.h"
#include "cli/Drive.h"
#include "cli/Json.h"

namespace kv::cli {

class Session;

// What a command's run gets: the session (connected to the logger when the command needs
// one), its arguments, and the result object it fills for stdout.
struct CommandContext {
    Session* session = nullptr;  // null for commands that need no logger
    const Arguments& args;
    JsonValue& result;
    std::ostream& err;
    std::ostream* out = nullptr;  // for a command that prints its own result
};

// A whole number the command takes, checked before the logger is looked for: `where` is "1" or
// "2" for a positional argument, or a flag's name ("--gain"). A flag that is not given is not
// checked unless `required`.
struct NumberRule {
    std::string where;
    int low = 0;
    int high = 0;
    std::string message;  // what the command says when the number is wrong
    bool required = true;
};

// One entry per command. A feature adds its command by adding one entry to the table
// (CommandTable.cpp) and its run function in a file of its own.
struct Command {
    std::string name;
    std::string usage;    // what follows the name: "HH:MM:SS", "[--time HH:MM:SS --date MM/DD/YY]"
    std::string summary;  // one line for the command list
    std::vector<FlagSpec> flags;  // its own flags; the common ones are added to every command
    size_t minPositionals = 0;
    size_t maxPositionals = 0;
    bool needsLogger = true;
    bool asksQuestions = false;  // takes --yes
    bool printsItself = false;   // writes its result to `out` instead of filling `result`
    bool usesHistory = false;    // takes --database without needing a logger
    // A flag with which the command does not wait for the logger's identification: the engine
    // starts as in demo mode, and the command itself says which port to use.
    std::string startsOfflineWith;
    // How long the whole command may take before the logger counts as not responding.
    std::chrono::seconds timeLimit{30};
    // Checked before the port is opened, so that a typing error costs no search.
    std::vector<NumberRule> numbers;
    // Returns the exit code; fills `result` when it succeeds.
    std::function<int(CommandContext&)> run;
};

const std::vector<Command>& Commands();

// "keldervox-cli: COMMAND: text" on the error stream; returns the wrong-use exit code.
int WrongUse(CommandContext& c, const std::string& command, const std::string& text);

// The flags every command takes that need a logger.
const std::vector<FlagSpec>& LoggerFlags();

std::string ProgramHelp();
std::string CommandHelp(const Command& command);

// The command's name brought to the front: options may come before it
// ("--simulate calibrate 3 ..."). Words without a command are returned as they are.
std::vector<std::string> CommandFirst(const std::vector<std::string>& words);

// The first of the command's number rules that its arguments break, as its message.
std::optional<std::string> BrokenNumberRule(const Command& command, const Arguments& args);

// The whole program: argv without the program name, the output streams. Returns the exit code.
// With --json a failure is printed on `out` as {"error": {"exit": N, "message": "..."}} besides
// its messages on `err`. A command that needs a logger runs on the drive `makeDrive` gives; by
// default the program's own (MakeRealDrive, which needs a QCoreApplication).
int RunCli(const std::vector<std::string>& words, std::ostream& out, std::ostream& err,
           const DriveFactory& makeDrive = {});

}  // namespace kv::cli
