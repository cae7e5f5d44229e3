/*
 * Builds CSV exports of records with five fixed columns, plus a title column when titles are given
 * and a units column when wanted. Each row is assembled in a string and written in one operation.
 * RecordCsvWriter fixes the units column before the header, and writeRecordCsv turns it on when
 * any record has units. RecordCsvStream decides from its first row instead; if a later row brings
 * units, it turns the column on from then and keeps in before_ how many rows went out without it.
 * CopyAddingUnitsColumn can widen such a file's header and first rows afterwards.
 */
#include "records/RecordCsv.h"

#include <charconv>
#include <string_view>

#include "files/FileWriterStream.h"

namespace kv {

namespace {

constexpr std::string_view kHeader = "time,group,reading,latitude,longitude";
constexpr std::string_view kTitleColumn = ",title";
constexpr std::string_view kUnitsColumn = ",units";
constexpr std::string_view kCsvLineEnd = "\r\n";

}  // namespace

std::string csvField(std::string_view text) {
    // Quoted when the text holds a comma, quote or line break, or starts or ends with a space;
    // inner quotes are doubled, so a"b becomes "a""b".
    const bool needsQuotes = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                             (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!needsQuotes) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

namespace {

void appendHeader(std::string& out, const GroupTitles& titles, bool withUnits) {
    out += kHeader;
    // Rows use the same emptiness test, so header and rows always have the same number of columns.
    if (!titles.empty()) out += kTitleColumn;
    if (withUnits) out += kUnitsColumn;
    out += kCsvLineEnd;
}

void appendNumber(std::string& out, double value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    // Shortest round-trip form; a failed conversion leaves the field empty.
    if (ec == std::errc{}) out.append(buf, end);
}

// The five columns every export has: time, group, reading, latitude, longitude.
void appendRecordFields(std::string& out, const Record& r) {
    appendIsoTime(out, r.time);
    out += ',';
    out += std::to_string(r.group);
    out += ',';
    appendNumber(out, r.reading);
    out += ',';
    if (r.position) {
        appendNumber(out, r.position->latitude);
        out += ',';
        appendNumber(out, r.position->longitude);
    } else {
        // Without a position, both coordinate fields are empty, e.g. "5.2,," after the reading.
        out += ',';
    }
}

// One row, made in a string: a million rows are written in well under a second only without a
// stream operation per field.
void appendRow(std::string& out, const Record& r, const GroupTitles& titles, bool withUnits) {
    appendRecordFields(out, r);
    if (!titles.empty()) {
        const auto title = titles.find(r.group);
        out += ',';
        // A group without a title gets an empty field, keeping the column count.
        if (title != titles.end()) out += csvField(title->second);
    }
    if (withUnits) {
        out += ',';
        out += csvField(r.units);
    }
    out += kCsvLineEnd;
}

}  // namespace

void appendTitledCsvHeader(std::string& out) {
    out += kHeader;
    out += kTitleColumn;
    out += kUnitsColumn;
    out += kCsvLineEnd;
}

void appendTitledCsvRow(std::string& out, const Record& r, std::string_view title) {
    appendRecordFields(out, r);
    out += ',';
    out += csvField(title);
    out += ',';
    out += csvField(r.units);
    out += kCsvLineEnd;
}

RecordCsvWriter::RecordCsvWriter(std::ostream& out, const GroupTitles& titles, bool withUnits)
    : out_(out), titles_(titles), withUnits_(withUnits) {
    std::string header;
    appendHeader(header, titles_, withUnits_);
    out_ << header;
}

bool anyUnits(const std::vector<Record>& records) {
    for (const Record& r : records) {
        if (!r.units.empty()) return true;
    }
    return false;
}

void RecordCsvWriter::row(const Record& r) {
    std::string line;
    appendRow(line, r, titles_, withUnits_);
    out_ << line;
}

void RecordCsvStream::header() {
    line_.clear();
    appendHeader(line_, titles_, withUnits_);
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    headerWritten_ = true;
}

void RecordCsvStream::row(const Record& r) {
    if (!headerWritten_) {
        // The header's units column follows the first row only.
        withUnits_ = !r.units.empty();
        header();
    } else if (!withUnits_ && !r.units.empty()) {
        withUnits_ = true;
        late_ = true;
        before_ = rows_;
    }
    line_.clear();
    appendRow(line_, r, titles_, withUnits_);
    out_.write(line_.data(), static_cast<std::streamsize>(line_.size()));
    ++rows_;
}

void RecordCsvStream::finish() {
    // An export without rows still gets its header.
    if (!headerWritten_) header();
}

bool CopyAddingUnitsColumn(std::istream& in, std::ostream& out, std::size_t rows) {
    constexpr std::size_t kPiece = 64 * 1024;
    std::string piece(kPiece, '\0');
    // With rows = 2, the header's line end gets ",units" and the next two get ","; later lines are
    // copied unchanged.
    std::size_t linesLeft = rows + 1;  // the header, then the rows
    bool quoted = false;               // a field in quotes may hold a line end
    std::string copied;
    // A short last read fails but still leaves gcount bytes to copy.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        const std::string_view got(piece.data(), static_cast<std::size_t>(in.gcount()));
        copied.clear();
        for (const char c : got) {
            if (linesLeft > 0 && !quoted && c == kCsvLineEnd.front()) {
                copied += linesLeft == rows + 1 ? kUnitsColumn : std::string_view(",");
                --linesLeft;
            }
            // A doubled quote toggles twice, so quoted stays right; a line end inside quotes is
            // not counted.
            if (c == '"') quoted = !quoted;
            copied += c;
        }
        out.write(copied.data(), static_cast<std::streamsize>(copied.size()));
    }
    // The end of input sets failbit, so only bad marks a read failure.
    return !in.bad() && static_cast<bool>(out);
}

void writeRecordCsv(std::ostream& out, const std::vector<Record>& records,
                    const GroupTitles& titles) {
    RecordCsvWriter writer(out, titles, anyUnits(records));
    for (const Record& r : records) writer.row(r);
}

bool writeRecordCsvFile(const std::filesystem::path& path, const std::vector<Record>& records,
                        const GroupTitles& titles, std::string& error) {
    // Through a temporary file renamed over the target: a failure leaves the old file.
    const auto failed = WriteFileThrough(path.string(), [&](std::ostream& out) {
        writeRecordCsv(out, records, titles);
        return true;
    });
    // An empty result means the file was written and renamed into place.
    if (!failed) return true;
    error = "Cannot write " + path.string() + ": " + failed->text;
    return false;
}

}  // namespace kv
