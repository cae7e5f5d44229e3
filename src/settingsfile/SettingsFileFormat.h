#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ports/Clock.h"

namespace kv {

// The settings file: a fixed header line, then logger command lines (with a descriptor, group
// headings and empty lines between them that are not sent). Every line ends in CR LF.

inline constexpr const char* kSettingsHeader =
    "(Keldervox Setup File.  DO NOT move or modify this line.)";
inline constexpr const char* kSettingsLineEnd = "\r\n";

// The logger keeps 40 characters of a line; longer input is dropped unechoed, so such a line
// can never be accepted and must not be sent.
inline constexpr size_t kLoggerLineMax = 40;
// An "All Settings" save is about 8 KB; a file many times larger is not a settings file, and
// sending it line by line would hold the logger for hours.
inline constexpr size_t kSettingsFileMaxBytes = 1024 * 1024;

// "Group # " and the group number (1 to 16).
std::string GroupHeading(int groupNumber);

// "Settings from Keldervox S/N ", characters 17 to 23 of the logger label, two blanks and the
// date as MM/DD/YY.
std::string DefaultDescriptor(const std::string& loggerLabel, const LocalTime& today);

// A line the loader sends: three characters with no lower-case letter, then a blank. The three
// must also be printable and not blank: a line of blanks (an editor's indentation) is no
// command, and sent it would only stall the transfer.
bool IsCommandLine(std::string_view line);

// The text of a file as lines, whatever ends them (CR LF, LF or CR alone): a CR inside a line
// sent to the logger would end that line early and start another the file never held.
std::vector<std::string> SplitLines(std::string_view text);

// Every "Group # n" section of the file's lines is whole: one title line, the sixteen
// coefficient lines, the gains and the sampling line of group n, each of its full form, up to
// the next empty line or heading. Otherwise why not, naming the line where it stops.
std::optional<std::string> CheckGroupSections(const std::vector<std::string>& lines);

// What loading a file would do, found before anything is sent.
struct SettingsFileScan {
    bool header = false;  // the first line is the header
    bool hasSecondLine = false;
    std::string secondLine;             // the descriptor of the file's first save
    std::vector<std::string> commands;  // the command lines, in file order
    // Why the file must not be sent at all (text for the panel's display), when it must not.
    std::optional<std::string> refusal;
};
SettingsFileScan ScanSettingsFile(std::string_view content);

// The lines a save writes for one group, from the blocks read. Titles and units are written
// exactly as read, the logger's Latin-1 bytes (see LoggerText); only a control byte, which no
// line can carry, becomes "?", so every line of the file can be sent.
std::string SavedTitleLine(int groupIndex, std::string_view rawUnits, std::string_view rawTitle);
std::string SavedGainsLine(int groupIndex, const std::array<int, 4>& gains, bool reversed);

}  // namespace kv
