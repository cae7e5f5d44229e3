/*
 * Text helpers for the records: the download command for a mode, filtering to printable ASCII,
 * joining lines into the record file's CR LF text, and the wording of a list of line numbers.
 */
#include "records/RecordText.h"

#include <algorithm>

#include "records/LineList.h"

namespace kv {

namespace {

constexpr char kFirstPrintable = 32;
constexpr char kLastPrintable = 126;
constexpr int kGroups = 16;
constexpr std::string_view kLineEnd = "\r\n";

}  // namespace

std::optional<std::string> DownloadCommandText(DownloadMode mode, int group) {
    switch (mode) {
        case DownloadMode::AllAsStored:
            return "DLD ";
        case DownloadMode::Sequentially:
            return "DLD S";
        case DownloadMode::SelectedGroup:
            break;
    }
    // Only SelectedGroup reaches this point. Group 11 takes index 10, giving "DLD A".
    if (group < 1 || group > kGroups) return std::nullopt;
    return std::string("DLD ") + "0123456789ABCDEF"[group - 1];
}

std::string FilterPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c >= kFirstPrintable && c <= kLastPrintable) out += c;
    }
    return out;
}

std::string RecordFileText(const std::vector<std::string>& lines, std::size_t count) {
    // The size is summed first so the text is allocated once. It can exceed the result when
    // characters are dropped, and `count` is capped at the number of lines.
    std::size_t size = 0;
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) {
        size += lines[i].size() + kLineEnd.size();
    }
    std::string text;
    text.reserve(size);
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) {
        for (const char c : lines[i]) {
            if (c >= kFirstPrintable && c <= kLastPrintable) text += c;
        }
        text += kLineEnd;
    }
    return text;
}

std::string LineListText(const LineList& lines, std::size_t shown) {
    const std::size_t listed = std::min(lines.listed.size(), shown);
    std::string text;
    for (std::size_t i = 0; i < listed; ++i) {
        // " and " goes before the last number only when all are listed: count 3 with 31, 40, 52
        // gives "31, 40 and 52", while count 5 with those three listed gives "31, 40, 52 and 2
        // more".
        if (i > 0) text += (i + 1 == listed && listed == lines.count) ? " and " : ", ";
        text += std::to_string(lines.listed[i]);
    }
    if (lines.count > listed) text += " and " + std::to_string(lines.count - listed) + " more";
    return text;
}

}  // namespace kv
