#include "records/RecordCsv.h"

#include <charconv>

#include "files/FileWriterStream.h"

namespace kv {

namespace {

constexpr std::string_view kHeader = "time,group,reading,latitude,longitude";
constexpr std::string_view kTitleColumn = ",title";
constexpr std::string_view kUnitsColumn = ",units";
constexpr std::string_view kCsvLineEnd = "\r\n";

}  // namespace

std::string csvField(std::string_view text) {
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

std::string shortestNumber(double value) {
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc{}) return {};
    return std::string(buf, end);
}

RecordCsvWriter::RecordCsvWriter(std::ostream& out, const GroupTitles& titles, bool withUnits)
    : out_(out), titles_(titles), withUnits_(withUnits) {
    out_ << kHeader;
    if (!titles_.empty()) out_ << kTitleColumn;
    if (withUnits_) out_ << kUnitsColumn;
    out_ << kCsvLineEnd;
}

bool anyUnits(const std::vector<Record>& records) {
    for (const Record& r : records) {
        if (!r.units.empty()) return true;
    }
    return false;
}

void RecordCsvWriter::row(const Record& r) {
    out_ << isoTime(r.time) << ',' << r.group << ',' << shortestNumber(r.reading) << ',';
    if (r.position) {
        out_ << shortestNumber(r.position->latitude) << ','
             << shortestNumber(r.position->longitude);
    } else {
        out_ << ',';
    }
    if (!titles_.empty()) {
        const auto title = titles_.find(r.group);
        out_ << ',' << (title == titles_.end() ? std::string() : csvField(title->second));
    }
    if (withUnits_) out_ << ',' << csvField(r.units);
    out_ << kCsvLineEnd;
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
    if (!failed) return true;
    error = "Cannot write " + path.string() + ": " + failed->text;
    return false;
}

}  // namespace kv
