/*
 * Tests how fixed-column logger record lines are parsed into records, and how whole texts, streams
 * and files are read into a RecordFile. readRecordLine gets lines built by the simulator's
 * formatter. Each faulty case patches one field of an otherwise good line and expects one
 * LineFault. readRecordText, readRecords and the piecewise RecordTextReader are checked for line
 * ends, counts of blank lines, line numbering and bounded memory. readRecordFile is checked for
 * the error sentence it gives for each path it refuses.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "records/RecordFileReader.h"
#include "sim/RecordLines.h"
#include "support/TempFolder.h"

namespace kv {
namespace {

using Position = sim::LoggerRecord::Position;

// A line exactly as the virtual logger sends it (without its CR).
std::string loggerLine(int group, const char* dateTime, double value,
                       std::optional<Position> position = std::nullopt) {
    // Units are fixed at NTU, which GoodLines relies on when it checks the units of every parsed
    // record.
    sim::LoggerRecord r;
    r.group = group;
    r.dateTime = dateTime;
    r.units = "NTU";
    r.value = value;
    // With no position the line has 40 columns; with a position it has 63, as the length cases in
    // FaultyLines and the size check in AppendedDownloadsReadAsOneFile show.
    r.position = position;
    return sim::formatRecordLine(r);
}

// Replaces the characters at 1-based column `column` onwards with `text`.
std::string patch(std::string line, std::size_t column, const std::string& text) {
    // Columns are 1-based, hence column - 1, and exactly text.size() characters are replaced, so a
    // patch inside the line keeps its length: patch(plain, 6, "17") rewrites columns 6 and 7 only.
    line.replace(column - 1, text.size(), text);
    return line;
}

// The reader's degrees, degrees + minutes / 60, may differ from the expected sums in the last
// bits, so positions are compared within this margin, far finer than a thousandth of a minute.
constexpr double kDegreesTolerance = 1e-12;

TEST(ReadRecordLine, GoodLines) {
    struct Case {
        std::string line;
        const char* time;
        int group;
        double reading;
        std::optional<RecordPosition> position;
    };
    // Worked example: N 45 degrees 30.0 minutes gives 45 + 30 / 60 = 45.5, and E 122 degrees 15.0
    // minutes gives 122.25; S and W negate. A 40-column line still reads with no position when 3
    // or 23 blanks follow it, and a group field of " 9" reads as 9.
    const Case cases[] = {
        {loggerLine(1, "05/21/03 08:00:00", 12.345), "2003-05-21T08:00:00", 1, 12.345, {}},
        {loggerLine(16, "12/31/99 23:59:59", -0.5), "1999-12-31T23:59:59", 16, -0.5, {}},
        // Minutes to decimal degrees, and the sign of each hemisphere.
        {loggerLine(3, "01/02/10 00:00:00", 7, Position{'N', 45, 30.0, 'E', 122, 15.0}),
         "2010-01-02T00:00:00", 3, 7, RecordPosition{45.5, 122.25}},
        {loggerLine(3, "01/02/10 00:00:00", 7, Position{'S', 33, 52.5, 'W', 151, 12.75}),
         "2010-01-02T00:00:00", 3, 7, RecordPosition{-(33 + 52.5 / 60), -(151 + 12.75 / 60)}},
        {loggerLine(3, "01/02/10 00:00:00", 7, Position{'N', 0, 0.125, 'W', 0, 59.999}),
         "2010-01-02T00:00:00", 3, 7, RecordPosition{0.125 / 60, -59.999 / 60}},
        {loggerLine(3, "01/02/10 00:00:00", 7, Position{'S', 90, 0, 'E', 180, 0}),
         "2010-01-02T00:00:00", 3, 7, RecordPosition{-90, 180}},
        // Blanks after column 40 carry nothing.
        {loggerLine(2, "05/21/03 08:00:00", 1) + std::string(23, ' '),
         "2003-05-21T08:00:00",
         2,
         1,
         {}},
        {loggerLine(2, "05/21/03 08:00:00", 1) + "   ", "2003-05-21T08:00:00", 2, 1, {}},
        // A group written with a leading blank.
        {patch(loggerLine(9, "05/21/03 08:00:00", 1), 6, " 9"), "2003-05-21T08:00:00", 9, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const LineRead read = readRecordLine(c.line);
        // ASSERT ends this case before *read.record is dereferenced, and the fault text names the
        // reason the line was refused.
        ASSERT_TRUE(read.record) << lineFaultText(read.fault);
        const Record& r = *read.record;
        EXPECT_EQ(isoTime(r.time), c.time);
        EXPECT_EQ(r.group, c.group);
        EXPECT_DOUBLE_EQ(r.reading, c.reading);
        EXPECT_EQ(r.units, "NTU");
        // Presence must match before values are compared, so position is dereferenced only when
        // both sides have one.
        ASSERT_EQ(r.position.has_value(), c.position.has_value());
        if (c.position) {
            EXPECT_NEAR(r.position->latitude, c.position->latitude, kDegreesTolerance);
            EXPECT_NEAR(r.position->longitude, c.position->longitude, kDegreesTolerance);
        }
    }
}

TEST(ReadRecordLine, TwoDigitYearsAndCalendar) {
    struct Case {
        const char* date;
        const char* time;  // nullptr: a bad date
    };
    // Two-digit years split at 69: 00 to 68 read as 2000 to 2068, and 69 to 99 as 1969 to 1999.
    // Each bad case gives BadDate: a day or time that does not exist, a wrong separator, a letter
    // O for a zero, or a blank for a leading zero.
    const Case cases[] = {
        {"01/01/00 00:00:00", "2000-01-01T00:00:00"},
        {"06/15/68 12:00:00", "2068-06-15T12:00:00"},  // last year of the 2000s
        {"06/15/69 12:00:00", "1969-06-15T12:00:00"},  // first year of the 1900s
        {"06/15/99 12:00:00", "1999-06-15T12:00:00"},
        {"02/29/00 00:00:00", "2000-02-29T00:00:00"},  // 2000 is a leap year
        {"02/29/04 00:00:00", "2004-02-29T00:00:00"},
        {"02/29/03 00:00:00", nullptr},
        {"02/30/04 00:00:00", nullptr},
        {"04/31/04 00:00:00", nullptr},
        {"13/01/04 00:00:00", nullptr},
        {"00/10/04 00:00:00", nullptr},
        {"10/00/04 00:00:00", nullptr},
        {"10/10/04 24:00:00", nullptr},
        {"10/10/04 23:60:00", nullptr},
        {"10/10/04 23:59:60", nullptr},
        {"10-10-04 23:59:59", nullptr},
        {"10/10/04T23:59:59", nullptr},
        {"1O/10/04 23:59:59", nullptr},
        {" 1/10/04 23:59:59", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        // The date and time fill the 17 columns from column 9, so this patch overwrites exactly
        // that field of an otherwise good line.
        const LineRead read = readRecordLine(patch(loggerLine(1, "", 1), 9, c.date));
        if (!c.time) {
            EXPECT_FALSE(read.record);
            EXPECT_EQ(read.fault, LineFault::BadDate);
            continue;
        }
        ASSERT_TRUE(read.record) << lineFaultText(read.fault);
        EXPECT_EQ(isoTime(read.record->time), c.time);
    }
}

TEST(ReadRecordLine, FaultyLines) {
    const std::string plain = loggerLine(4, "05/21/03 08:00:00", 12.5);
    const std::string located =
        loggerLine(4, "05/21/03 08:00:00", 12.5, Position{'N', 45, 30.125, 'W', 122, 15.5});
    struct Case {
        const char* what;
        std::string line;
        LineFault fault;
    };
    // Columns as the patches use them: comma at 5, group at 6 and 7, reading at 32 to 40. Latitude
    // has its hemisphere at 41, degrees at 42 and minutes at 45 to 50. Longitude has its
    // hemisphere at 53, degrees at 54 to 56 and minutes at 58 to 63. Only 40 and 63 columns are
    // accepted. Groups run from 1 to 16, and nan, inf and trailing text are refused as readings.
    // Minutes must be below 60, and latitude may not pass 90 degrees nor longitude 180.
    const Case cases[] = {
        {"empty of fields", "x", LineFault::WrongLength},
        {"39 columns", plain.substr(0, 39), LineFault::WrongLength},
        {"41 columns", plain + "N", LineFault::WrongLength},
        {"62 columns", located.substr(0, 62), LineFault::WrongLength},
        {"64 columns", located + "0", LineFault::WrongLength},
        {"no comma", patch(plain, 5, ";"), LineFault::NoComma},
        {"group 0", patch(plain, 6, "00"), LineFault::BadGroup},
        {"group 17", patch(plain, 6, "17"), LineFault::BadGroup},
        {"group letters", patch(plain, 6, "A1"), LineFault::BadGroup},
        {"group blank", patch(plain, 6, "  "), LineFault::BadGroup},
        {"reading text", patch(plain, 32, "    ERROR"), LineFault::BadReading},
        {"reading blank", patch(plain, 32, "         "), LineFault::BadReading},
        {"reading two points", patch(plain, 32, "    1.2.3"), LineFault::BadReading},
        {"reading nan", patch(plain, 32, "      nan"), LineFault::BadReading},
        {"reading inf", patch(plain, 32, "      inf"), LineFault::BadReading},
        {"reading then text", patch(plain, 32, "  12.5abc"), LineFault::BadReading},
        {"hemisphere X", patch(located, 41, "X"), LineFault::BadPosition},
        {"east in the latitude", patch(located, 41, "E"), LineFault::BadPosition},
        {"north in the longitude", patch(located, 53, "N"), LineFault::BadPosition},
        {"lower-case hemisphere", patch(located, 41, "n"), LineFault::BadPosition},
        {"60 minutes", patch(located, 45, "60.000"), LineFault::BadPosition},
        {"latitude 91", patch(located, 42, "91"), LineFault::BadPosition},
        {"latitude past 90", patch(patch(located, 42, "90"), 45, "00.001"), LineFault::BadPosition},
        {"longitude 181", patch(located, 54, "181"), LineFault::BadPosition},
        {"minutes text", patch(located, 58, "15.5x0"), LineFault::BadPosition},
        {"degrees text", patch(located, 54, "1 2"), LineFault::BadPosition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LineRead read = readRecordLine(c.line);
        EXPECT_FALSE(read.record);
        EXPECT_EQ(read.fault, c.fault) << lineFaultText(read.fault);
    }
}

// The download drops control characters when it writes a file; the reader drops them the same
// way, so a stray character from the line does not shift the columns.
TEST(ReadRecordLine, ControlCharactersAreDroppedBeforeTheColumnsAreRead) {
    const std::string line = loggerLine(5, "05/21/03 08:00:00", 3.25);
    struct Case {
        const char* what;
        std::string line;
        bool readable;
    };
    // Control characters and bytes above 126 are removed before columns are counted, so each of
    // these lines keeps its 40 columns and parses. The tab is removed too, but it took the place
    // of one character, so 39 columns remain and the length check fails.
    const Case cases[] = {
        {"NUL inside", line.substr(0, 1) + std::string(1, '\0') + line.substr(1), true},
        {"XON at the start", "\x11" + line, true},
        {"EOT at the end", line + "\x04", true},
        {"DEL inside", line.substr(0, 20) + "\x7f" + line.substr(20), true},
        {"high byte inside", line.substr(0, 20) + "\xe9" + line.substr(20), true},
        {"tab for a blank", patch(line, 18, "\t"), false},  // the line is one column short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LineRead read = readRecordLine(c.line);
        ASSERT_EQ(read.record.has_value(), c.readable);
        if (!c.readable) {
            EXPECT_EQ(read.fault, LineFault::WrongLength);
            continue;
        }
        EXPECT_EQ(read.record->group, 5);
        EXPECT_EQ(isoTime(read.record->time), "2003-05-21T08:00:00");
        EXPECT_DOUBLE_EQ(read.record->reading, 3.25);
    }
}

TEST(ReadRecordText, LineEndsBlankAndUnreadableLinesAreCounted) {
    const std::string a = loggerLine(1, "05/21/03 08:00:00", 1);
    const std::string b = loggerLine(2, "05/21/03 08:10:00", 2);
    const std::string bad = patch(a, 9, "99/99/99");
    // CR LF, LF and a lone CR each end a line, and every count must come out the same for all
    // three.
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        const std::string text =
            a + end + end + bad + end + std::string("\x04") + end + b + end + "  " + end;
        const RecordFile file = readRecordText(text);
        EXPECT_EQ(file.lineCount, 6u);
        EXPECT_EQ(file.blankLines, 3u);
        ASSERT_EQ(file.records.size(), 2u);
        EXPECT_EQ(file.records[0].lineNumber, 1u);
        EXPECT_EQ(file.records[1].lineNumber, 5u);
        EXPECT_EQ(file.records[1].group, 2);
        ASSERT_EQ(file.unreadable.size(), 1u);
        EXPECT_EQ(file.unreadable[0].lineNumber, 3u);
        // An unreadable line is kept as written, not in its filtered form.
        EXPECT_EQ(file.unreadable[0].text, bad);
        EXPECT_EQ(file.unreadable[0].fault, LineFault::BadDate);
    }
}

TEST(ReadRecordText, LastLineWithoutLineEndIsRead) {
    const std::string a = loggerLine(1, "05/21/03 08:00:00", 1);
    // Text after the last line end is a line of its own, so this text has two lines.
    const RecordFile file = readRecordText(a + "\r\n" + a);
    EXPECT_EQ(file.lineCount, 2u);
    EXPECT_EQ(file.records.size(), 2u);
}

TEST(ReadRecordText, UnreadableLinesKeepTheirControlCharacters) {
    // ESC and the codes 1 and 2 stay in the unreadable text, although they are dropped when
    // columns are read.
    const std::string junk = std::string("\x01\x02junk\x1b[0m");
    const RecordFile file = readRecordText(junk + "\r\n");
    ASSERT_EQ(file.unreadable.size(), 1u);
    EXPECT_EQ(file.unreadable[0].text, junk);
}

// Two downloads appended to one file (as " Append" writes them) read as one, in file order, even
// where the second download starts earlier than the first ended.
TEST(ReadRecordText, AppendedDownloadsReadAsOneFile) {
    const auto first = sim::makeSampleRecordLines(30, 1);
    const auto second = sim::makeSampleRecordLines(20, 2);
    std::string text;
    for (const auto& line : first) text += line + "\r\n";
    for (const auto& line : second) text += line + "\r\n";

    std::istringstream in(text);
    // readRecords takes a stream and must give the same result as the text readers.
    const RecordFile file = readRecords(in);
    EXPECT_EQ(file.lineCount, 50u);
    EXPECT_TRUE(file.unreadable.empty());
    ASSERT_EQ(file.records.size(), 50u);
    // Records stay in file order, numbered by their 1-based line, and are not sorted by time. A
    // 63-column line carries a position; a 40-column line does not.
    for (std::size_t i = 0; i < 50; ++i) {
        const std::string& line = i < 30 ? first[i] : second[i - 30];
        EXPECT_EQ(file.records[i].lineNumber, i + 1);
        EXPECT_EQ(file.records[i].group, sim::recordLineGroup(line));
        EXPECT_EQ(file.records[i].position.has_value(), line.size() == 63) << line;
    }
    // Record 30 is the first line of the second download.
    EXPECT_EQ(isoTime(file.records[30].time).substr(0, 10), "2003-05-21");
}

// The reader takes a file in pieces as they are read from disk: wherever the cuts fall (inside a
// CR LF too), the lines read as they do from the whole text.
TEST(ReadRecordText, PiecesReadAsTheWhole) {
    std::string text;
    for (const auto& line : sim::makeSampleRecordLines(40, 9)) text += line + "\r\n";
    // The tail holds an unreadable line, a CR followed by CR LF, a lone LF, and a last line with
    // no end. When a cut falls between CR and LF, the reader must still count one line end, not
    // two.
    text += "junk\r\r\n\nlast without end";
    const RecordFile whole = readRecordText(text);
    // Piece sizes run from one byte to more than the whole text, with 64 and 65 near a line's
    // length plus its CR LF, so cuts land at many places inside lines and between CR and LF.
    for (const std::size_t piece : {1u, 2u, 3u, 7u, 41u, 64u, 65u, 1000u}) {
        SCOPED_TRACE(piece);
        RecordFile file;
        // Sink collects what the reader reports into a RecordFile, so the result can be compared
        // field by field with readRecordText's.
        struct Sink : RecordSink {
            RecordFile& f;
            explicit Sink(RecordFile& file) : f(file) {}
            void record(Record&& r) override { f.records.push_back(std::move(r)); }
            void unreadable(UnreadableLine&& u) override { f.unreadable.push_back(std::move(u)); }
            void blankLine() override { ++f.blankLines; }
        } sink(file);
        RecordTextReader reader(sink);
        for (std::size_t at = 0; at < text.size(); at += piece) {
            reader.feed(std::string_view(text).substr(at, piece));
        }
        // finish follows the last piece so that the line with no end is reported as well.
        reader.finish();
        // The reader keeps the line count itself, not the sink.
        EXPECT_EQ(reader.lineCount, whole.lineCount);
        EXPECT_EQ(file.blankLines, whole.blankLines);
        ASSERT_EQ(file.records.size(), whole.records.size());
        for (std::size_t i = 0; i < file.records.size(); ++i) {
            EXPECT_EQ(file.records[i].lineNumber, whole.records[i].lineNumber);
        }
        ASSERT_EQ(file.unreadable.size(), 2u);
        EXPECT_EQ(file.unreadable[1].text, "last without end");
    }
}

// A line without end (a wrong device, a file that is no data file) is read in bounded memory:
// it is one unreadable line, of which the first 80 characters are kept, and its length.
TEST(ReadRecordText, LongLinesAndFloodsOfUnreadableLinesAreBounded) {
    const std::string huge(10'000'000, 'x');
    RecordFile file = readRecordText("ab" + huge + "\r\n" + loggerLine(1, "05/21/03 08:00:00", 1));
    ASSERT_EQ(file.unreadable.size(), 1u);
    // Only kUnreadableTextChars characters are kept, the two leading ones included, while length
    // holds the full 10,000,002. The record on the next line still reads.
    EXPECT_EQ(file.unreadable[0].text, "ab" + huge.substr(0, kUnreadableTextChars - 2));
    EXPECT_EQ(file.unreadable[0].length, huge.size() + 2);
    EXPECT_EQ(file.unreadable[0].fault, LineFault::WrongLength);
    EXPECT_EQ(file.records.size(), 1u);

    std::string flood;
    // There are 500 more unreadable lines than kUnreadableListed. The list stops at that many,
    // while unreadableCount and lineCount count every line.
    for (std::size_t i = 0; i < kUnreadableListed + 500; ++i) flood += "noise\n";
    file = readRecordText(flood);
    EXPECT_EQ(file.unreadable.size(), kUnreadableListed);
    EXPECT_EQ(file.unreadableCount, kUnreadableListed + 500);
    EXPECT_EQ(file.lineCount, kUnreadableListed + 500);
}

TEST(ReadRecordFile, MissingFileIsAnError) {
    std::string error;
    // The result tests false, and the error sentence names the path.
    EXPECT_FALSE(readRecordFile("/nonexistent/dir/KVdata.txt", error));
    EXPECT_NE(error.find("/nonexistent/dir/KVdata.txt"), std::string::npos);
}

// Whatever is named, the reader answers with a sentence and never throws or reads without end.
TEST(ReadRecordFile, OnlyRegularDataFilesOfBoundedSizeAreRead) {
    test::TempFolder tmp;
    tmp.write("settings.txt",
              "(Keldervox Setup File.  DO NOT move or modify this line.)\r\nSOV 1\r\n");
    tmp.write("empty.txt", "");
    {
        // Written in binary so the line end stays CR LF. The stream closes at the end of the
        // block, before the file is resized.
        std::ofstream big(tmp.path("big.txt"), std::ios::binary);
        big << loggerLine(1, "05/21/03 08:00:00", 1) << "\r\n";
    }
    // Sparse: a quarter of a gigabyte and a byte that takes no room on the disk.
    std::filesystem::resize_file(tmp.path("big.txt"), kRecordFileMaxBytes + 1);
    struct Case {
        std::string path;
        const char* says;
    };
    // A non-regular path and a device are refused as not regular. A file one byte over
    // kRecordFileMaxBytes is refused by its size. A settings file and an empty file are refused
    // because no line in them reads as a record.
    const Case cases[] = {
        {tmp.name(""), "only a regular file can be read"},
        {"/dev/zero", "only a regular file can be read"},
        {tmp.name("big.txt"), "is larger than 256 MB"},
        {tmp.name("settings.txt"), "holds no record line"},
        {tmp.name("empty.txt"), "holds no record line"},
        // A regular file whose reading fails: the kernel refuses to read address 0.
        {"/proc/self/mem", "Cannot read /proc/self/mem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(readRecordFile(c.path, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace kv
