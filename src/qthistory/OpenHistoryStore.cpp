/*
 * Decides where the local history and its journals live and which database the front ends use,
 * then opens that database as a SQL store wrapped in a journalled store. DataFolder is the shared
 * root, so the window and the command line find the same default SQLite file and the same
 * journals. Each database gets its own journal, named from a hash of its identity. The recording
 * account and computer name go into a recorder through SetAuditIdentity.
 */
#include "qthistory/OpenHistoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>
#include <cstdlib>

#include "history/Sha256.h"
#include "qthistory/SqlHistoryStore.h"

#ifdef _WIN32
#include <lmcons.h>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace kv {

namespace {

// The journal's name holds this many hex digits of the SHA-256 of the database's identity.
constexpr size_t kJournalNameDigits = 16;

// The window's data folder, also for the command line (whose application name differs), so
// that both keep one local history.
std::string DataFolder() {
    // The caller's names are saved and put back around the lookup, because writableLocation builds
    // its path from them.
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("keldervox"));
    QCoreApplication::setApplicationName(QStringLiteral("keldervox"));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);
    // When no writable location is known, a folder in the home directory is used instead.
    if (folder.isEmpty()) folder = QDir::homePath() + "/.keldervox";
    return folder.toStdString();
}

}  // namespace

std::string DefaultHistoryFile() {
    return DataFolder() + "/history.sqlite";
}

std::string JournalFileFor(const DatabaseAddress& address) {
    // Only the first 16 hex digits (64 bits) of the digest name the file, so equal identities
    // always give the same journal.
    return DataFolder() + "/history-journal-" +
           history::Sha256Hex(address.identity()).substr(0, kJournalNameDigits) + ".jsonl";
}

std::string ChosenDatabase(const std::optional<std::string>& option) {
    // An empty option or an empty variable counts as not given, and the next source is tried.
    if (option && !option->empty()) return *option;
    const char* variable = std::getenv(kDatabaseVariable);
    if (variable != nullptr && *variable != '\0') return variable;
    return DefaultHistoryFile();
}

std::unique_ptr<JournalledStore> OpenHistoryStore(const std::string& address, std::string& error,
                                                  bool createMissingFile) {
    const std::optional<DatabaseAddress> parsed = ParseDatabaseAddress(address, error);
    // The parser has already filled error when it returns nothing.
    if (!parsed) return nullptr;
    return std::make_unique<JournalledStore>(
        std::make_unique<SqlHistoryStore>(*parsed, createMissingFile), JournalFileFor(*parsed),
        parsed->identity());
}

std::string OperatingSystemAccount() {
#ifdef _WIN32
    // UNLEN + 1 leaves room for the terminating null, and size passes that capacity in.
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (GetUserNameW(name, &size)) return QString::fromWCharArray(name).toStdString();
    return "unknown";
#else
    // The effective account, as the operating system knows it.
    const uid_t uid = ::geteuid();
    if (const passwd* entry = ::getpwuid(uid); entry != nullptr && entry->pw_name != nullptr) {
        return entry->pw_name;
    }
    // An account with no passwd entry is still named, by its numeric uid.
    return "uid " + std::to_string(uid);
#endif
}

std::string ComputerName() {
    return QSysInfo::machineHostName().toStdString();
}

void SetAuditIdentity(history::Recorder& recorder) {
    recorder.operatorName = OperatingSystemAccount();
    recorder.host = ComputerName();
}

}  // namespace kv
