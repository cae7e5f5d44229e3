#pragma once

#include <map>
#include <string>

namespace kv {

class Engine;

// The titles of the logger's groups name the records of the file it was just downloaded into;
// a file from elsewhere, or from another logger, gets none. By group number 1 to 16.
std::map<int, std::string> DownloadedTitles(const Engine& e, const std::string& path);

}  // namespace kv
