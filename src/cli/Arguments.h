#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kv::cli {

// One flag a command takes: a switch ("--json") or a flag with a value ("--time HH:MM:SS").
struct FlagSpec {
    std::string name;       // with its dashes: "--time"
    std::string valueName;  // "HH:MM:SS"; empty for a switch
    std::string help;
};

struct Arguments {
    std::vector<std::string> positionals;
    std::map<std::string, std::string> values;
    std::set<std::string> switches;

    bool has(const std::string& flag) const {
        return switches.contains(flag) || values.contains(flag);
    }
    std::optional<std::string> value(const std::string& flag) const;
};

// "-0.5", "-3", "-.5", "-1e-3": a value, not an option.
bool IsNegativeNumber(std::string_view arg);

// A whole number from low to high written in decimal digits ("7", not "7.0" or "+7").
std::optional<int> WholeNumber(std::string_view text, int low, int high);

// The words after the command name. A flag's value is the next word unless that is one of the
// command's own options or "--" ("--time -1:00:00" is the flag and its value, "--port --json"
// a flag without its value); "--flag=value" works too; "--" ends the flags. A word beginning
// with "-" is a value when it reads as a number. Returns the error text for anything else that
// begins with "-", for a flag without its value, and for a flag given twice.
std::variant<Arguments, std::string> ParseArguments(const std::vector<std::string>& words,
                                                    const std::vector<FlagSpec>& flags);

}  // namespace kv::cli
