#include "records/RecordCsv.h"

#include <charconv>
#include <fstream>

namespace kv {

namespace {

constexpr std::string_view kHeader = "time,group,reading,latitude,longitude";
constexpr std::string_view kTitleColumn = ",title";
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

void writeRecordCsv(std::ostream& out, const std::vector<Record>& records,
                    const GroupTitles& titles) {
    const bool withTitles = !titles.empty();
    out << kHeader;
    if (withTitles) out << kTitleColumn;
    out << kCsvLineEnd;
    for (const Record& r : records) {
        out << isoTime(r.time) << ',' << r.group << ',' << shortestNumber(r.reading) << ',';
        if (r.position) {
            out << shortestNumber(r.position->latitude) << ','
                << shortestNumber(r.position->longitude);
        } else {
            out << ',';
        }
        if (withTitles) {
            const auto title = titles.find(r.group);
            out << ',' << (title == titles.end() ? std::string() : csvField(title->second));
        }
        out << kCsvLineEnd;
    }
}

bool writeRecordCsvFile(const std::filesystem::path& path, const std::vector<Record>& records,
                        const GroupTitles& titles, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "Cannot write " + path.string();
        return false;
    }
    writeRecordCsv(out, records, titles);
    out.close();
    if (!out) {
        error = "Cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace kv
