/*
 * Turns a data file into a report: a summary of its groups as text or JSON, or a CSV export of its
 * records. runRecordsReport picks the path, and both read the file once through scanRecordFile,
 * which hands each record, unreadable line and blank line to a sink. SummarySink counts lines and
 * feeds GroupSummaryBuilder without keeping records, while CsvSink streams rows straight to a
 * temporary file. An already-read RecordFile reaches the same formatters through overviewOf. Both
 * paths end by naming the unreadable lines on `err` and returning DoneWithUnreadable if there were
 * any.
 */
#include "records/RecordReport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/TextNumbers.h"
#include "files/FileUtilities.h"
#include "files/FileWriterStream.h"
#include "records/LineList.h"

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
    // For example, plural(1, "gap", "gaps") gives "1 gap" and plural(0, ...) gives "0 gaps".
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// The logger's readings carry at most 8 significant digits; a mean's further digits are noise.
std::string meanText(double mean) {
    char buf[32];
    // For example, 12.3456789 prints as 12.345679. The JSON form keeps the full value through
    // ShortestNumber instead.
    std::snprintf(buf, sizeof buf, "%.8g", mean);
    return buf;
}

}  // namespace

RecordFileOverview overviewOf(const RecordFile& file) {
    RecordFileOverview o;
    o.lineCount = file.lineCount;
    o.recordCount = file.records.size();
    o.blankLines = file.blankLines;
    // A RecordFile that lists more lines than it counted still reports at least as many as it
    // lists.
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
          << isoTime(g.last) << ", minimum " << ShortestNumber(g.minimum) << ", maximum "
          << ShortestNumber(g.maximum) << ", mean " << meanText(g.mean) << ", interval "
          << g.interval.count() << " s" << (g.intervalGiven ? "" : " (median spacing)") << ", "
          << plural(g.gaps.size(), "gap", "gaps") << '\n';
        for (const RecordGap& gap : g.gaps) {
            o << "  gap " << isoTime(gap.from) << " to " << isoTime(gap.to) << '\n';
        }
    }
    for (const UnreadableLine& u : file.unreadable) {
        o << "unreadable line " << u.lineNumber << " (" << lineFaultText(u.fault) << ")\n";
    }
    // Only the first kUnreadableListed lines are kept in full (see SummarySink), so the remainder
    // is reported as a count.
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
          << ",\"minimum\":" << ShortestNumber(g.minimum)
          << ",\"maximum\":" << ShortestNumber(g.maximum) << ",\"mean\":" << ShortestNumber(g.mean)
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
        // Only the count and the builder's running tally keep anything of the record; the record
        // itself is dropped.
        ++overview.recordCount;
        groups.add(r);
    }
    void unreadable(UnreadableLine&& line) override {
        // Every unreadable line is counted and numbered in the LineList for `err`, but only the
        // first kUnreadableListed are kept whole for the report.
        ++overview.unreadableCount;
        unreadableLines.add(line.lineNumber);
        if (overview.unreadable.size() < kUnreadableListed) {
            overview.unreadable.push_back(std::move(line));
        }
    }
    void blankLine() override { ++overview.blankLines; }

    RecordFileOverview overview;
    GroupSummaryBuilder groups;
    LineList unreadableLines;
};

// Writes each record as a CSV row as it is read.
class CsvSink : public RecordSink {
public:
    CsvSink(std::ostream& out, const GroupTitles& titles) : rows_(out, titles) {}
    void record(Record&& r) override { rows_.row(r); }
    void unreadable(UnreadableLine&& line) override { unreadable_.add(line.lineNumber); }

    RecordCsvStream& rows() { return rows_; }
    const LineList& unreadableLines() const { return unreadable_; }

private:
    RecordCsvStream rows_;
    LineList unreadable_;
};

}  // namespace

void nameUnreadable(std::ostream& err, const std::string& name, const LineList& lines) {
    if (lines.empty()) return;
    err << "records: " << plural(lines.count, "line", "lines") << " of " << name
        << (lines.count == 1 ? " does" : " do")
        << " not read as records: " << (lines.count == 1 ? "line " : "lines ")
        << LineListText(lines) << '\n';
}

namespace {

ReportOutcome writeCsvReport(const RecordsReportRequest& request, std::ostream& out,
                             std::ostream& err) {
    const std::filesystem::path& csv = *request.csv;
    // The export would replace the records it is made from: the same file, also through a link
    // or a second name.
    if (SameFile(request.file, csv)) {
        err << "The CSV file " << csv.string() << " is the record file itself; nothing written.\n";
        return ReportOutcome::WrongUse;
    }
    auto cannotWrite = [&](const FileError& error) {
        err << "Cannot write " << csv.string() << ": " << error.text << '\n';
        return ReportOutcome::FileError;
    };
    // One pass: the rows stream into a temporary file beside the target as the file is read,
    // holding no records, and it is renamed over the target when complete.
    FileWriter writer;
    if (const auto error = writer.open(csv.string(), false)) return cannotWrite(*error);
    FileWriterBuf buf(writer);
    std::ostream file(&buf);
    CsvSink rows(file, request.titles);
    std::string error;
    if (!scanRecordFile(request.file, rows, error)) {
        err << error << '\n';
        return ReportOutcome::FileError;
    }
    // Finishing and flushing come before the buffer's error is checked, so a failure in the last
    // buffered bytes is still reported.
    rows.rows().finish();
    file.flush();
    if (buf.error()) return cannotWrite(*buf.error());
    // The rows already written lack a units field. The finished temporary file is flushed, read
    // back and copied into the target with the column added, and then the temporary file is
    // abandoned rather than committed.
    if (const std::size_t without = rows.rows().rowsWithoutUnits(); without > 0) {
        // Units came only after some rows: those get their (empty) units field in a copy.
        if (const auto flushed = writer.flush()) return cannotWrite(*flushed);
        std::ifstream written(writer.workingPath(), std::ios::binary);
        const auto copied = WriteFileThrough(csv.string(), [&](std::ostream& copy) {
            return CopyAddingUnitsColumn(written, copy, without);
        });
        if (copied) return cannotWrite(*copied);
        // The copy must have read the temporary file to its end. Stopping earlier without an error
        // from the copy still counts as a failed write.
        if (!written.eof()) return cannotWrite(FileErrorFromErrno(EIO));
        writer.abandon();
    } else if (const auto committed = writer.commit()) {
        return cannotWrite(*committed);
    }
    const LineList& unreadable = rows.unreadableLines();
    out << "Wrote " << rows.rows().rows() << " records to " << csv.string();
    if (!unreadable.empty()) {
        out << "; " << plural(unreadable.count, "unreadable line", "unreadable lines")
            << " left out";
    }
    out << '\n';
    nameUnreadable(err, request.file.string(), unreadable);
    // The unreadable lines do not fail the export, but they make the outcome DoneWithUnreadable.
    return unreadable.empty() ? ReportOutcome::Done : ReportOutcome::DoneWithUnreadable;
}

}  // namespace

ReportOutcome runRecordsReport(const RecordsReportRequest& request, std::ostream& out,
                               std::ostream& err) {
    // A CSV request replaces the summary entirely; `json` and `loggingInterval` are not used on
    // that path.
    if (request.csv) return writeCsvReport(request, out, err);
    std::string error;
    SummarySink sink;
    if (!scanRecordFile(request.file, sink, error)) {
        err << error << '\n';
        return ReportOutcome::FileError;
    }
    // Every line the scan reports is exactly one of record, unreadable or blank, so their sum
    // gives the line count.
    sink.overview.lineCount =
        sink.overview.recordCount + sink.overview.unreadableCount + sink.overview.blankLines;
    // A given logging interval applies to every group; without one, each group is judged by its
    // own median spacing.
    const auto groups = sink.groups.finish(request.loggingInterval);
    const std::string name = request.file.string();
    out << (request.json ? summaryJson(name, sink.overview, groups)
                         : summaryText(name, sink.overview, groups));
    nameUnreadable(err, name, sink.unreadableLines);
    return sink.unreadableLines.empty() ? ReportOutcome::Done : ReportOutcome::DoneWithUnreadable;
}

}  // namespace kv
