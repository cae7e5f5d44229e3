#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// A moment on the logger's own clock. The logger keeps the local time it was set to and knows
// no time zone, so record times stay zone-less from the file to the CSV.
using LoggerTime = std::chrono::local_seconds;

// A position in decimal degrees: north and east positive.
struct RecordPosition {
    double latitude = 0;
    double longitude = 0;
};

// One record line of a data file, read.
struct Record {
    LoggerTime time{};
    int group = 0;  // 1..16, as the window shows groups
    double reading = 0;
    std::string units;  // columns 27-31, blanks trimmed; may be empty
    std::optional<RecordPosition> position;
    std::size_t lineNumber = 0;  // 1-based line of the file it came from
};

// Why a line could not be read.
enum class LineFault {
    WrongLength,  // not 40 columns, nor 63 with a position
    NoComma,      // column 5 is not a comma
    BadGroup,     // columns 6-7 are not a group 1..16
    BadDate,      // columns 9-25 are not a real MM/DD/YY HH:MM:SS
    BadReading,   // columns 32-40 are not a finite number
    BadPosition,  // columns 41-63 are not N/S degrees minutes, E/W degrees minutes
};

// The fault as a short text for people ("bad date").
std::string_view lineFaultText(LineFault fault);

// A line that is not a record: kept with its text as read, never dropped.
struct UnreadableLine {
    std::size_t lineNumber = 0;
    std::string text;  // without its line end; control characters as they were
    LineFault fault = LineFault::WrongLength;
};

// A whole data file. Files the download appended to hold several downloads one after the other;
// they read as one, in file order.
struct RecordFile {
    std::vector<Record> records;
    std::vector<UnreadableLine> unreadable;
    std::size_t blankLines = 0;  // empty lines (the download writes a stray CR as one)
    std::size_t lineCount = 0;
};

// The outcome of reading one line: a record, or the fault that stopped it.
struct LineRead {
    std::optional<Record> record;
    LineFault fault = LineFault::WrongLength;
};

// Reads one record line (without its line end). Control characters are dropped first, as the
// download drops them when it writes the file, so a line read here reads as the download would
// have written it.
LineRead readRecordLine(std::string_view line);

// Reads every line of a data file's text. Lines end in CR LF, LF or CR alone.
RecordFile readRecordText(std::string_view text);
RecordFile readRecords(std::istream& in);

// Reads a data file from disk; nothing (and `error` set) when it cannot be opened or read.
std::optional<RecordFile> readRecordFile(const std::filesystem::path& path, std::string& error);

// A two-digit year of the logger as a full year: 69..99 are 1969..1999, 00..68 are 2000..2068.
int fullYear(int twoDigitYear);

// "2003-05-21T08:00:00": ISO 8601 local time without a zone designator.
std::string isoTime(LoggerTime time);

// The time of a calendar date and clock time; nothing when the date or time does not exist.
std::optional<LoggerTime> makeLoggerTime(int year, int month, int day, int hour, int minute,
                                         int second);

}  // namespace kv
