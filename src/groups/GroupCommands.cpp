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
    return kHex[value & 0xF];
}

std::string UnitsField(std::string_view units) {
    std::string field(units.substr(0, kUnitsLength));
    field.resize(kUnitsField, ' ');
    return field;
}

std::string TitleLine(int group, std::string_view units, std::string_view title) {
    std::string line = "STT ";
    line += HexDigit(group);
    line += ' ';
    line += UnitsField(units);
    line += title.substr(0, kTitleLength);
    if (line.size() < kTitleLineLength) line.resize(kTitleLineLength, ' ');
    return line;
}

std::optional<TitleOfLine> ParseTitleLine(std::string_view line) {
    constexpr size_t kGroupAt = 4;
    constexpr size_t kTitleAt = kGroupAt + 2 + kUnitsField;
    if (!line.starts_with("STT ") || line.size() <= kGroupAt) return std::nullopt;
    const char digit = line[kGroupAt];
    int group = -1;
    if (digit >= '0' && digit <= '9') group = digit - '0';
    if (digit >= 'A' && digit <= 'F') group = digit - 'A' + 10;
    if (group < 0) return std::nullopt;
    std::string title(line.size() > kTitleAt ? line.substr(kTitleAt, kTitleLength) : "");
    title.erase(title.find_last_not_of(' ') + 1);
    return TitleOfLine{group, title};
}

std::string SamplingLine(int group) {
    return std::string("NOS ") + HexDigit(group) + "7F";
}

std::string CoefficientLine(int group, int gainIndex, int order, std::string_view digits) {
    std::string line = "SCV ";
    line += HexDigit(group);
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

std::string LoggerText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
            continue;
        }
        out += kUnknownCharacter;
        // The continuation bytes of one UTF-8 character make no further "?".
        while (c >= 0xC0 && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            ++i;
        }
    }
    return out;
}

}  // namespace kv
