#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

// The command lines that write a group, built from plain values. Group indices are 0 to 15
// and travel as one hex digit.

inline constexpr size_t kTitleLength = 16;
inline constexpr size_t kUnitsLength = 4;
inline constexpr size_t kUnitsField = 5;  // the logger's units field always ends in a blank
inline constexpr size_t kTitleLineLength = 27;
inline constexpr int kMaxGain = 255;  // the logger keeps one byte per gain

// One upper-case hex digit (0 to F) for a group index or a coefficient slot.
char HexDigit(int value);

// The units as the logger stores them: the first 4 characters, blanks up to 5.
std::string UnitsField(std::string_view units);

// "STT ", group digit, blank, units field, the first 16 characters of the title, blanks up to
// 27 characters.
std::string TitleLine(int group, std::string_view units, std::string_view title);

// The group index (0 to 15) and the title, without its trailing blanks, of a title line; nothing
// when the line is not one.
struct TitleOfLine {
    int group = 0;
    std::string title;
};
std::optional<TitleOfLine> ParseTitleLine(std::string_view line);

// "NOS ", group digit, "7F": every group the program writes samples 8 bursts of 16 readings.
std::string SamplingLine(int group);

// "SCV ", group digit, slot digit (gain index x 4 + order), blank, the ten coefficient digits.
std::string CoefficientLine(int group, int gainIndex, int order, std::string_view digits);

// "SGV ", group digit, per range a blank and the gain as two hex digits ("00" for a range not in
// use), " R" for reversed outputs. Nothing when a gain in use is outside 0 to 255: the line would
// not be one the logger understands.
std::optional<std::string> GainsLine(int group, const std::array<int, 4>& gains,
                                     const std::array<bool, 4>& inUse, bool reversed);

// Titles and units are Latin-1 text in the logger, one byte a character, and are kept as such
// through the program (the window converts at its boundary). A byte is text unless it is a
// control character (0 to 31, 127 to 159): a CR or a Ctrl-C inside a line would end it or stop
// the logger.
bool LoggerTextByte(unsigned char c);
// The text with each control byte as "?"; every other byte as it is.
std::string LoggerText(std::string_view text);

}  // namespace kv
