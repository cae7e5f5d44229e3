// libFuzzer target for reading a data file from disk: any bytes a file may hold are read without
// a crash or an exception, every line is accounted for (a record, an unreadable line or a blank
// one), the file read in pieces reads as the whole, and the summary, the JSON and the CSV export
// of `keldervox-cli records` take whatever the reader gives them. The first byte chooses the size
// of the pieces.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#include "records/RecordFileReader.h"
#include "records/RecordReport.h"

namespace {

namespace fs = std::filesystem;

// One folder for this run of the fuzzer, holding the data file and the CSV made from it.
const fs::path& folder() {
    static const fs::path dir = [] {
        std::random_device rd;
        fs::path d = fs::temp_directory_path() / ("kv-record-fuzz-" + std::to_string(rd()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

class CountingSink : public kv::RecordSink {
public:
    void record(kv::Record&& r) override {
        if (r.group < 1 || r.group > 16) std::abort();
        ++records;
    }
    void unreadable(kv::UnreadableLine&& u) override {
        if (u.text.size() > kv::kUnreadableTextChars) std::abort();
        ++unreadableLines;
    }
    void blankLine() override { ++blank; }
    std::size_t records = 0, unreadableLines = 0, blank = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t piece = 1 + data[0] % 97;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    const fs::path file = folder() / "KVdata.txt";
    const fs::path csv = folder() / "KVdata.csv";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;

    std::string error;
    const auto read = kv::readRecordFile(file, error);
    const kv::RecordFile whole = kv::readRecordText(text);
    if (whole.records.size() + whole.unreadableCount + whole.blankLines != whole.lineCount) {
        std::abort();
    }
    // From disk it reads as from memory, or is refused for holding no record.
    if (read.has_value() != !whole.records.empty()) std::abort();
    if (read &&
        (read->lineCount != whole.lineCount || read->records.size() != whole.records.size()))
        std::abort();

    CountingSink sink;
    kv::RecordTextReader reader(sink);
    for (std::size_t at = 0; at < text.size(); at += piece) reader.feed(text.substr(at, piece));
    reader.finish();
    if (reader.lineCount != whole.lineCount || sink.records != whole.records.size() ||
        sink.unreadableLines != whole.unreadableCount || sink.blank != whole.blankLines) {
        std::abort();
    }

    std::ostringstream out, err;
    kv::RecordsReportRequest request;
    request.file = file;
    request.json = data[0] & 1;
    const auto summary = kv::runRecordsReport(request, out, err);
    if ((summary == kv::ReportOutcome::Done) != read.has_value()) std::abort();
    request.csv = csv;
    request.titles = {{1, "a,\"b\""}};
    const auto exported = kv::runRecordsReport(request, out, err);
    if ((exported == kv::ReportOutcome::Done) != read.has_value()) std::abort();
    return 0;
}
