#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// What is read is bounded: a data file of weeks in the field is a few megabytes, so a file far
// larger, a line far longer or a flood of unreadable lines is something else and must not take
// the program's memory with it.
inline constexpr std::uintmax_t kRecordFileMaxBytes = 256u * 1024u * 1024u;
inline constexpr std::size_t kUnreadableTextChars = 80;  // kept of each unreadable line
inline constexpr std::size_t kUnreadableListed = 1000;   // unreadable lines listed one by one
// Longer lines cannot be records (a record line is 63 characters); only their start is kept.
inline constexpr std::size_t kLongestLineKept = 4096;

// A line that is not a record: counted and listed, never silently dropped.
struct UnreadableLine {
    std::size_t lineNumber = 0;
    // Its first kUnreadableTextChars characters without the line end, control characters as
    // they were: enough to recognise it, never a megabyte of noise in a report.
    std::string text;
    LineFault fault = LineFault::WrongLength;
    std::size_t length = 0;  // of the whole line
};

// A whole data file. Files the download appended to hold several downloads one after the other;
// they read as one, in file order.
struct RecordFile {
    std::vector<Record> records;
    std::vector<UnreadableLine> unreadable;  // the first kUnreadableListed of them
    std::size_t unreadableCount = 0;         // all of them
    std::size_t blankLines = 0;              // empty lines (the download writes a stray CR as one)
    std::size_t lineCount = 0;
};

// Receives the lines of a data file as they are read.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    virtual void record(Record&& record) = 0;
    virtual void unreadable(UnreadableLine&& line) = 0;
    virtual void blankLine() {}
};

// Splits a data file's text, given piece by piece in any cut, into lines (ending in CR LF, LF or
// CR alone) and reads each as it completes, so a file of any size is read in one pass in bounded
// memory. Blank lines are counted; records and unreadable lines go to the sink.
class RecordTextReader {
public:
    explicit RecordTextReader(RecordSink& sink) : sink_(sink) {}
    void feed(std::string_view piece);
    // The last line, when it has no line end.
    void finish();

    std::size_t lineCount = 0;
    std::size_t blankLines = 0;
    std::size_t recordCount = 0;
    std::size_t unreadableCount = 0;

private:
    void endLine();

    RecordSink& sink_;
    std::string line_;  // the line being read, at most kLongestLineKept characters of it
    std::size_t lineLength_ = 0;
    bool afterCr_ = false;  // an LF right after a CR ends no line of its own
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

// Reads a data file from disk into the sink, in one pass. Only a regular file of at most
// kRecordFileMaxBytes is read, and one in which no line is a record is refused: it is some
// other file. False, with `error` set to a sentence for the user, on any of these and on any
// error of opening or reading; never throws.
bool scanRecordFile(const std::filesystem::path& path, RecordSink& sink, std::string& error);

// Reads a data file from disk as scanRecordFile does; nothing (and `error` set) when it cannot
// be read or is no data file.
std::optional<RecordFile> readRecordFile(const std::filesystem::path& path, std::string& error);

// A two-digit year of the logger as a full year: 69..99 are 1969..1999, 00..68 are 2000..2068.
int fullYear(int twoDigitYear);

// "2003-05-21T08:00:00": ISO 8601 local time without a zone designator.
std::string isoTime(LoggerTime time);
// The same, added to `out`.
void appendIsoTime(std::string& out, LoggerTime time);

// The time of a calendar date and clock time; nothing when the date or time does not exist.
std::optional<LoggerTime> makeLoggerTime(int year, int month, int day, int hour, int minute,
                                         int second);

}  // namespace kv
