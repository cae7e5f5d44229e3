/*
 * File helpers shared by the areas: checks on names and on existence, the open-file dialog, and
 * writing. OpenForWriting turns a failed open into a FileError, from errno when it was set and
 * from ClassifyUnnumbered when it was not. WriteWholeFile goes through FileWriter, TestWritable
 * goes through OpenForWriting, and ReportFileError shows the result with the error number and
 * place in the title. PathFromName hands every name to std::filesystem as UTF-8.
 */
#include "files/FileUtilities.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <exception>
#include <system_error>

#include "files/FileWriter.h"
#include "ports/Dialogs.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

// Numbers for the failures other than 75 and 76, so that every file error box carries one.
constexpr int kErrBadFileName = 52;
// FileErrorFromErrno gives this number to every errno it does not name.
constexpr int kErrDeviceIO = 57;
constexpr int kErrDiskFull = 61;
constexpr int kErrTooManyFiles = 67;

constexpr char kCR = '\r';

// Each byte is cast to unsigned char first, because toupper of a negative char value is undefined.
std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// The last `n` characters, or the whole text when shorter.
std::string Right(const std::string& s, std::size_t n) {
    return s.size() <= n ? s : s.substr(s.size() - n);
}

// Read-only here means a regular file with no write bit for owner, group or others; a missing file
// or a failed status gives false, leaving the open itself to report the problem.
bool MarkedReadOnly(const fs::path& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (ec || !fs::is_regular_file(st)) return false;
    constexpr fs::perms kAnyWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    return (st.permissions() & kAnyWrite) == fs::perms::none;
}

// Where the platform gave no error number, tell a missing folder from a refusal.
FileError ClassifyUnnumbered(const fs::path& path) {
    std::error_code ec;
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // A missing folder maps to ENOENT and anything else to EACCES, so the message tells a missing
    // path from a refusal.
    if (!fs::is_directory(folder, ec)) return FileErrorFromErrno(ENOENT);
    return FileErrorFromErrno(EACCES);
}

}  // namespace

fs::path PathFromName(const std::string& name) {
    // Going through u8string makes the bytes be read as UTF-8 rather than in the platform's narrow
    // encoding.
    return fs::path(std::u8string(name.begin(), name.end()));
}

int16_t FileStatus(const std::string& name) {
    std::error_code ec;
    const fs::path path = PathFromName(name);
    // -1 for an empty name, a missing path, a non-file or a failed size query; 0 for an empty
    // file; 1 otherwise.
    if (name.empty() || !fs::is_regular_file(path, ec)) return -1;
    const auto size = fs::file_size(path, ec);
    if (ec) return -1;
    return size > 0 ? 1 : 0;
}

int16_t ReportFileStatus(Dialogs& dialogs, const std::string& name) {
    const int16_t status = FileStatus(name);
    // The two statuses exclude each other, so at most one box is shown.
    if (status == -1) dialogs.messageBox("FILE NOT FOUND", {});
    if (status == 0) dialogs.messageBox("FILE IS EMPTY", {});
    return status;
}

bool FileExists(const std::string& name) {
    std::error_code ec;
    return !name.empty() && fs::is_regular_file(PathFromName(name), ec);
}

bool ExistsButNotAFile(const std::string& name) {
    std::error_code ec;
    if (name.empty()) return false;
    const fs::file_status status = fs::status(PathFromName(name), ec);
    return !ec && fs::exists(status) && !fs::is_regular_file(status);
}

bool SameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

BrowseResult BrowseForFile(Dialogs& dialogs, const std::string& name, const std::string& filter) {
    BrowseResult result;
    std::optional<std::string> chosen;
    // A dialog that throws is reported as dialogFailed, with both names left empty.
    try {
        chosen = dialogs.openFile("Choose File", name, filter);
    } catch (const std::exception&) {
        result.dialogFailed = true;
        return result;
    }
    if (!chosen || chosen->empty()) return result;  // cancelled: nothing chosen
    result.chosen = *chosen;
    // `chosen` holds any name picked, while `name` holds it only when the file exists and is not
    // empty; otherwise ReportFileStatus has already said why.
    if (ReportFileStatus(dialogs, *chosen) == 1) result.name = *chosen;
    return result;
}

bool DotFourthFromEnd(const std::string& name) {
    // True for "a.txt" (size 5, character 1 is '.'): any three-character extension passes, while
    // "a.jpeg" fails.
    return name.size() >= 4 && name[name.size() - 4] == '.';
}

std::optional<NameRuleFailure> CheckDataFileName(const std::string& name) {
    // Three characters or fewer fail at once; ".txt" alone passes both rules here.
    if (name.size() <= 3) {
        return NameRuleFailure{"A Filename is Required\rPlease check Filenmae.", "Filename Error:"};
    }
    if (!DotFourthFromEnd(name)) {
        return NameRuleFailure{"An extension is required.\rPlease check filename.", "File Error:"};
    }
    return std::nullopt;
}

std::optional<NameRuleFailure> CheckSettingsFileName(const std::string& name) {
    // One character stricter than the data rule, so ".txt" alone fails here.
    if (name.size() <= 4) {
        return NameRuleFailure{"A Filename is required.\rPlease check Filename", "Filename Error:"};
    }
    if (!DotFourthFromEnd(name)) {
        return NameRuleFailure{"An extension is required.\rPlease check filename.",
                               "Filename Error:"};
    }
    // Compared in upper case, so "a.TxT" passes.
    if (Upper(Right(name, 4)) != ".TXT") {
        return NameRuleFailure{"Only text files (.txt) are allowed.\rPlease check Filename",
                               "Filename Error:"};
    }
    return std::nullopt;
}

std::optional<NameRuleFailure> CheckFirmwareFileName(const std::string& name) {
    // KV, four characters, HEX: the ninth- and eighth-last characters and the last three.
    const std::string upper = Upper(name);
    // "KV316.hex" passes (9 characters, "KV" at the start, "HEX" at the end), as does
    // "/dir/kv316.hex", since only the end is checked; "KV3160.hex" fails because its ninth-last
    // and eighth-last characters are "V3".
    const bool ok = upper.size() >= 9 && upper.compare(upper.size() - 9, 2, "KV") == 0 &&
                    Right(upper, 3) == "HEX";
    if (ok) return std::nullopt;
    return NameRuleFailure{"Error. The filename should start with a 'KV' and end with a '.HEX'.",
                           "File Error:"};
}

FileError FileErrorFromErrno(int errnum) {
    switch (errnum) {
        case ENOENT:
        case ENOTDIR:
            return {kErrPathNotFound, "Path not found"};
        case EACCES:
        case EPERM:
        case EISDIR:
        case EROFS:
        case ETXTBSY:
        case EBUSY:
            return {kErrPathFileAccess, "Path/File access error"};
        case ENOSPC:
        case EFBIG:
            return {kErrDiskFull, "Disk full"};
        case EMFILE:
        case ENFILE:
            return {kErrTooManyFiles, "Too many files"};
        case ENAMETOOLONG:
        case EINVAL:
        case EILSEQ:
            return {kErrBadFileName, "Bad file name or number"};
        // Any other errno keeps the system's own message under the number given to unnamed
        // failures.
        default:
            return {kErrDeviceIO, std::generic_category().message(errnum)};
    }
}

std::optional<FileError> OpenForWriting(const std::string& name, bool append, std::ofstream& out) {
    const fs::path path = PathFromName(name);
    // A file with no write bit is refused as an access error before anything is opened.
    if (MarkedReadOnly(path)) return FileErrorFromErrno(EACCES);
    // errno is cleared first so that a value left by an earlier call is not taken as this open's
    // failure; when the open leaves it at zero, ClassifyUnnumbered decides.
    errno = 0;
    // app keeps the existing content and writes at its end; trunc empties the file first.
    const auto mode = std::ios::binary | (append ? std::ios::app : std::ios::trunc);
    out.open(path, mode);
    if (out.is_open()) return std::nullopt;
    if (errno != 0) return FileErrorFromErrno(errno);
    return ClassifyUnnumbered(path);
}

std::optional<FileError> WriteWholeFile(const std::string& name, const std::string& content,
                                        bool append) {
    FileWriter writer;
    if (auto error = writer.open(name, append)) return error;
    if (auto error = writer.write(content)) return error;
    return writer.commit();
}

std::optional<FileError> TestWritable(const std::string& name) {
    const fs::path path = PathFromName(name);
    std::error_code ec;
    // symlink_status lets a dangling link count as existing, so the test never removes it.
    const bool existed = fs::exists(fs::symlink_status(path, ec));
    std::optional<FileError> error;
    {
        std::ofstream out;
        // The inner block closes the stream before any removal.
        error = OpenForWriting(name, true, out);
    }
    // Only a file this test created is removed; an existing one was opened for appending, so its
    // content is untouched.
    if (!error && !existed) fs::remove(path, ec);
    return error;
}

std::string FreePartialName(const std::string& name, const std::optional<fs::path>& folder) {
    const fs::path path = PathFromName(name);
    // Without a folder, the candidate is placed beside the named file.
    const fs::path where = folder ? *folder : path.parent_path();
    const std::u8string stem = path.stem().u8string();
    std::error_code ec;
    fs::path candidate;
    // A folder holds finitely many names, so a free number is always found.
    for (long n = 1;; ++n) {
        // The first try has no number, so "log.txt" gives "log.partial.txt", then
        // "log.partial-2.txt", "log.partial-3.txt" and so on.
        const std::string number = n == 1 ? std::string() : "-" + std::to_string(n);
        candidate =
            where / (stem + u8".partial" + std::u8string(number.begin(), number.end()) + u8".txt");
        // A failed status also reads as not existing and ends the search on that name.
        if (!fs::exists(fs::symlink_status(candidate, ec))) break;
    }
    const std::u8string text = candidate.u8string();
    return std::string(text.begin(), text.end());
}

std::string WritabilityMessage(const FileError& error) {
    const std::string cr(1, kCR);
    // Only the two numbers with their own wording get longer advice; every other error shows its
    // own text.
    if (error.number == kErrPathNotFound) {
        return "Filepath not found." + cr +
               "Please verify that path exists and/or user has rights to that path." + cr +
               "Also be sure that file is not currently open in another application." + cr +
               "Another consideration: You can't write or append to 'Read Only' files.";
    }
    if (error.number == kErrPathFileAccess) {
        return "Path/File Access Error." + cr +
               "Please be sure you have rights to this path/file," + cr +
               "and that the file is not marked as 'Read Only'.";
    }
    return error.text;
}

std::string FileErrorTitle(int number, FilePlace place) {
    // The place's value is appended as a single character after the number.
    return "File Error " + std::to_string(number) + " " + static_cast<char>(place);
}

void ReportFileError(Dialogs& dialogs, const FileError& error, FilePlace place) {
    // Only the writability test shows the longer advice text; every other place shows the error's
    // own text.
    const std::string text =
        place == FilePlace::WritabilityTest ? WritabilityMessage(error) : error.text;
    dialogs.messageBox(text, FileErrorTitle(error.number, place));
}

}  // namespace kv
