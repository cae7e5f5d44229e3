/*
 * Writes files whole or not at all. FileWriter::open either writes a temporary file beside the
 * target (named by TemporaryNameBeside) or writes the target directly for appends and devices.
 * commit renames the temporary over the target or keeps the appended bytes. Any failure goes
 * through fail, which keeps the error and calls abandon to put the target back, as the destructor
 * also does for anything not committed.
 */
#include "files/FileWriter.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>
#include <system_error>

namespace kv {

namespace fs = std::filesystem;

namespace {

constexpr int kTemporaryNameTries = 100;
constexpr std::string_view kTemporaryPart = ".part-";
constexpr std::size_t kTemporaryDigits = 6;

// When this run began: a temporary file of our own changed before it belongs to an earlier run.
const fs::file_time_type kThisRunStarted = fs::file_time_type::clock::now();

// A bare name such as "data.txt" has no parent path, so "." gives it a folder to search and to put
// the temporary file in.
fs::path FolderOf(const fs::path& target) {
    return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

// The error a failed stream operation left, or a plain input/output error where the library
// set none.
int LastErrno() {
    // Callers set errno to 0 just before the stream call, so a nonzero value here came from that
    // call.
    return errno != 0 ? errno : EIO;
}

}  // namespace

fs::path TemporaryNameBeside(const fs::path& target) {
    std::random_device random;
    std::uniform_int_distribution<unsigned> digits(0, 0xFFFFFF);
    const fs::path folder = FolderOf(target);
    const std::string base = "." + target.filename().string() + std::string(kTemporaryPart);
    for (int i = 0; i < kTemporaryNameTries; ++i) {
        char suffix[8];
        // Values run from 0 to 0xFFFFFF, so "%06x" always gives exactly six digits, which fit the
        // eight-byte buffer with the terminator.
        std::snprintf(suffix, sizeof suffix, "%06x", digits(random));
        fs::path candidate = folder / (base + suffix);
        std::error_code ec;
        // symlink_status counts a dangling link as taken, so it is never chosen as a free name.
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
    // When all 100 tries are taken, the fixed suffix "0" is used; IsOwnTemporaryName accepts it,
    // so a leftover of that name is swept as well.
    return folder / (base + "0");
}

bool IsOwnTemporaryName(const std::string& name) {
    const std::size_t part = name.rfind(kTemporaryPart);
    // The name needs the leading dot and at least one character of the target's name before
    // ".part-": ".a.part-0a1b2c" has the part at position 2 and passes.
    if (name.size() < 2 || name.front() != '.' || part == std::string::npos || part < 2) {
        return false;
    }
    const std::string_view digits = std::string_view(name).substr(part + kTemporaryPart.size());
    if (digits == "0") return true;  // the name taken when no random one was free
    return digits.size() == kTemporaryDigits &&
           digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

int RemoveLeftoversBeside(const fs::path& target, fs::file_time_type olderThan) {
    int removed = 0;
    std::error_code ec;
    fs::directory_iterator it(FolderOf(target), ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const fs::directory_entry& entry = *it;
        std::error_code entryError;
        if (!entry.is_regular_file(entryError) || entryError) continue;
        if (!IsOwnTemporaryName(entry.path().filename().string())) continue;
        const auto changed = entry.last_write_time(entryError);
        // Files changed at or after olderThan may belong to a writer that is still running, so
        // they are kept.
        if (entryError || changed >= olderThan) continue;
        if (fs::remove(entry.path(), entryError)) ++removed;
    }
    return removed;
}

FileWriter::~FileWriter() {
    abandon();
}

std::optional<FileError> FileWriter::open(const std::string& name, bool append) {
    // Any unfinished work is dropped first, so one FileWriter can be opened again after a commit
    // or a failure.
    abandon();
    error_.reset();
    written_ = 0;
    append_ = append;
    target_ = PathFromName(name);

    // A link is followed: the file it names is replaced, the link stays.
    std::error_code ec;
    // The link is resolved so that the rename in commit replaces the file it names, not the link
    // itself.
    if (fs::is_symlink(fs::symlink_status(target_, ec))) {
        const fs::path resolved = fs::weakly_canonical(target_, ec);
        if (!ec) target_ = resolved;
    }
    const fs::file_status status = fs::status(target_, ec);
    const bool exists = fs::exists(status);
    if (fs::is_directory(status)) return FileErrorFromErrno(EISDIR);

    // A device or pipe cannot be renamed over: it is written as it is.
    const bool special = exists && !fs::is_regular_file(status);
    if (!special) RemoveLeftoversBeside(target_, kThisRunStarted);
    if (append || special) {
        // abandon cuts a regular file back to this length; when the size cannot be read, 0 is
        // used.
        oldLength_ = exists && !special ? fs::file_size(target_, ec) : 0;
        if (ec) oldLength_ = 0;
        working_ = target_;
        if (auto error = OpenForWriting(name, append, out_)) return error;
        existedBefore_ = exists;
        open_ = true;
        return std::nullopt;
    }

    // Replace: the old file must be one this user may replace, as a direct write would need.
    if (exists) {
        std::ofstream probe;
        // Opening the old file for appending, with nothing written, checks the user's rights; a
        // read-only file is refused here, before any temporary file exists.
        if (auto error = OpenForWriting(name, true, probe)) return error;
    }
    working_ = TemporaryNameBeside(target_);
    errno = 0;
    out_.open(working_, std::ios::binary | std::ios::trunc);
    if (!out_.is_open()) {
        // A missing folder is reported as ENOENT, whatever errno the failed open left.
        if (!fs::is_directory(FolderOf(target_), ec)) return FileErrorFromErrno(ENOENT);
        return FileErrorFromErrno(errno != 0 ? errno : EACCES);
    }
    // The new file keeps the old one's permissions.
    if (exists) fs::permissions(working_, status.permissions(), ec);
    open_ = true;
    return std::nullopt;
}

std::optional<FileError> FileWriter::fail(int errnum) {
    // The kept error is returned by every later write, flush and commit, none of which touches the
    // file again.
    error_ = FileErrorFromErrno(errnum);
    abandon();
    return error_;
}

std::optional<FileError> FileWriter::write(std::string_view text) {
    if (error_) return error_;
    if (!open_) return FileErrorFromErrno(EBADF);
    errno = 0;
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out_.fail()) return fail(LastErrno());
    written_ += text.size();
    return std::nullopt;
}

std::optional<FileError> FileWriter::flush() {
    if (error_) return error_;
    if (!open_) return FileErrorFromErrno(EBADF);
    errno = 0;
    out_.flush();
    if (out_.fail()) return fail(LastErrno());
    return std::nullopt;
}

std::optional<FileError> FileWriter::commit() {
    if (error_) return error_;
    if (!open_) return FileErrorFromErrno(EBADF);
    errno = 0;
    out_.flush();
    if (out_.fail()) return fail(LastErrno());
    // Close is checked too, since closing the file can fail on its own.
    out_.close();
    if (out_.fail()) return fail(LastErrno());
    if (working_ != target_) {
        std::error_code ec;
        fs::rename(working_, target_, ec);
        if (ec) return fail(ec.value());
    }
    // Cleared only after success, so the destructor's abandon leaves the committed file alone.
    open_ = false;
    return std::nullopt;
}

void FileWriter::abandon() {
    if (!open_) return;
    open_ = false;
    out_.close();
    // Resets the failure bits, so a later open() can reuse the same stream.
    out_.clear();
    std::error_code ec;
    if (working_ != target_) {
        fs::remove(working_, ec);
        return;
    }
    if (!append_) return;  // a device or pipe: nothing to take back
    if (!existedBefore_) {
        fs::remove(target_, ec);
        return;
    }
    // A 120-byte file that took 40 more bytes before abandon goes back to 120 bytes.
    fs::resize_file(target_, oldLength_, ec);
}

}  // namespace kv
