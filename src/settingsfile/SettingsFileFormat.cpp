#include "settingsfile/SettingsFileFormat.h"

#include <cctype>
#include <cstdio>

#include "groups/GroupCommands.h"

namespace kv {

namespace {

constexpr size_t kCommandPrefix = 3;
constexpr size_t kSerialFirst = 16;  // 0-based start of characters 17 to 23 of the label
constexpr size_t kSerialLength = 7;
constexpr char kCR = '\r';
constexpr char kLF = '\n';

bool Printable(unsigned char c) {
    return c >= 0x20 && c < 0x7F;
}

std::string Numbered(size_t lineNumber, const char* what) {
    return "(line " + std::to_string(lineNumber) + " " + what + ")";
}

}  // namespace

std::string GroupHeading(int groupNumber) {
    return "Group # " + std::to_string(groupNumber);
}

std::string DefaultDescriptor(const std::string& loggerLabel, const LocalTime& today) {
    const std::string serial =
        loggerLabel.size() > kSerialFirst ? loggerLabel.substr(kSerialFirst, kSerialLength) : "";
    char date[16];
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", today.month, today.day, today.year % 100);
    return "Settings from Keldervox S/N " + serial + "  " + date;
}

bool IsCommandLine(std::string_view line) {
    if (line.size() <= kCommandPrefix || line[kCommandPrefix] != ' ') return false;
    for (size_t i = 0; i < kCommandPrefix; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (!Printable(c) || c == ' ' || std::islower(c)) return false;
    }
    return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != kCR && c != kLF) {
            line += c;
            continue;
        }
        if (c == kCR && i + 1 < text.size() && text[i + 1] == kLF) ++i;
        lines.push_back(std::move(line));
        line.clear();
    }
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

SettingsFileScan ScanSettingsFile(std::string_view content) {
    SettingsFileScan scan;
    const std::string_view first = content.substr(0, content.find_first_of("\r\n"));
    scan.header = first == kSettingsHeader;
    if (!scan.header) return scan;
    if (content.size() > kSettingsFileMaxBytes) {
        scan.refusal = "(file too large for a Keldervox setup file)";
        return scan;
    }
    const std::vector<std::string> lines = SplitLines(content);
    if (lines.size() > 1) {
        scan.hasSecondLine = true;
        scan.secondLine = lines[1];
    }
    if (content.find('\0') != std::string_view::npos) {
        scan.refusal = "(not a text file)";
        return scan;
    }
    for (size_t n = 1; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (!IsCommandLine(line)) continue;
        if (line.size() > kLoggerLineMax) {
            scan.refusal = Numbered(n + 1, "is too long for the Keldervox");
            return scan;
        }
        for (char c : line) {
            if (Printable(static_cast<unsigned char>(c))) continue;
            scan.refusal = Numbered(n + 1, "holds characters the Keldervox cannot take");
            return scan;
        }
        scan.commands.push_back(line);
    }
    return scan;
}

std::string SavedTitleLine(int groupIndex, std::string_view rawUnits, std::string_view rawTitle) {
    std::string line = "STT ";
    line += HexDigit(groupIndex);
    line += ' ';
    for (std::string_view part : {rawUnits, rawTitle}) {
        for (char c : part) line += Printable(static_cast<unsigned char>(c)) ? c : '?';
    }
    return line;
}

std::string SavedGainsLine(int groupIndex, const std::array<int, 4>& gains, bool reversed) {
    std::string line = "SGV ";
    line += HexDigit(groupIndex);
    for (int g : gains) {
        char text[8];
        std::snprintf(text, sizeof text, " %02X", static_cast<unsigned>(g & 0xFF));
        line += text;
    }
    if (reversed) line += " R";
    return line;
}

}  // namespace kv
