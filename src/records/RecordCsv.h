#pragma once

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "records/RecordFileReader.h"

namespace kv {

// Group titles by group number (1..16), for those groups whose title is known.
using GroupTitles = std::map<int, std::string>;

// Writes CSV rows one record at a time, as a file is read, so an export holds no records.
class RecordCsvWriter {
public:
    // Writes the header line; `withUnits` adds the column "units" at the end.
    RecordCsvWriter(std::ostream& out, const GroupTitles& titles, bool withUnits = false);
    void row(const Record& record);

private:
    std::ostream& out_;
    const GroupTitles& titles_;
    bool withUnits_ = false;
};

// Writes CSV rows one record at a time as a file is read, in one pass and holding no records.
// Whether the header has the last column "units" depends on every record, so the header waits for
// the first record and takes its units: when a record with units comes after rows without them,
// those rows lack the column, and CopyAddingUnitsColumn adds it to what was written (a copy of
// the written text, far cheaper than reading the records again).
class RecordCsvStream {
public:
    RecordCsvStream(std::ostream& out, const GroupTitles& titles) : out_(out), titles_(titles) {}
    void row(const Record& record);
    // Writes the header when no record came.
    void finish();

    std::size_t rows() const { return rows_; }
    // Rows written without the units column before a record with units came; 0 when none came
    // late.
    std::size_t rowsWithoutUnits() const { return late_ ? before_ : 0; }

private:
    void header();

    std::ostream& out_;
    const GroupTitles& titles_;
    std::string line_;
    bool headerWritten_ = false;
    bool withUnits_ = false;
    bool late_ = false;
    std::size_t before_ = 0;
    std::size_t rows_ = 0;
};

// Copies a CSV the program wrote, adding the column "units" to its header and an empty units
// field to the `rows` rows after it; the rest is copied as it is. False when the copy failed.
bool CopyAddingUnitsColumn(std::istream& in, std::ostream& out, std::size_t rows);

// True when a record carries units (columns 27-31 not blank): the CSV then has a units column.
bool anyUnits(const std::vector<Record>& records);

// Writes records as CSV (RFC 4180: CR LF line ends, fields quoted where they need it):
//   time,group,reading,latitude,longitude
// with ISO 8601 times and the shortest decimal text that reads back to the same number. Latitude
// and longitude are empty for records without a position. When titles are given, a sixth
// column "title" follows, so the first five stay where a script expects them; when a record
// carries units, a last column "units" follows, so that readings of a group reprogrammed to other
// units can be told apart.
void writeRecordCsv(std::ostream& out, const std::vector<Record>& records,
                    const GroupTitles& titles = {});

// The same into a file; false (and `error` set) when it cannot be written.
bool writeRecordCsvFile(const std::filesystem::path& path, const std::vector<Record>& records,
                        const GroupTitles& titles, std::string& error);

// Records that each carry their group's title, as the database gives them back: the columns of
// writeRecordCsv, then "title" and "units" always, so that every export of the database has the
// same columns whatever its records hold.
void appendTitledCsvHeader(std::string& out);
void appendTitledCsvRow(std::string& out, const Record& record, std::string_view title);

// One CSV field, quoted when it holds a comma, a quote, a line end or blanks at its ends.
std::string csvField(std::string_view text);

}  // namespace kv
