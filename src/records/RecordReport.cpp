#include "records/RecordReport.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "files/FileUtilities.h"
#include "files/FileWriterStream.h"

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

RecordFileOverview overviewOf(const RecordFile& file) {
    RecordFileOverview o;
    o.lineCount = file.lineCount;
    o.recordCount = file.records.size();
    o.blankLines = file.blankLines;
    o.unreadableCount = std::max(file.unreadableCount, file.unreadable.size());
    o.unreadable = file.unreadable;
    return o;
}

std::string summaryText(const std::string& name, const RecordFile& file,
                        const std::vector<GroupSummary>& groups) {
    return summaryText(name, overviewOf(file), groups);
}

std::string summaryJson(const std::string& name, const RecordFile& file,
                        const std::vector<GroupSummary>& groups) {
    return summaryJson(name, overviewOf(file), groups);
}

std::string summaryText(const std::string& name, const RecordFileOverview& file,
                        const std::vector<GroupSummary>& groups) {
    std::ostringstream o;
    o << name << ": " << plural(file.recordCount, "record", "records") << " in "
      << plural(groups.size(), "group", "groups") << ", "
      << plural(file.unreadableCount, "unreadable line", "unreadable lines") << ", "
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
    if (file.unreadableCount > file.unreadable.size()) {
        o << "and "
          << plural(file.unreadableCount - file.unreadable.size(), "unreadable line",
                    "unreadable lines")
          << " more, not listed\n";
    }
    return o.str();
}

std::string summaryJson(const std::string& name, const RecordFileOverview& file,
                        const std::vector<GroupSummary>& groups) {
    std::ostringstream o;
    o << "{\"file\":" << jsonString(name) << ",\"lines\":" << file.lineCount
      << ",\"records\":" << file.recordCount << ",\"blankLines\":" << file.blankLines
      << ",\"unreadableLines\":" << file.unreadableCount << ",\"groups\":[";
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
          << ",\"text\":" << jsonString(u.text.substr(0, kUnreadableTextChars))
          << ",\"length\":" << u.length << '}';
    }
    o << "]}\n";
    return o.str();
}

namespace {

// Adds the records up as they are read, and lists the unreadable lines.
class SummarySink : public RecordSink {
public:
    void record(Record&& r) override {
        ++overview.recordCount;
        groups.add(r);
    }
    void unreadable(UnreadableLine&& line) override {
        ++overview.unreadableCount;
        if (overview.unreadable.size() < kUnreadableListed) {
            overview.unreadable.push_back(std::move(line));
        }
    }
    void blankLine() override { ++overview.blankLines; }

    RecordFileOverview overview;
    GroupSummaryBuilder groups;
};

// Whether any record carries units, which the CSV's header must know before its first row.
class UnitsSink : public RecordSink {
public:
    void record(Record&& r) override { units = units || !r.units.empty(); }
    void unreadable(UnreadableLine&&) override {}
    bool units = false;
};

// Writes each record as a CSV row as it is read.
class CsvSink : public RecordSink {
public:
    CsvSink(std::ostream& out, const GroupTitles& titles, bool withUnits)
        : writer_(out, titles, withUnits) {}
    void record(Record&& r) override {
        ++records;
        writer_.row(r);
    }
    void unreadable(UnreadableLine&&) override { ++unreadableCount; }

    std::size_t records = 0;
    std::size_t unreadableCount = 0;

private:
    RecordCsvWriter writer_;
};

ReportOutcome writeCsvReport(const RecordsReportRequest& request, std::ostream& out,
                             std::ostream& err) {
    const std::filesystem::path& csv = *request.csv;
    // The export would replace the records it is made from: the same file, also through a link
    // or a second name.
    if (SameFile(request.file, csv)) {
        err << "The CSV file " << csv.string() << " is the record file itself; nothing written.\n";
        return ReportOutcome::WrongUse;
    }
    std::string error;
    // Two passes, neither holding the records: the first finds whether there are units (and
    // refuses what is no data file), the second streams the rows into a temporary file beside
    // the target, renamed over it when complete.
    UnitsSink units;
    if (!scanRecordFile(request.file, units, error)) {
        err << error << '\n';
        return ReportOutcome::FileError;
    }
    const auto written = WriteFileThrough(csv.string(), [&](std::ostream& file) {
        CsvSink rows(file, request.titles, units.units);
        if (!scanRecordFile(request.file, rows, error)) return false;
        out << "Wrote " << rows.records << " records to " << csv.string();
        if (rows.unreadableCount != 0) {
            out << "; " << plural(rows.unreadableCount, "unreadable line", "unreadable lines")
                << " left out";
        }
        return true;
    });
    if (!error.empty()) {
        err << error << '\n';
        return ReportOutcome::FileError;
    }
    if (written) {
        err << "Cannot write " << csv.string() << ": " << written->text << '\n';
        return ReportOutcome::FileError;
    }
    out << '\n';
    return ReportOutcome::Done;
}

}  // namespace

ReportOutcome runRecordsReport(const RecordsReportRequest& request, std::ostream& out,
                               std::ostream& err) {
    if (request.csv) return writeCsvReport(request, out, err);
    std::string error;
    SummarySink sink;
    if (!scanRecordFile(request.file, sink, error)) {
        err << error << '\n';
        return ReportOutcome::FileError;
    }
    sink.overview.lineCount =
        sink.overview.recordCount + sink.overview.unreadableCount + sink.overview.blankLines;
    const auto groups = sink.groups.finish(request.loggingInterval);
    const std::string name = request.file.string();
    out << (request.json ? summaryJson(name, sink.overview, groups)
                         : summaryText(name, sink.overview, groups));
    return ReportOutcome::Done;
}

}  // namespace kv
