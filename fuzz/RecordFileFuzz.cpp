// libFuzzer target for the data file reader: any bytes a file may hold read without a crash, every
// line is accounted for (a record, an unreadable line or a blank one), and the summary and the CSV
// export take whatever the reader gives them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string_view>

#include "records/RecordCsv.h"
#include "records/RecordFileReader.h"
#include "records/RecordGroupSummary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const kv::RecordFile file = kv::readRecordText(text);
    if (file.records.size() + file.unreadable.size() + file.blankLines != file.lineCount) {
        std::abort();
    }
    for (const kv::Record& r : file.records) {
        if (r.group < 1 || r.group > 16) std::abort();
    }
    const auto groups = kv::summarizeGroups(file.records);
    std::ostringstream csv;
    kv::writeRecordCsv(csv, file.records, {{1, "a,\"b\""}});
    if (groups.size() > 16) std::abort();
    return 0;
}
