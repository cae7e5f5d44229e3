#pragma once

#include <map>
#include <string>

#include "ports/Clock.h"

namespace kv {

// Default file names are built in the default folder (the program's own folder where the user
// may write there, else a folder in the user's documents), or in the folder last used for a file
// of the same kind.

enum class FileKind { Data, Settings, Image, Report, Picture };

// The folder last used for each kind of file, a plain value the front ends fill and keep.
class FileFolders {
public:
    // The last folder used for `kind`, else `defaultFolder`.
    std::string For(FileKind kind, const std::string& defaultFolder) const;
    // A file of `kind` was chosen or written: its folder is the one to offer next time.
    void Used(FileKind kind, const std::string& path);
    const std::map<FileKind, std::string>& all() const { return last_; }
    void Set(FileKind kind, const std::string& folder);

private:
    std::map<FileKind, std::string> last_;
};

// The key a front end keeps a kind's folder under ("data", "settings", ...).
std::string FileKindKey(FileKind kind);

// True when a file can be created in `folder` (a probe file is made and removed).
bool FolderWritable(const std::string& folder);

// Where default files go: the program's folder when the user may write there (a copy unpacked
// in a folder of one's own), else `documentsFolder`/Keldervox, created when missing. An
// installed program's folder (/usr/bin, Program Files) is never writable by its users.
std::string DefaultFilesFolder(const std::string& appFolder, const std::string& documentsFolder);

// The operating-system image offered for an upgrade: "KV316.hex".
std::string DefaultHexFileName(const std::string& appFolder);

// The data file offered for a download: "KVdata", the last digit of the year, the day of the
// year without leading zeros, ".txt" ("KVdata434.txt" on 3 February 2024).
std::string DefaultDataFileName(const std::string& appFolder, const LocalTime& t);

// The settings file offered for saving and loading: "KVSU", characters 18 to 21 of the logger
// label, ".txt" ("KVSU1234.txt" when the label reads "Keldervox:  S/N A1234").
std::string DefaultSettingsFileName(const std::string& appFolder, const std::string& loggerLabel);

// The settings saved before a firmware upgrade: "KVbackup_", the serial number, "_", the date as
// YYYY-MM-DD, ".txt", in `folder`; with "_2", "_3" ... before ".txt" while a file of that name is
// there, so that a backup never takes the place of an earlier one.
std::string DefaultBackupFileName(const std::string& folder, const std::string& serial,
                                  const LocalTime& t);

}  // namespace kv
