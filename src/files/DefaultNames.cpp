/*
 * Builds default folders and file names. FileFolders remembers the last folder used for each kind
 * of file. DefaultFilesFolder chooses the program's folder when a probe from FolderWritable
 * succeeds, and otherwise a subfolder of the documents folder. The Default...FileName functions
 * join a folder with a name made from the date or the logger label; only the backup name looks at
 * the disk, so that it can step past names already taken.
 */
#include "files/DefaultNames.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/TextNumbers.h"
#include "files/FileUtilities.h"

namespace kv {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDocumentsSubfolder = "Keldervox";
constexpr const char* kProbeName = ".keldervox-write-test";

}  // namespace

std::string FileFolders::For(FileKind kind, const std::string& defaultFolder) const {
    const auto found = last_.find(kind);
    // A kind never used, or stored with an empty folder, falls back to the default.
    return found == last_.end() || found->second.empty() ? defaultFolder : found->second;
}

void FileFolders::Used(FileKind kind, const std::string& path) {
    const std::string folder = fs::path(path).parent_path().string();
    // A bare name lives in the working folder, which says nothing about where the user keeps
    // files.
    if (!folder.empty()) last_[kind] = folder;
}

void FileFolders::Set(FileKind kind, const std::string& folder) {
    // An empty folder removes the kind, so For returns the default again.
    if (folder.empty()) {
        last_.erase(kind);
        return;
    }
    last_[kind] = folder;
}

std::string FileKindKey(FileKind kind) {
    switch (kind) {
        case FileKind::Data:
            return "data";
        case FileKind::Settings:
            return "settings";
        case FileKind::Image:
            return "image";
        case FileKind::Report:
            return "report";
        case FileKind::Picture:
            return "picture";
    }
    // Reached only by a value outside the enum's named kinds.
    return "other";
}

bool FolderWritable(const std::string& folder) {
    std::error_code error;
    // The error_code overload keeps a missing or unreadable folder from throwing; such a folder
    // counts as not writable.
    if (!fs::is_directory(folder, error)) return false;
    const fs::path probe = fs::path(folder) / kProbeName;
    {
        std::ofstream out(probe, std::ios::binary | std::ios::trunc);
        // Opening with trunc creates the probe, or empties one left behind; the inner block closes
        // it before it is removed, and a failed removal is ignored.
        if (!out) return false;
    }
    fs::remove(probe, error);
    return true;
}

std::string DefaultFilesFolder(const std::string& appFolder, const std::string& documentsFolder) {
    if (FolderWritable(appFolder)) return appFolder;
    const fs::path own = fs::path(documentsFolder) / kDocumentsSubfolder;
    std::error_code error;
    // A failure to create the folder is left in `error` and not acted on.
    fs::create_directories(own, error);
    // A documents folder that cannot be made still names a place the user understands: the
    // file error that follows names it too.
    return own.string();
}

std::string DefaultHexFileName(const std::string& appFolder) {
    return appFolder + "/KV316.hex";
}

std::string DefaultDataFileName(const std::string& appFolder, const LocalTime& t) {
    // Year 2024, day 34 gives "KVdata434.txt"; day 5 of 2030 gives "KVdata05.txt".
    return appFolder + "/KVdata" + std::to_string(t.year % 10) + std::to_string(t.dayOfYear) +
           ".txt";
}

std::string DefaultSettingsFileName(const std::string& appFolder, const std::string& loggerLabel) {
    // The label's characters 18 to 21 are the four digits after "S/N A".
    return appFolder + "/KVSU" + Mid(loggerLabel, 18, 4) + ".txt";
}

std::string DefaultBackupFileName(const std::string& folder, const std::string& serial,
                                  const LocalTime& t) {
    char date[16];
    // The zero padding makes 3 February 2024 "2024-02-03".
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", t.year, t.month, t.day);
    const std::string stem =
        folder + "/KVbackup_" + (serial.empty() ? "unknown" : serial) + "_" + date;
    std::string name = stem + ".txt";
    // A folder or other non-file of the same name also counts as taken. The plain name is tried
    // first, then "_2", "_3" and so on, and the first free name is returned.
    for (int n = 2; FileExists(name) || ExistsButNotAFile(name); ++n) {
        name = stem + "_" + std::to_string(n) + ".txt";
    }
    return name;
}

}  // namespace kv
