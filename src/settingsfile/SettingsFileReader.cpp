/*
 * Reads at most a given number of bytes from the start of a file, and takes a file's first line
 * from such a prefix, so showing a header never reads a large file whole.
 */
#include "settingsfile/SettingsFileReader.h"

#include <fstream>

#include "files/FileUtilities.h"
#include "settingsfile/SettingsFileFormat.h"

namespace kv {

namespace {

// The header is 57 characters; a first line is looked for only this far.
constexpr size_t kFirstLineLookahead = 4096;

}  // namespace

std::optional<std::string> ReadSettingsText(const std::string& name, size_t limit) {
    std::ifstream in(PathFromName(name), std::ios::binary);
    if (!in) return std::nullopt;
    // The buffer is sized to `limit` and then cut to the bytes read; reaching end of file first
    // sets failbit, not badbit, so a short file still succeeds.
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    if (in.bad()) return std::nullopt;
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

std::optional<std::string> ReadFirstLine(const std::string& name) {
    const std::optional<std::string> text = ReadSettingsText(name, kFirstLineLookahead);
    if (!text) return std::nullopt;
    const std::vector<std::string> lines = SplitLines(*text);
    // Only the first 4096 bytes are split, so a longer first line is cut at that point.
    return lines.empty() ? std::string() : lines.front();
}

}  // namespace kv
