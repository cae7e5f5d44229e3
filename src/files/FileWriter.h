#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "files/FileUtilities.h"

namespace kv {

// Every file the program makes is written whole or not at all, so that a full disk, a pulled
// USB stick, a close or a signal never leaves a file that looks complete and is not.
//
// Replace: the text goes to a temporary file in the target's folder (same file system, so the
// rename cannot copy), which is renamed over the target by commit(). Until then the old file is
// untouched. Append: the text goes straight to the target, whose old length is remembered; any
// failure, abandon() or destruction before commit() cuts the file back to that length, so a
// retry never finds half a line of the failed attempt.
class FileWriter {
public:
    FileWriter() = default;
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    // Opens the target for a replace or an append. A file marked read-only is refused with 75,
    // as OpenForWriting does. Temporary files that earlier runs left in the target's folder are
    // removed first (RemoveLeftoversBeside).
    std::optional<FileError> open(const std::string& name, bool append);
    // Writes more text; after the first failure every call reports that failure and writes
    // nothing.
    std::optional<FileError> write(std::string_view text);
    // Sends what was written so far on to the working file, so that it can be read back.
    std::optional<FileError> flush();
    // Flushes and closes, then renames the temporary file over the target (replace) or keeps
    // the appended text. On failure the target is as it was before open().
    std::optional<FileError> commit();
    // Drops what was written: removes the temporary file, or cuts the append back.
    void abandon();

    bool isOpen() const { return open_; }
    // Bytes written since open().
    std::uintmax_t written() const { return written_; }
    // Where the text goes until commit(): the temporary file, or the target when appending.
    const std::filesystem::path& workingPath() const { return working_; }
    const std::filesystem::path& targetPath() const { return target_; }

private:
    std::optional<FileError> fail(int errnum);

    std::ofstream out_;
    std::filesystem::path target_;
    std::filesystem::path working_;
    bool append_ = false;
    bool existedBefore_ = false;
    bool open_ = false;
    std::uintmax_t oldLength_ = 0;
    std::uintmax_t written_ = 0;
    std::optional<FileError> error_;
};

// A temporary name beside `target`, in its folder, that does not exist yet:
// ".NAME.part-XXXXXX", six hex digits.
std::filesystem::path TemporaryNameBeside(const std::filesystem::path& target);

// True for a name TemporaryNameBeside makes (of any target).
bool IsOwnTemporaryName(const std::string& fileName);

// Removes, from the folder of `target`, the temporary files of our own last changed before
// `olderThan`: a run killed outright (SIGKILL, power lost) leaves its temporary file behind, and
// nothing else would ever remove it. Files of a run still going are newer than this run's start,
// because a writer writes its file as it goes. Failures are ignored: a leftover is no reason for
// a write to fail. Returns how many were removed.
int RemoveLeftoversBeside(const std::filesystem::path& target,
                          std::filesystem::file_time_type olderThan);

}  // namespace kv
