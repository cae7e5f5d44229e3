#include "qthistory/HistorySchema.h"

#include "qthistory/HistorySchemaText.h"

namespace kv {

QStringList HistorySchemaStatements(bool postgres) {
    if (postgres) return {QString::fromUtf8(kHistorySchemaPostgresql)};
    QStringList statements;
    QString current;
    for (const QString& line : QString::fromUtf8(kHistorySchemaSqlite).split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--"))) continue;
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            statements << current.trimmed().chopped(1);
            current.clear();
        }
    }
    return statements;
}

}  // namespace kv
