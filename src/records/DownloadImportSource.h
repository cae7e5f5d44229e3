#pragma once

#include <optional>

#include "records/StoredRecords.h"

namespace kv {

class Engine;

// What an import of the file the last download wrote knows of it: the logger's serial number,
// whether the download was cut, the logging interval of the logger's setup when it was read, and
// the titles of its groups. Nothing when no download wrote a file or when the logger's serial
// number is not known (a demo, a logger not identified): such records would belong to no logger.
std::optional<RecordImportSource> DownloadImportSource(const Engine& e);

}  // namespace kv
