/*
 * Builds the text lines that write a group's title, sampling, coefficients and gains to the
 * logger, and parses a title line back into its group and title. Each builder starts with a
 * four-character command word followed by the group as one hex digit from HexDigit. GainsLine
 * yields nothing when a gain in use is out of range. LoggerText swaps control bytes for "?" before
 * text goes into a line.
 */
#include "groups/GroupCommands.h"

#include <cstdio>

namespace kv {

namespace {

constexpr char kUnknownCharacter = '?';

std::string TwoHex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(value));
    return text;
}

}  // namespace

char HexDigit(int value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Only the low four bits are used, so 17 gives '1' and -1 gives 'F'; the index never leaves
    // the table.
    return kHex[value & 0xF];
}

std::string UnitsField(std::string_view units) {
    std::string field(units.substr(0, kUnitsLength));
    // At most four characters are kept, so the fifth is always a blank: "mg/l" becomes "mg/l ".
    field.resize(kUnitsField, ' ');
    return field;
}

std::string TitleLine(int group, std::string_view units, std::string_view title) {
    std::string line = "STT ";
    line += HexDigit(group);
    line += ' ';
    line += UnitsField(units);
    line += title.substr(0, kTitleLength);
    // Group 3, units "mg/l" and title "Mud" give "STT 3 mg/l Mud" (14 characters), padded to 27; a
    // 16-character title fills 27 exactly.
    if (line.size() < kTitleLineLength) line.resize(kTitleLineLength, ' ');
    return line;
}

std::optional<TitleOfLine> ParseTitleLine(std::string_view line) {
    constexpr size_t kGroupAt = 4;
    // 4 + 2 + 5 = 11 skips the group digit, its blank and the units field.
    constexpr size_t kTitleAt = kGroupAt + 2 + kUnitsField;
    if (!line.starts_with("STT ") || line.size() <= kGroupAt) return std::nullopt;
    const char digit = line[kGroupAt];
    int group = -1;
    if (digit >= '0' && digit <= '9') group = digit - '0';
    // Only upper-case digits are accepted, as HexDigit writes them.
    if (digit >= 'A' && digit <= 'F') group = digit - 'A' + 10;
    if (group < 0) return std::nullopt;
    std::string title(line.size() > kTitleAt ? line.substr(kTitleAt, kTitleLength) : "");
    // An empty or all-blank title gives npos, and npos + 1 wraps to 0, so the whole string is
    // erased.
    title.erase(title.find_last_not_of(' ') + 1);
    return TitleOfLine{group, title};
}

std::string SamplingLine(int group) {
    return std::string("NOS ") + HexDigit(group) + "7F";
}

std::string CoefficientLine(int group, int gainIndex, int order, std::string_view digits) {
    std::string line = "SCV ";
    line += HexDigit(group);
    // Gain index 2, order 1 gives slot 9; indices 0 to 3 keep the slot within one digit.
    line += HexDigit(gainIndex * 4 + order);
    line += ' ';
    line += digits;
    return line;
}

std::optional<std::string> GainsLine(int group, const std::array<int, 4>& gains,
                                     const std::array<bool, 4>& inUse, bool reversed) {
    std::string line = "SGV ";
    line += HexDigit(group);
    for (size_t i = 0; i < gains.size(); ++i) {
        if (!inUse[i]) {
            line += " 00";
            continue;
        }
        if (gains[i] < 0 || gains[i] > kMaxGain) return std::nullopt;
        line += " " + TwoHex(gains[i]);
    }
    if (reversed) line += " R";
    return line;
}

bool LoggerTextByte(unsigned char c) {
    constexpr unsigned char kFirstText = 0x20;
    constexpr unsigned char kDelete = 0x7F;
    constexpr unsigned char kLastControl = 0x9F;  // the C1 controls end here
    // Bytes 0xA0 to 0xFF are Latin-1 text and pass.
    return c >= kFirstText && (c < kDelete || c > kLastControl);
}

std::string LoggerText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (!LoggerTextByte(static_cast<unsigned char>(c))) c = kUnknownCharacter;
    }
    return out;
}

}  // namespace kv
