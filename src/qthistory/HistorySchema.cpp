/*
 * Picks the PostgreSQL or SQLite schema text and splits it into statements through
 * SqlFileStatements.
 */
#include "qthistory/HistorySchema.h"

#include "qthistory/DatabaseConnection.h"
#include "qthistory/HistorySchemaText.h"

namespace kv {

QStringList HistorySchemaStatements(bool postgres) {
    return SqlFileStatements(postgres ? kHistorySchemaPostgresql : kHistorySchemaSqlite, postgres);
}

}  // namespace kv
