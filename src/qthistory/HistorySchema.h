#pragma once

#include <QStringList>

namespace kv {

// The statements that create schema 2 in an empty database, from the files in sql/ (the same
// files a lab's administrator runs): for PostgreSQL the whole file as one text, which the
// server runs statement by statement; for SQLite one statement each.
QStringList HistorySchemaStatements(bool postgres);

}  // namespace kv
