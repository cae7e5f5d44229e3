#include "records/RecordTable.h"

#include <algorithm>

namespace kv {

namespace {

// Keeps what the reader hands on in the table, the unreadable lines up to the listed number.
class TableSink : public RecordSink {
public:
    explicit TableSink(RecordTableFile& file) : file_(file) {}
    void record(Record&& r) override { file_.records.add(r); }
    void unreadable(UnreadableLine&& line) override {
        ++file_.unreadableCount;
        if (file_.unreadable.size() < kUnreadableListed)
            file_.unreadable.push_back(std::move(line));
    }
    void blankLine() override { ++file_.blankLines; }

private:
    RecordTableFile& file_;
};

// A record line with its CR LF, for a first guess at the table's size.
constexpr std::uintmax_t kBytesPerRecord = 42;

}  // namespace

uint16_t RecordTable::unitsIndex(const std::string& units) {
    // Records of a file carry one or two units: the last one found is nearly always the one.
    const auto found = std::find(units_.rbegin(), units_.rend(), units);
    if (found != units_.rend()) return static_cast<uint16_t>(units_.rend() - found - 1);
    // Units are five columns of a line, so a file holds far fewer than this; past it (a file of
    // damaged units) the records keep the last units known rather than a wrong index.
    if (units_.size() > UINT16_MAX) return static_cast<uint16_t>(units_.size() - 1);
    units_.push_back(units);
    return static_cast<uint16_t>(units_.size() - 1);
}

void RecordTable::add(const Record& r) {
    Row row;
    row.time = r.time.time_since_epoch().count();
    row.reading = r.reading;
    row.line = static_cast<uint32_t>(r.lineNumber);
    row.group = static_cast<uint8_t>(r.group);
    row.units = r.units.empty() ? 0 : unitsIndex(r.units);
    if (r.position) {
        row.position = static_cast<uint32_t>(positions_.size());
        positions_.push_back(*r.position);
    }
    rows_.push_back(row);
}

std::optional<RecordPosition> RecordTable::position(std::size_t i) const {
    const uint32_t at = rows_[i].position;
    if (at == kNoPosition) return std::nullopt;
    return positions_[at];
}

Record RecordTable::at(std::size_t i) const {
    Record r;
    r.time = time(i);
    r.group = group(i);
    r.reading = reading(i);
    r.units = units(i);
    r.position = position(i);
    r.lineNumber = lineNumber(i);
    return r;
}

std::optional<RecordTableFile> readRecordTable(const std::filesystem::path& path,
                                               std::string& error) {
    RecordTableFile file;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (!ec && size <= kRecordFileMaxBytes) file.records.reserve(size / kBytesPerRecord);
    TableSink sink(file);
    if (!scanRecordFile(path, sink, error)) return std::nullopt;
    file.lineCount = file.records.size() + file.unreadableCount + file.blankLines;
    return file;
}

}  // namespace kv
