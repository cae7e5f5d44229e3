/*
 * Returns the logger's group titles only when path is the same file as the download record's file
 * name.
 */
#include "records/DownloadedTitles.h"

#include <filesystem>
#include <system_error>

#include "engine/Engine.h"

namespace kv {

std::map<int, std::string> DownloadedTitles(const Engine& e, const std::string& path) {
    const std::string& downloaded = e.records.download.fileName();
    if (downloaded.empty()) return {};
    std::error_code error;
    // A missing file or any other filesystem error gives no titles.
    if (!std::filesystem::equivalent(downloaded, path, error) || error) return {};
    return e.groups.LoggerTitles();
}

}  // namespace kv
