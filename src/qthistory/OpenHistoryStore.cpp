#include "qthistory/OpenHistoryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <cstdlib>

#include "qthistory/SqlHistoryStore.h"

namespace kv {

namespace {

// The window's data folder, also for the command line (whose application name differs), so
// that both keep one local history.
std::string DataFolder() {
    const QString organisation = QCoreApplication::organizationName();
    const QString application = QCoreApplication::applicationName();
    QCoreApplication::setOrganizationName(QStringLiteral("keldervox"));
    QCoreApplication::setApplicationName(QStringLiteral("keldervox"));
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QCoreApplication::setOrganizationName(organisation);
    QCoreApplication::setApplicationName(application);
    if (folder.isEmpty()) folder = QDir::homePath() + "/.keldervox";
    return folder.toStdString();
}

}  // namespace

std::string DefaultHistoryFile() {
    return DataFolder() + "/history.sqlite";
}

std::string DefaultJournalFile() {
    return DataFolder() + "/history-journal.jsonl";
}

std::string ChosenDatabase(const std::optional<std::string>& option) {
    if (option && !option->empty()) return *option;
    const char* variable = std::getenv(kDatabaseVariable);
    if (variable != nullptr && *variable != '\0') return variable;
    return DefaultHistoryFile();
}

std::unique_ptr<JournalledStore> OpenHistoryStore(const std::string& address, std::string& error) {
    const std::optional<DatabaseAddress> parsed = ParseDatabaseAddress(address, error);
    if (!parsed) return nullptr;
    auto store = std::make_unique<JournalledStore>(std::make_unique<SqlHistoryStore>(*parsed),
                                                   DefaultJournalFile());
    // A database out of reach now is tried again at the next entry; the journal waits for it.
    store->flushJournal();
    return store;
}

}  // namespace kv
