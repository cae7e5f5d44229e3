#pragma once

#include <QString>

#include "files/DefaultNames.h"

namespace kv {

// The folder last used for each kind of file, kept between runs (QSettings, group "folders").
void LoadRememberedFolders(FileFolders& folders);
void SaveRememberedFolders(const FileFolders& folders);

// Where default files go on this machine: the program's folder when writable, else the user's
// documents folder's "Keldervox".
QString DefaultFilesFolderHere(const QString& appFolder);

}  // namespace kv
