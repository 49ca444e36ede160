#pragma once
// A statement of LocalRecordStore run with bound values (the store's own
// files share it; nothing else includes it).
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class Database;

// Prepares `sql` forward-only, binds `params` in order and runs it; throws
// RuntimeError on failure.
QSqlQuery RunStoreQuery(Database& db, const QString& sql, const QVariantList& params);
