#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace kv {

class Dialogs;

// Error numbers the file messages depend on. Other failures keep a number of their own (see
// FileErrorFromErrno) and are shown with their own text.
inline constexpr int kErrPathFileAccess = 75;  // read-only file, a folder of that name, no rights
inline constexpr int kErrPathNotFound = 76;    // the folder does not exist

// Where a file error happened; the letter ends the title of its message box.
enum class FilePlace : char {
    RecordsAfterCancel = 'a',  // writing records after a cancelled download
    SettingsOpen = 'b',        // opening the settings file to write
    RecordsAtEnd = 'c',        // writing records at the end of a download
    WritabilityTest = 'd',     // the data file's writability test
};

struct FileError {
    int number = 0;
    std::string text;  // the error's own text
};

// A failed name rule: the message and its title, as shown.
struct NameRuleFailure {
    std::string text;
    std::string title;
};

// Names arrive from the window as UTF-8; the platform's path type takes them from here, so that
// names outside ASCII also work where the platform's narrow strings are not UTF-8.
std::filesystem::path PathFromName(const std::string& name);

// 1: the file exists and holds at least one byte; 0: it exists and is empty; -1: its length
// cannot be read (missing file or folder, no access). Never reports an error.
int16_t FileStatus(const std::string& name);

// FileStatus, with "FILE NOT FOUND" for -1 and "FILE IS EMPTY" for 0 (no title of their own).
int16_t ReportFileStatus(Dialogs& dialogs, const std::string& name);

// A directory lookup of the name finds a file (not a folder). False on any error.
bool FileExists(const std::string& name);

// The name leads to something that is there but is no regular file (a folder, a device, a
// pipe): "not found" would send the user looking for a file that is in plain sight.
bool ExistsButNotAFile(const std::string& name);

// Both names lead to one file that exists: the same name, a link or a second (hard) link. False
// on any error, and when either does not exist.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

struct BrowseResult {
    std::string chosen;  // what the dialog returned; empty when cancelled or failed
    std::string name;    // chosen, when it names a file with content; empty otherwise
    bool dialogFailed = false;
};

// The open-file dialog titled "Choose File", started on `name` when it is not empty, with the
// caller's filter ("Text files (*.txt)|*.txt|" ...). The chosen name goes through
// ReportFileStatus. Never lets an error escape: a dialog that fails gives dialogFailed.
BrowseResult BrowseForFile(Dialogs& dialogs, const std::string& name, const std::string& filter);

// The character fourth from the end is a dot (positions count from 1: position length - 3).
bool DotFourthFromEnd(const std::string& name);

// Name rules, applied in order; nothing when the name passes.
std::optional<NameRuleFailure> CheckDataFileName(const std::string& name);
std::optional<NameRuleFailure> CheckSettingsFileName(const std::string& name);
std::optional<NameRuleFailure> CheckFirmwareFileName(const std::string& name);

// The platform's error (errno) as a numbered file error: 76 and 75 as above, the rest with
// numbers of their own and the platform's text.
FileError FileErrorFromErrno(int errnum);

// Opens the file for writing: appending, or from empty (an existing file is truncated). A file
// marked read-only is refused with 75 even where the platform would let this user write it (an
// administrator), as the messages promise.
std::optional<FileError> OpenForWriting(const std::string& name, bool append, std::ofstream& out);

// Writes `content` to the file whole or not at all (see FileWriter): replacing through a
// temporary file, or appending with the old length restored on failure.
std::optional<FileError> WriteWholeFile(const std::string& name, const std::string& content,
                                        bool append);

// Opens the file for appending and closes it again: nothing when that worked. A file the test
// had to create is removed again, so that a write that fails later (a full disk) or a question
// answered No leaves no empty file behind.
std::optional<FileError> TestWritable(const std::string& name);

// A name beside `name` for lines that must not replace it (a cut download over a complete file,
// or a file that could not be written): "NAME.partial.txt" in its folder, where NAME is the name
// without its extension, or "NAME.partial-2.txt", "-3" ... when that one is taken. `folder`, when
// given, is used instead of the file's own folder.
std::string FreePartialName(const std::string& name,
                            const std::optional<std::filesystem::path>& folder = std::nullopt);

// The writability test's message for an error: the long texts of 76 and 75, otherwise the
// error's own text.
std::string WritabilityMessage(const FileError& error);

// "File Error ", the number, a blank and the place's letter.
std::string FileErrorTitle(int number, FilePlace place);

// Shows a file error: the writability messages for the writability test, the error's own text
// elsewhere.
void ReportFileError(Dialogs& dialogs, const FileError& error, FilePlace place);

}  // namespace kv
