#include "records/RecordReport.h"

#include <cstdio>
#include <sstream>

namespace kv {

namespace {

// A JSON string. Bytes outside printable ASCII are written as \u00XX, so a file with stray
// high bytes still gives valid JSON.
std::string jsonString(std::string_view s) {
    std::string out = "\"";
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 32 || c > 126) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    out += '"';
    return out;
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// The logger's readings carry at most 8 significant digits; a mean's further digits are noise.
std::string meanText(double mean) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.8g", mean);
    return buf;
}

}  // namespace

std::string summaryText(const std::string& name, const RecordFile& file,
                        const std::vector<GroupSummary>& groups) {
    std::ostringstream o;
    o << name << ": " << plural(file.records.size(), "record", "records") << " in "
      << plural(groups.size(), "group", "groups") << ", "
      << plural(file.unreadable.size(), "unreadable line", "unreadable lines") << ", "
      << plural(file.blankLines, "blank line", "blank lines") << '\n';
    for (const GroupSummary& g : groups) {
        o << "group " << g.group;
        if (!g.units.empty()) o << " (" << g.units << ')';
        o << ": " << plural(g.count, "record", "records") << ", " << isoTime(g.first) << " to "
          << isoTime(g.last) << ", minimum " << shortestNumber(g.minimum) << ", maximum "
          << shortestNumber(g.maximum) << ", mean " << meanText(g.mean) << ", interval "
          << g.interval.count() << " s" << (g.intervalGiven ? "" : " (median spacing)") << ", "
          << plural(g.gaps.size(), "gap", "gaps") << '\n';
        for (const RecordGap& gap : g.gaps) {
            o << "  gap " << isoTime(gap.from) << " to " << isoTime(gap.to) << '\n';
        }
    }
    for (const UnreadableLine& u : file.unreadable) {
        o << "unreadable line " << u.lineNumber << " (" << lineFaultText(u.fault) << ")\n";
    }
    return o.str();
}

std::string summaryJson(const std::string& name, const RecordFile& file,
                        const std::vector<GroupSummary>& groups) {
    std::ostringstream o;
    o << "{\"file\":" << jsonString(name) << ",\"lines\":" << file.lineCount
      << ",\"records\":" << file.records.size() << ",\"blankLines\":" << file.blankLines
      << ",\"groups\":[";
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const GroupSummary& g = groups[i];
        o << (i ? "," : "") << "{\"group\":" << g.group << ",\"units\":" << jsonString(g.units)
          << ",\"count\":" << g.count << ",\"first\":" << jsonString(isoTime(g.first))
          << ",\"last\":" << jsonString(isoTime(g.last))
          << ",\"minimum\":" << shortestNumber(g.minimum)
          << ",\"maximum\":" << shortestNumber(g.maximum) << ",\"mean\":" << shortestNumber(g.mean)
          << ",\"intervalSeconds\":" << g.interval.count()
          << ",\"intervalGiven\":" << (g.intervalGiven ? "true" : "false") << ",\"gaps\":[";
        for (std::size_t k = 0; k < g.gaps.size(); ++k) {
            o << (k ? "," : "") << "{\"from\":" << jsonString(isoTime(g.gaps[k].from))
              << ",\"to\":" << jsonString(isoTime(g.gaps[k].to)) << '}';
        }
        o << "]}";
    }
    o << "],\"unreadable\":[";
    for (std::size_t i = 0; i < file.unreadable.size(); ++i) {
        const UnreadableLine& u = file.unreadable[i];
        o << (i ? "," : "") << "{\"line\":" << u.lineNumber
          << ",\"fault\":" << jsonString(lineFaultText(u.fault))
          << ",\"text\":" << jsonString(u.text) << '}';
    }
    o << "]}\n";
    return o.str();
}

int runRecordsReport(const RecordsReportRequest& request, std::ostream& out, std::ostream& err) {
    std::string error;
    const auto file = readRecordFile(request.file, error);
    if (!file) {
        err << error << '\n';
        return 1;
    }
    if (request.csv) {
        if (!writeRecordCsvFile(*request.csv, file->records, request.titles, error)) {
            err << error << '\n';
            return 1;
        }
        out << "Wrote " << file->records.size() << " records to " << request.csv->string();
        if (!file->unreadable.empty()) {
            out << "; " << plural(file->unreadable.size(), "unreadable line", "unreadable lines")
                << " left out";
        }
        out << '\n';
        return 0;
    }
    const auto groups = summarizeGroups(file->records, request.loggingInterval);
    const std::string name = request.file.string();
    out << (request.json ? summaryJson(name, *file, groups) : summaryText(name, *file, groups));
    return 0;
}

}  // namespace kv
