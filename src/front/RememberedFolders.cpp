/*
 * Keeps the folder last used for each kind of file between runs, in QSettings under "folders/"
 * plus the kind's key. It also works out where default files go on this machine. Loading fills
 * FileFolders only from stored entries that name a folder that still exists. Saving writes every
 * entry FileFolders holds.
 */
#include "front/RememberedFolders.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace kv {

namespace {

// Only these kinds are read back when loading.
constexpr FileKind kKinds[] = {FileKind::Data, FileKind::Settings, FileKind::Image,
                               FileKind::Report, FileKind::Picture};

QString Key(FileKind kind) {
    return QStringLiteral("folders/") + QString::fromStdString(FileKindKey(kind));
}

}  // namespace

void LoadRememberedFolders(FileFolders& folders) {
    const QSettings settings;
    for (const FileKind kind : kKinds) {
        const QString folder = settings.value(Key(kind)).toString();
        // A folder removed since the last run would only lead to a file error.
        if (!folder.isEmpty() && QDir(folder).exists()) folders.Set(kind, folder.toStdString());
    }
}

void SaveRememberedFolders(const FileFolders& folders) {
    QSettings settings;
    for (const auto& [kind, folder] : folders.all()) {
        settings.setValue(Key(kind), QString::fromStdString(folder));
    }
}

QString DefaultFilesFolderHere(const QString& appFolder) {
    // If the platform reports no documents location, the home folder is used instead.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) documents = QDir::homePath();
    return QString::fromStdString(
        DefaultFilesFolder(appFolder.toStdString(), documents.toStdString()));
}

}  // namespace kv
