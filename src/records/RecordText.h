#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// Which records a download fetches.
enum class DownloadMode {
    AllAsStored,    // "All Records, as Stored"
    Sequentially,   // "All Records, Sequentially" (sorted by group)
    SelectedGroup,  // "Selected Group Only -->"
};

// The DLD line of a mode: "DLD ", "DLD S", or "DLD " and the group number minus 1 as one
// upper-case hex digit (group 1 gives DLD 0, group 16 DLD F). Nothing for a group outside 1..16.
std::optional<std::string> DownloadCommandText(DownloadMode mode, int group);

// The characters of the text with codes 32 to 126, in their order.
std::string FilterPrintable(std::string_view text);

// The record file's text: each line filtered, ended by CR LF; lines that become empty stay as
// empty lines.
std::string RecordFileText(const std::vector<std::string>& lines, std::size_t count);

}  // namespace kv
