/*
 * Reads and writes the line forms of the settings file: it splits text into lines whatever ends
 * them, recognises the header, command lines and "Group # n" sections, and builds the heading,
 * descriptor, title and gains lines a save writes. ScanSettingsFile is the loading entry point: it
 * checks the header, the size, NUL bytes and whole group sections in that order, then collects the
 * command lines, each checked for length and for bytes LoggerTextByte accepts. Any refusal leaves
 * the command list empty. CheckGroupSections uses HeadingGroup and KindOf to sort each line of a
 * section.
 */
#include "settingsfile/SettingsFileFormat.h"

#include <cctype>
#include <cstdio>

#include "groups/GroupCommands.h"
#include "groups/GroupFetch.h"

namespace kv {

namespace {

constexpr size_t kCommandPrefix = 3;
constexpr size_t kSerialFirst = 16;  // 0-based start of characters 17 to 23 of the label
constexpr size_t kSerialLength = 7;
constexpr char kCR = '\r';
constexpr char kLF = '\n';

// Printable ASCII only, space through tilde; control bytes, DEL and bytes above 0x7F fail.
bool Printable(unsigned char c) {
    return c >= 0x20 && c < 0x7F;
}

std::string Numbered(size_t lineNumber, const std::string& what) {
    return "(line " + std::to_string(lineNumber) + " " + what + ")";
}

bool Blank(std::string_view line) {
    // An empty line counts as blank as well, since find_first_not_of then finds nothing.
    return line.find_first_not_of(' ') == std::string_view::npos;
}

// Upper-case hex only: "0A" passes, "0a" fails. An empty text passes; the callers below fix the
// lengths first, so each check covers at least one character.
bool HexText(std::string_view text) {
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) || std::islower(c)) return false;
    }
    return true;
}

// The group number of a "Group # n" heading line, 1 to 16; 0 for any other line.
int HeadingGroup(std::string_view line) {
    constexpr std::string_view kHeading = "Group # ";
    if (!line.starts_with(kHeading)) return 0;
    const std::string_view number = line.substr(kHeading.size());
    // At most two digits, so "Group # 007" or trailing text fails; "Group # 0" and numbers above
    // kGroupCount also give 0.
    if (number.empty() || number.size() > 2) return 0;
    int n = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n >= 1 && n <= kGroupCount ? n : 0;
}

// The kinds of line a saved group holds, each checked whole: a line cut short by a save that
// stopped no longer has its form.
enum class SectionLine { Title, Coefficient, Gains, Sampling, Other };

// `digit` is the section's group as a line character, from HexDigit(group - 1), and every line of
// the section must carry it at index 4, after a three-letter code and a blank. `slot` is written
// only for a coefficient line.
SectionLine KindOf(std::string_view line, char digit, int& slot) {
    constexpr size_t kDigitAt = 4;
    constexpr size_t kCoefficientLength = 17;  // "SCV " group slot " " ten digits
    constexpr size_t kSamplingLength = 7;      // "NOS " group two digits
    constexpr size_t kGainsLength = 17;        // "SGV " group and four " hh"
    constexpr std::string_view kReversed = " R";
    if (line.size() <= kDigitAt || line[kDigitAt] != digit) return SectionLine::Other;
    if (line.starts_with("STT ")) {
        // A title line needs a blank after the digit; nothing after that blank is checked, so an
        // empty title still counts.
        return line.size() > kDigitAt + 1 && line[kDigitAt + 1] == ' ' ? SectionLine::Title
                                                                       : SectionLine::Other;
    }
    if (line.starts_with("SCV ")) {
        // Slot digit at index 5, a blank at 6, then ten upper-case hex digits at 7 to 16, 17
        // characters in all.
        if (line.size() != kCoefficientLength || line[6] != ' ' || !HexText(line.substr(5, 1)) ||
            !HexText(line.substr(7))) {
            return SectionLine::Other;
        }
        // One hex digit gives a slot of 0 to 15, so the shift by slot below stays inside the
        // 16-bit mask.
        slot = std::stoi(std::string(1, line[5]), nullptr, 16);
        return SectionLine::Coefficient;
    }
    if (line.starts_with("NOS ")) {
        return line.size() == kSamplingLength && HexText(line.substr(5)) ? SectionLine::Sampling
                                                                         : SectionLine::Other;
    }
    if (line.starts_with("SGV ")) {
        std::string_view gains = line.substr(kDigitAt + 1);
        // A reversed gains line is the same 17 characters plus " R"; the suffix is dropped so the
        // loop sees only the four gain pairs.
        if (line.size() == kGainsLength + kReversed.size() && line.ends_with(kReversed)) {
            gains.remove_suffix(kReversed.size());
        } else if (line.size() != kGainsLength) {
            return SectionLine::Other;
        }
        // Twelve characters, checked at i = 0, 3, 6 and 9: each must be a blank followed by two
        // hex digits.
        for (size_t i = 0; i < gains.size(); i += 3) {
            if (gains[i] != ' ' || !HexText(gains.substr(i + 1, 2))) return SectionLine::Other;
        }
        return SectionLine::Gains;
    }
    return SectionLine::Other;
}

}  // namespace

std::optional<std::string> CheckGroupSections(const std::vector<std::string>& lines) {
    constexpr int kCoefficientSlots = 16;
    // Only a heading starts a check; lines outside any section, such as the header and the
    // descriptor, are not looked at.
    for (size_t n = 0; n < lines.size(); ++n) {
        const int group = HeadingGroup(lines[n]);
        if (group == 0) continue;
        const char digit = HexDigit(group - 1);
        const std::string name = "group # " + std::to_string(group);
        int titles = 0;
        int gains = 0;
        int sampling = 0;
        uint32_t slots = 0;
        // When the section is empty, `last` stays on the heading, so the message names the
        // heading's line.
        size_t last = n;  // the section's last line
        for (size_t m = n + 1; m < lines.size(); ++m) {
            const std::string& line = lines[m];
            // A section runs to the first blank line, the next heading or the end of the file.
            if (Blank(line) || HeadingGroup(line) != 0) break;
            last = m;
            int slot = -1;
            switch (KindOf(line, digit, slot)) {
                case SectionLine::Title:
                    ++titles;
                    break;
                case SectionLine::Coefficient:
                    // A repeated coefficient slot is refused at once, because setting the same bit
                    // twice would not show in the mask.
                    if (slots & (1u << slot)) return Numbered(m + 1, "repeats a line of " + name);
                    slots |= 1u << slot;
                    break;
                case SectionLine::Gains:
                    ++gains;
                    break;
                case SectionLine::Sampling:
                    ++sampling;
                    break;
                case SectionLine::Other:
                    return Numbered(m + 1, "is not a whole line of " + name);
            }
        }
        // Whole means exactly one title, one gains and one sampling line, and all sixteen slots:
        // (1u << 16) - 1 is 0xFFFF.
        const bool whole =
            titles == 1 && gains == 1 && sampling == 1 && slots == (1u << kCoefficientSlots) - 1;
        // Names the last line read, where a cut save stopped; adding one to an index gives the
        // 1-based line number.
        if (!whole) return Numbered(last + 1, "ends " + name + " before it is whole");
    }
    return std::nullopt;
}

std::string GroupHeading(int groupNumber) {
    return "Group # " + std::to_string(groupNumber);
}

std::string DefaultDescriptor(const std::string& loggerLabel, const LocalTime& today) {
    const std::string serial =
        loggerLabel.size() > kSerialFirst ? loggerLabel.substr(kSerialFirst, kSerialLength) : "";
    char date[16];
    // Two-digit year: 2026 becomes 26, so 1 March 2026 gives "03/01/26".
    std::snprintf(date, sizeof date, "%02d/%02d/%02d", today.month, today.day, today.year % 100);
    return "Settings from Keldervox S/N " + serial + "  " + date;
}

bool IsCommandLine(std::string_view line) {
    // Needs at least four characters with a blank at index 3; the first three must be printable,
    // not blank and not lower-case, so "abc 1" fails.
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
        // A CR LF pair ends one line, and a CR or LF alone ends one each: "a\r\n\nb" gives "a", ""
        // and "b".
        if (c == kCR && i + 1 < text.size() && text[i + 1] == kLF) ++i;
        lines.push_back(std::move(line));
        line.clear();
    }
    // A last line with no ending is kept; an ending at the very end adds no empty line.
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

SettingsFileScan ScanSettingsFile(std::string_view content) {
    SettingsFileScan scan;
    // The header is checked before the size, so a large file that has the header gets a reason
    // instead of being called invalid.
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
        // The second line is taken as it stands, even when it is blank or of command form.
        scan.secondLine = lines[1];
    }
    if (content.find('\0') != std::string_view::npos) {
        scan.refusal = "(not a text file)";
        return scan;
    }
    // A group is sent whole or not at all: a file cut inside a group (a save that stopped half
    // way) would leave the logger with part of an equation.
    if (auto cut = CheckGroupSections(lines)) {
        scan.refusal = std::move(cut);
        return scan;
    }
    // Starts at 1, so the header is never sent; the descriptor, headings, blank lines and any
    // other line not of command form are skipped.
    for (size_t n = 1; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        if (!IsCommandLine(line)) continue;
        // A refused file offers no commands at all, not the ones before the line refused.
        if (line.size() > kLoggerLineMax) {
            scan.refusal = Numbered(n + 1, "is too long for the Keldervox");
            scan.commands.clear();
            return scan;
        }
        for (char c : line) {
            // A title line carries the logger's own Latin-1 bytes.
            if (LoggerTextByte(static_cast<unsigned char>(c))) continue;
            scan.refusal = Numbered(n + 1, "holds characters the Keldervox cannot take");
            scan.commands.clear();
            return scan;
        }
        scan.commands.push_back(line);
    }
    return scan;
}

// groupIndex is 0-based and written as one character through HexDigit; the units and the title
// follow the blank with no separator between them.
std::string SavedTitleLine(int groupIndex, std::string_view rawUnits, std::string_view rawTitle) {
    std::string line = "STT ";
    line += HexDigit(groupIndex);
    line += ' ';
    // Written as read, each byte the logger can take back as itself (its Latin-1 text); only a
    // control byte, which would break the line, becomes "?".
    for (std::string_view part : {rawUnits, rawTitle}) line += LoggerText(part);
    return line;
}

std::string SavedGainsLine(int groupIndex, const std::array<int, 4>& gains, bool reversed) {
    std::string line = "SGV ";
    line += HexDigit(groupIndex);
    for (int g : gains) {
        char text[8];
        // Each gain is cut to its low byte as a blank and two upper-case hex digits (10 gives "
        // 0A", -1 gives " FF"), so the line is the 17 characters KindOf expects, 19 with " R".
        std::snprintf(text, sizeof text, " %02X", static_cast<unsigned>(g & 0xFF));
        line += text;
    }
    if (reversed) line += " R";
    return line;
}

}  // namespace kv
