#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kv {

// At most `limit` bytes from the start of the named file, or nothing when it cannot be opened
// or read (no rights, a folder of that name).
std::optional<std::string> ReadSettingsText(const std::string& name, size_t limit);

// The first line of the file (whatever ends it), empty for an empty file; nothing when the file
// cannot be read.
std::optional<std::string> ReadFirstLine(const std::string& name);

}  // namespace kv
