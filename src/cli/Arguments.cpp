/*
 * Splits a command's words into positionals, flag values and switches against a list of FlagSpecs,
 * and reads bounded whole numbers. ParseArguments tests each word with IsNegativeNumber before it
 * treats a leading dash as an option, so negative values pass as positionals or as flag values.
 * findFlag matches names exactly, without any "=value" part.
 */
#include "cli/Arguments.h"

#include <cctype>

namespace kv::cli {

namespace {

const FlagSpec* findFlag(const std::vector<FlagSpec>& flags, std::string_view name) {
    for (const FlagSpec& f : flags) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

}  // namespace

std::optional<std::string> Arguments::value(const std::string& flag) const {
    const auto it = values.find(flag);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::optional<int> WholeNumber(std::string_view text, int low, int high) {
    constexpr size_t kMaxDigits = 6;
    // At most six digits keep n far below int overflow, so the range check sees the true value. An
    // empty text, a sign or a blank fails.
    if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
    int n = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    if (n < low || n > high) return std::nullopt;
    return n;
}

bool IsNegativeNumber(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    size_t i = 1;
    bool digits = false;
    while (i < arg.size() && std::isdigit(static_cast<unsigned char>(arg[i]))) {
        ++i;
        digits = true;
    }
    if (i < arg.size() && arg[i] == '.') {
        ++i;
        while (i < arg.size() && std::isdigit(static_cast<unsigned char>(arg[i]))) {
            ++i;
            digits = true;
        }
    }
    // A dash, dot or exponent alone is no number: "-." and "-e5" have no digits and fail here, and
    // "-1e" fails below for lack of exponent digits.
    if (!digits) return false;
    if (i < arg.size() && (arg[i] == 'e' || arg[i] == 'E')) {
        ++i;
        if (i < arg.size() && (arg[i] == '+' || arg[i] == '-')) ++i;
        const size_t expStart = i;
        while (i < arg.size() && std::isdigit(static_cast<unsigned char>(arg[i]))) ++i;
        if (i == expStart) return false;
    }
    return i == arg.size();
}

std::variant<Arguments, std::string> ParseArguments(const std::vector<std::string>& words,
                                                    const std::vector<FlagSpec>& flags) {
    Arguments args;
    bool flagsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" and every word after "--" are positionals.
        if (flagsEnded || word.size() < 2 || word[0] != '-' || IsNegativeNumber(word)) {
            args.positionals.push_back(word);
            continue;
        }
        if (word == "--") {
            flagsEnded = true;
            continue;
        }
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        const FlagSpec* flag = findFlag(flags, name);
        if (flag == nullptr) return "unknown option " + name;
        // A repeat is refused whether the first one came as a switch, as "--x=v" or as "--x v".
        if (args.has(name)) return name + " given twice";
        if (flag->valueName.empty()) {
            if (equals != std::string::npos) return name + " takes no value";
            args.switches.insert(name);
            continue;
        }
        if (equals != std::string::npos) {
            args.values[name] = word.substr(equals + 1);
        } else if (i + 1 < words.size()) {
            // "--port --json" is a forgotten value, not a device called "--json".
            const std::string& next = words[i + 1];
            // Only the command's own flags and "--" are refused as a value: "--time -1:00:00"
            // takes "-1:00:00" because no flag has that name.
            if (next == "--" || findFlag(flags, next.substr(0, next.find('='))) != nullptr) {
                return name + " needs " + flag->valueName + " before " + next;
            }
            args.values[name] = words[++i];
        } else {
            return name + " needs " + flag->valueName;
        }
    }
    return args;
}

}  // namespace kv::cli
