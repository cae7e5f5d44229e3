#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/RecordCsv.h"
#include "records/RecordFileReader.h"
#include "records/RecordReport.h"
#include "sim/RecordLines.h"
#include "support/TempFolder.h"

namespace kv {
namespace {

using Row = std::vector<std::string>;

// An RFC 4180 reader written apart from the writer: quoted fields may hold commas, doubled
// quotes and line ends; records end in CR LF or LF. Fails the test on a malformed quote.
std::vector<Row> parseCsv(const std::string& text) {
    std::vector<Row> rows;
    Row row;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the current field was quoted (only a separator may follow)
    bool rowStarted = false;  // something of the current row has been read
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
                wasQuoted = true;
            }
            continue;
        }
        if (c == '"') {
            EXPECT_TRUE(field.empty() && !wasQuoted) << "quote inside a field at " << i;
            quoted = true;
            rowStarted = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
            rowStarted = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r') {
                EXPECT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
                ++i;
            }
            row.push_back(std::move(field));
            rows.push_back(std::move(row));
            row.clear();
            field.clear();
            wasQuoted = false;
            rowStarted = false;
        } else {
            EXPECT_FALSE(wasQuoted) << "text after a closing quote at " << i;
            field += c;
            rowStarted = true;
        }
    }
    EXPECT_FALSE(quoted) << "unterminated quote";
    if (rowStarted || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

double number(const std::string& s) {
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_TRUE(ec == std::errc{} && end == s.data() + s.size()) << "not a number: " << s;
    return v;
}

TEST(ParseCsv, ReadsQuotedFields) {
    const auto rows = parseCsv("a,\"b,c\",\"d \"\"e\"\"\"\r\n\"x\r\ny\",,z\r\n");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Row{"a", "b,c", "d \"e\""}));
    EXPECT_EQ(rows[1], (Row{"x\r\ny", "", "z"}));
}

TEST(CsvField, QuotesOnlyWhereNeeded) {
    struct Case {
        const char* text;
        const char* field;
    };
    const Case cases[] = {
        {"", ""},
        {"Turbidity", "Turbidity"},
        {"Tank 3, inlet", "\"Tank 3, inlet\""},
        {"6\" pipe", "\"6\"\" pipe\""},
        {"two\nlines", "\"two\nlines\""},
        {"padded  ", "\"padded  \""},
        {" lead", "\" lead\""},
    };
    for (const Case& c : cases) EXPECT_EQ(csvField(c.text), c.field) << c.text;
}

// Every record of a sample download, with titles that need quoting, survives the trip through
// the CSV row for row.
TEST(RecordCsv, ReadBackRowForRowEqualsTheRecords) {
    std::string text;
    for (const auto& line : sim::makeSampleRecordLines(200, 7)) text += line + "\r\n";
    // A southern, eastern position and a negative reading.
    sim::LoggerRecord south;
    south.group = 2;
    south.dateTime = "12/31/99 23:59:59";
    south.value = -0.001;
    south.position = sim::LoggerRecord::Position{'S', 33, 52.123, 'E', 151, 12.75};
    text += sim::formatRecordLine(south) + "\r\n";
    const RecordFile file = readRecordText(text);
    ASSERT_EQ(file.records.size(), 201u);
    ASSERT_TRUE(file.unreadable.empty());

    const GroupTitles titles{{1, "Tank 3, inlet"}, {2, "6\" pipe \"east\""}, {3, " padded, "}};
    std::ostringstream out;
    writeRecordCsv(out, file.records, titles);
    const auto rows = parseCsv(out.str());

    ASSERT_EQ(rows.size(), file.records.size() + 1);
    EXPECT_EQ(rows[0],
              (Row{"time", "group", "reading", "latitude", "longitude", "title", "units"}));
    bool sawPosition = false;
    for (std::size_t i = 0; i < file.records.size(); ++i) {
        const Record& r = file.records[i];
        const Row& row = rows[i + 1];
        SCOPED_TRACE(i);
        ASSERT_EQ(row.size(), 7u);
        EXPECT_EQ(row[0], isoTime(r.time));
        EXPECT_EQ(row[1], std::to_string(r.group));
        EXPECT_EQ(number(row[2]), r.reading);  // exact: the text reads back to the same number
        if (r.position) {
            sawPosition = true;
            EXPECT_EQ(number(row[3]), r.position->latitude);
            EXPECT_EQ(number(row[4]), r.position->longitude);
        } else {
            EXPECT_EQ(row[3], "");
            EXPECT_EQ(row[4], "");
        }
        EXPECT_EQ(row[5], titles.at(r.group));
        EXPECT_EQ(row[6], r.units);
    }
    EXPECT_TRUE(sawPosition);
    EXPECT_EQ(rows.back()[0], "1999-12-31T23:59:59");
    EXPECT_LT(number(rows.back()[3]), 0);
    EXPECT_GT(number(rows.back()[4]), 0);
}

TEST(RecordCsv, WithoutTitlesOrUnitsTheHeaderIsTheFiveColumns) {
    RecordFile file = readRecordText(sim::makeSampleRecordLines(1, 3)[0]);
    ASSERT_EQ(file.records.size(), 1u);
    file.records[0].units.clear();
    std::ostringstream out;
    writeRecordCsv(out, file.records);
    const auto rows = parseCsv(out.str());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Row{"time", "group", "reading", "latitude", "longitude"}));
    EXPECT_EQ(rows[1].size(), 5u);
    EXPECT_EQ(out.str().substr(0, 39), "time,group,reading,latitude,longitude\r\n");
}

// A group reprogrammed to other units between downloads: each row says which.
TEST(RecordCsv, UnitsTellReadingsOfAReprogrammedGroupApart) {
    RecordFile file = readRecordText(sim::makeSampleRecordLines(2, 3)[0] + "\r\n" +
                                     sim::makeSampleRecordLines(2, 3)[0]);
    ASSERT_EQ(file.records.size(), 2u);
    file.records[0].units = "mg/l";
    file.records[1].units = "NTU";
    std::ostringstream out;
    writeRecordCsv(out, file.records);
    const auto rows = parseCsv(out.str());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].back(), "units");
    EXPECT_EQ(rows[1].back(), "mg/l");
    EXPECT_EQ(rows[2].back(), "NTU");
}

TEST(RecordCsv, RunReportWritesTheCsvFile) {
    const auto dir = std::filesystem::temp_directory_path() / "kv-record-csv-test";
    std::filesystem::create_directories(dir);
    const auto data = dir / "KVdata.txt";
    const auto csv = dir / "KVdata.csv";
    {
        std::ofstream f(data, std::ios::binary);
        for (const auto& line : sim::makeSampleRecordLines(10, 5)) f << line << "\r\n";
        f << "garbage\r\n";
    }
    RecordsReportRequest request;
    request.file = data;
    request.csv = csv;
    std::ostringstream out, err;
    EXPECT_EQ(runRecordsReport(request, out, err), ReportOutcome::DoneWithUnreadable) << err.str();
    EXPECT_EQ(out.str(), "Wrote 10 records to " + csv.string() + "; 1 unreadable line left out\n");
    EXPECT_EQ(err.str(),
              "records: 1 line of " + data.string() + " does not read as records: line 11\n");
    std::ifstream in(csv, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(parseCsv(text).size(), 11u);

    request.csv = dir / "no-such-dir" / "out.csv";
    EXPECT_EQ(runRecordsReport(request, out, err), ReportOutcome::FileError);
    EXPECT_NE(err.str().find("out.csv"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// `records --csv` reads the file once, writing rows as it goes; its columns are still those of
// the whole file: a units column when any record has units, also when the first records have
// none (their rows get an empty units field), with group titles that hold a quote and a line end.
TEST(RecordCsv, TheOnePassExportHasTheColumnsOfTheWholeFile) {
    auto line = [](int n, const std::string& units) {
        sim::LoggerRecord r;
        r.number = n;
        r.group = 1 + n % 2;
        r.units = units;
        r.value = n * 1.25;
        return sim::formatRecordLine(r);
    };
    struct Case {
        const char* what;
        std::vector<std::string> units;  // of each record in turn
    };
    const Case cases[] = {
        {"no units", {"", "", ""}},
        {"units from the first record", {"NTU", "", "mg/l"}},
        {"units only after some records", {"", "", "NTU", "", "mg/l"}},
        {"units only on the last record", {"", "", "", "", "NTU"}},
    };
    const GroupTitles titles{{1, "Tank \"A\"\r\ninlet"}, {2, "B, outlet"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder tmp;
        std::string text;
        for (std::size_t i = 0; i < c.units.size(); ++i) {
            text += line(int(i) + 1, c.units[i]) + "\r\n";
        }
        tmp.write("KVdata.txt", text);
        RecordsReportRequest request;
        request.file = tmp.path("KVdata.txt");
        request.csv = tmp.path("out.csv");
        request.titles = titles;
        std::ostringstream out, err;
        ASSERT_EQ(runRecordsReport(request, out, err), ReportOutcome::Done) << err.str();
        std::ostringstream whole;
        writeRecordCsv(whole, readRecordText(text).records, titles);
        EXPECT_EQ(tmp.read("out.csv"), whole.str());
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path("")))
            ++files;
        EXPECT_EQ(files, 2u);  // no temporary file left
    }
}

// The CSV may never replace the record file it is made from: not by its name, nor through a
// link or a second name of the same file.
TEST(RecordCsv, AnExportOverItsOwnRecordFileIsRefused) {
    test::TempFolder tmp;
    std::string text;
    for (const auto& line : sim::makeSampleRecordLines(10, 5)) text += line + "\r\n";
    tmp.write("KVdata.txt", text);
    std::filesystem::create_symlink(tmp.path("KVdata.txt"), tmp.path("link.csv"));
    std::filesystem::create_hard_link(tmp.path("KVdata.txt"), tmp.path("second.csv"));
    for (const char* out : {"KVdata.txt", "link.csv", "second.csv"}) {
        SCOPED_TRACE(out);
        RecordsReportRequest request;
        request.file = tmp.path("KVdata.txt");
        request.csv = tmp.path(out);
        std::ostringstream report, err;
        EXPECT_EQ(runRecordsReport(request, report, err), ReportOutcome::WrongUse);
        EXPECT_NE(err.str().find("is the record file itself"), std::string::npos) << err.str();
        EXPECT_EQ(tmp.read("KVdata.txt"), text);
    }
    // Through the command's other name for the input, too.
    RecordsReportRequest request;
    request.file = tmp.path("link.csv");
    request.csv = tmp.path("KVdata.txt");
    std::ostringstream report, err;
    EXPECT_EQ(runRecordsReport(request, report, err), ReportOutcome::WrongUse);
    EXPECT_EQ(tmp.read("KVdata.txt"), text);
}

// A CSV that cannot be completed (the record file is no data file) leaves no file behind and an
// existing one as it was.
TEST(RecordCsv, AFailedExportLeavesTheOldFile) {
    test::TempFolder tmp;
    tmp.write("settings.txt", "(Keldervox Setup File.  DO NOT move or modify this line.)\r\n");
    tmp.write("out.csv", "old");
    RecordsReportRequest request;
    request.file = tmp.path("settings.txt");
    request.csv = tmp.path("out.csv");
    std::ostringstream report, err;
    EXPECT_EQ(runRecordsReport(request, report, err), ReportOutcome::FileError);
    EXPECT_EQ(tmp.read("out.csv"), "old");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp.path("")))
        ++files;
    EXPECT_EQ(files, 2u);
}

}  // namespace
}  // namespace kv
