#include "records/RecordFileReader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <system_error>

#include "records/RecordText.h"

namespace kv {

namespace {

// Record line layout, as 0-based offsets of the logger's 1-based columns.
constexpr std::size_t kPlainLength = 40;     // columns 1-40
constexpr std::size_t kPositionLength = 63;  // columns 1-63 (64 with the CR the logger sends)
constexpr std::size_t kCommaAt = 4;          // column 5
constexpr std::size_t kGroupAt = 5;          // columns 6-7
constexpr std::size_t kGroupLength = 2;
constexpr std::size_t kDateAt = 8;  // columns 9-25, "MM/DD/YY HH:MM:SS"
constexpr std::size_t kDateLength = 17;
constexpr std::size_t kUnitsAt = 26;  // columns 27-31
constexpr std::size_t kUnitsLength = 5;
constexpr std::size_t kReadingAt = 31;  // columns 32-40
constexpr std::size_t kReadingLength = 9;
constexpr std::size_t kNorthSouthAt = 40;  // column 41
constexpr std::size_t kLatDegreesAt = 41;  // columns 42-43
constexpr std::size_t kLatDegreesLength = 2;
constexpr std::size_t kLatMinutesAt = 44;  // columns 45-50
constexpr std::size_t kMinutesLength = 6;
constexpr std::size_t kEastWestAt = 52;    // column 53
constexpr std::size_t kLonDegreesAt = 53;  // columns 54-56
constexpr std::size_t kLonDegreesLength = 3;
constexpr std::size_t kLonMinutesAt = 57;  // columns 58-63

constexpr int kFirstGroup = 1;
constexpr int kLastGroup = 16;
constexpr int kCenturyPivot = 69;  // two-digit years from here on are 19xx

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// A field of digits, with blanks allowed before them (" 5"); nothing otherwise.
std::optional<int> readWhole(std::string_view field) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    if (field.empty()) return std::nullopt;
    int value = 0;
    for (char c : field) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A field that is one finite decimal number, blanks around it allowed.
std::optional<double> readNumber(std::string_view field) {
    field = trimBlanks(field);
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return std::nullopt;
    double value = 0;
    const char* end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int> twoDigits(std::string_view s, std::size_t at) {
    if (!isDigit(s[at]) || !isDigit(s[at + 1])) return std::nullopt;
    return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// "MM/DD/YY HH:MM:SS"
std::optional<LoggerTime> readDate(std::string_view d) {
    if (d[2] != '/' || d[5] != '/' || d[8] != ' ' || d[11] != ':' || d[14] != ':') {
        return std::nullopt;
    }
    const auto month = twoDigits(d, 0), day = twoDigits(d, 3), year = twoDigits(d, 6);
    const auto hour = twoDigits(d, 9), minute = twoDigits(d, 12), second = twoDigits(d, 15);
    if (!month || !day || !year || !hour || !minute || !second) return std::nullopt;
    return makeLoggerTime(fullYear(*year), *month, *day, *hour, *minute, *second);
}

// Degrees and minutes to signed decimal degrees; nothing when out of range.
std::optional<double> readAngle(char hemisphere, char positive, char negative,
                                std::string_view degreesField, std::string_view minutesField,
                                int maxDegrees) {
    if (hemisphere != positive && hemisphere != negative) return std::nullopt;
    const auto degrees = readWhole(degreesField);
    const auto minutes = readNumber(minutesField);
    if (!degrees || !minutes || *minutes < 0 || *minutes >= 60) return std::nullopt;
    const double value = *degrees + *minutes / 60.0;
    if (value > maxDegrees) return std::nullopt;
    return hemisphere == negative ? -value : value;
}

std::optional<RecordPosition> readPosition(std::string_view s) {
    const auto lat =
        readAngle(s[kNorthSouthAt], 'N', 'S', s.substr(kLatDegreesAt, kLatDegreesLength),
                  s.substr(kLatMinutesAt, kMinutesLength), 90);
    const auto lon = readAngle(s[kEastWestAt], 'E', 'W', s.substr(kLonDegreesAt, kLonDegreesLength),
                               s.substr(kLonMinutesAt, kMinutesLength), 180);
    if (!lat || !lon) return std::nullopt;
    return RecordPosition{*lat, *lon};
}

LineRead fault(LineFault f) {
    return LineRead{std::nullopt, f};
}

}  // namespace

namespace {

// Two digits, with a leading zero: the time text of every CSV row, where snprintf was a seventh
// of an export's time.
void digits(std::string& out, int twoDigits) {
    out += static_cast<char>('0' + twoDigits / 10);
    out += static_cast<char>('0' + twoDigits % 10);
}

}  // namespace

std::string_view lineFaultText(LineFault f) {
    switch (f) {
        case LineFault::WrongLength:
            return "wrong length";
        case LineFault::NoComma:
            return "no comma in column 5";
        case LineFault::BadGroup:
            return "bad group";
        case LineFault::BadDate:
            return "bad date";
        case LineFault::BadReading:
            return "bad reading";
        case LineFault::BadPosition:
            return "bad position";
    }
    return "unreadable";
}

int fullYear(int yy) {
    return yy >= kCenturyPivot ? 1900 + yy : 2000 + yy;
}

std::optional<LoggerTime> makeLoggerTime(int year, int month, int day, int hour, int minute,
                                         int second) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{unsigned(month)},
                              std::chrono::day{unsigned(day)}};
    if (month < 1 || day < 1 || !date.ok()) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    return local_days{date} + hours{hour} + minutes{minute} + seconds{second};
}

std::string isoTime(LoggerTime t) {
    std::string out;
    appendIsoTime(out, t);
    return out;
}

void appendIsoTime(std::string& out, LoggerTime t) {
    using namespace std::chrono;
    const auto day = floor<days>(t);
    const year_month_day date{day};
    const auto second = static_cast<long>((t - day).count());
    const int year = int(date.year());
    if (year < 0 || year > 9999) {
        // Outside the four digits of the format: written in full.
        out += std::to_string(year);
    } else {
        digits(out, year / 100);
        digits(out, year % 100);
    }
    out += '-';
    digits(out, int(unsigned(date.month())));
    out += '-';
    digits(out, int(unsigned(date.day())));
    out += 'T';
    digits(out, int(second / 3600));
    out += ':';
    digits(out, int(second / 60 % 60));
    out += ':';
    digits(out, int(second % 60));
}

namespace {

bool allPrintable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// Reads a line whose control characters are already gone.
LineRead readPrintableLine(std::string_view line) {
    // 1. Blanks after column 40 carry nothing: a line padded out to any width reads as a line
    //    without a position.
    std::size_t length = line.size();
    while (length > kPlainLength && line[length - 1] == ' ') --length;
    if (length != kPlainLength && length != kPositionLength) return fault(LineFault::WrongLength);
    const std::string_view s(line.data(), length);

    // 2. The fields, left to right.
    if (s[kCommaAt] != ',') return fault(LineFault::NoComma);
    const auto group = readWhole(s.substr(kGroupAt, kGroupLength));
    if (!group || *group < kFirstGroup || *group > kLastGroup) return fault(LineFault::BadGroup);
    const auto time = readDate(s.substr(kDateAt, kDateLength));
    if (!time) return fault(LineFault::BadDate);
    const auto reading = readNumber(s.substr(kReadingAt, kReadingLength));
    if (!reading) return fault(LineFault::BadReading);

    Record r;
    r.time = *time;
    r.group = *group;
    r.reading = *reading;
    r.units = std::string(trimBlanks(s.substr(kUnitsAt, kUnitsLength)));
    if (length == kPositionLength) {
        r.position = readPosition(s);
        if (!r.position) return fault(LineFault::BadPosition);
    }
    return LineRead{std::move(r), LineFault::WrongLength};
}

}  // namespace

LineRead readRecordLine(std::string_view raw) {
    // Most lines have nothing to drop; only those that do are copied.
    if (allPrintable(raw)) return readPrintableLine(raw);
    return readPrintableLine(FilterPrintable(raw));
}

namespace {

// Where the next CR or LF is, or npos. A plain loop: find_first_of looks each character up in the
// set with a call of its own, which was a tenth of reading a file.
std::size_t lineEndFrom(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') return i;
    }
    return std::string_view::npos;
}

}  // namespace

void RecordTextReader::feed(std::string_view piece) {
    std::size_t i = 0;
    const std::size_t n = piece.size();
    if (afterCr_ && n > 0) {
        afterCr_ = false;
        if (piece.front() == '\n') i = 1;
    }
    while (i < n) {
        const std::size_t end = lineEndFrom(piece, i);
        const std::size_t stop = end == std::string_view::npos ? n : end;
        lineLength_ += stop - i;
        if (line_.size() < kLongestLineKept) {
            line_.append(piece.substr(i, std::min(stop - i, kLongestLineKept - line_.size())));
        }
        if (end == std::string_view::npos) return;
        endLine();
        i = end + 1;
        if (piece[end] != '\r') continue;
        if (i == n) {
            afterCr_ = true;  // the LF of a CR LF may start the next piece
        } else if (piece[i] == '\n') {
            ++i;
        }
    }
}

void RecordTextReader::finish() {
    if (lineLength_ > 0) endLine();
}

void RecordTextReader::endLine() {
    const std::size_t number = ++lineCount;
    const std::size_t length = lineLength_;
    lineLength_ = 0;
    LineRead read{std::nullopt, LineFault::WrongLength};
    if (length <= kLongestLineKept) {
        // Control characters go first, as the download drops them when it writes the file, so
        // a line reads as the download would have written it.
        std::string filtered;
        std::string_view printable = line_;
        if (!allPrintable(line_)) printable = filtered = FilterPrintable(line_);
        if (trimBlanks(printable).empty()) {
            ++blankLines;
            sink_.blankLine();
            line_.clear();
            return;
        }
        read = readPrintableLine(printable);
    }
    if (read.record) {
        ++recordCount;
        read.record->lineNumber = number;
        sink_.record(std::move(*read.record));
    } else {
        ++unreadableCount;
        sink_.unreadable({number, line_.substr(0, kUnreadableTextChars), read.fault, length});
    }
    line_.clear();
}

namespace {

// Keeps what the reader hands on, the unreadable lines up to the listed number.
class RecordFileSink : public RecordSink {
public:
    explicit RecordFileSink(RecordFile& file) : file_(file) {}
    void record(Record&& r) override { file_.records.push_back(std::move(r)); }
    void unreadable(UnreadableLine&& line) override {
        ++file_.unreadableCount;
        if (file_.unreadable.size() < kUnreadableListed)
            file_.unreadable.push_back(std::move(line));
    }
    void blankLine() override { ++file_.blankLines; }
    // Every line is a record, an unreadable line or a blank one.
    void countLines() {
        file_.lineCount = file_.records.size() + file_.unreadableCount + file_.blankLines;
    }

private:
    RecordFile& file_;
};

constexpr std::size_t kReadPiece = 64 * 1024;

// Reads the stream piece by piece into the reader. istream::read turns an error of the file
// (a medium pulled out) into badbit instead of an exception.
bool feedStream(std::istream& in, RecordTextReader& reader, std::uintmax_t maxBytes) {
    std::string piece(kReadPiece, '\0');
    std::uintmax_t total = 0;
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0) break;
        total += got;
        if (total > maxBytes) return false;
        reader.feed(std::string_view(piece.data(), got));
    }
    reader.finish();
    return true;
}

std::string megabytes(std::uintmax_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

}  // namespace

RecordFile readRecordText(std::string_view text) {
    RecordFile file;
    RecordFileSink sink(file);
    RecordTextReader reader(sink);
    reader.feed(text);
    reader.finish();
    sink.countLines();
    return file;
}

RecordFile readRecords(std::istream& in) {
    RecordFile file;
    RecordFileSink sink(file);
    RecordTextReader reader(sink);
    feedStream(in, reader, std::numeric_limits<std::uintmax_t>::max());
    sink.countLines();
    return file;
}

bool scanRecordFile(const std::filesystem::path& path, RecordSink& sink, std::string& error) {
    namespace fs = std::filesystem;
    const std::string name = path.string();
    try {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (ec || !fs::exists(status)) {
            error = "Cannot open " + name + ": no such file.";
            return false;
        }
        // A folder, a device or a pipe: reading one fails, or never ends (/dev/zero).
        if (!fs::is_regular_file(status)) {
            error = name + " is not a file of records: only a regular file can be read.";
            return false;
        }
        const std::uintmax_t size = fs::file_size(path, ec);
        if (!ec && size > kRecordFileMaxBytes) {
            error = name + " is larger than " + megabytes(kRecordFileMaxBytes) +
                    " and is not read: no logger holds that many records.";
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "Cannot open " + name + ".";
            return false;
        }
        RecordTextReader reader(sink);
        errno = 0;
        // The size is checked again while reading: the file may grow meanwhile.
        if (!feedStream(in, reader, kRecordFileMaxBytes)) {
            error = name + " grew larger than " + megabytes(kRecordFileMaxBytes) +
                    " while it was read, and is not read.";
            return false;
        }
        if (in.bad()) {
            const std::string why = errno != 0 ? std::generic_category().message(errno) : "";
            error = "Cannot read " + name + (why.empty() ? "" : ": " + why) + ".";
            return false;
        }
        if (reader.recordCount == 0) {
            error = name + " holds no record line: it is not a data file of records.";
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        error = "Cannot read " + name + ": " + e.what();
        return false;
    }
}

std::optional<RecordFile> readRecordFile(const std::filesystem::path& path, std::string& error) {
    RecordFile file;
    RecordFileSink sink(file);
    if (!scanRecordFile(path, sink, error)) return std::nullopt;
    sink.countLines();
    return file;
}

}  // namespace kv
