// libFuzzer target for the settings-file reader: the line split and the whole-file check. Any
// bytes a file may hold are read without a crash; a file that is taken has its header, holds only
// lines the logger can take, and every group section in it is whole; the split loses no byte
// other than line ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settingsfile/SettingsFileFormat.h"

namespace {

bool Printable(char c) {
    return c >= 0x20 && c < 0x7F;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::vector<std::string> lines = kv::SplitLines(text);
    size_t kept = 0;
    for (const std::string& line : lines) {
        if (line.find_first_of("\r\n") != std::string::npos) std::abort();
        kept += line.size();
    }
    size_t ends = 0;
    for (char c : text) ends += c == '\r' || c == '\n';
    if (kept + ends != size) std::abort();

    const kv::SettingsFileScan scan = kv::ScanSettingsFile(text);
    if (!scan.header && (scan.refusal || !scan.commands.empty())) std::abort();
    if (scan.refusal && !scan.commands.empty()) std::abort();
    if (!scan.header || scan.refusal) return 0;
    for (const std::string& line : scan.commands) {
        if (line.size() > kv::kLoggerLineMax || !kv::IsCommandLine(line)) std::abort();
        for (char c : line) {
            if (!Printable(c)) std::abort();
        }
    }
    if (kv::CheckGroupSections(lines)) std::abort();
    return 0;
}
