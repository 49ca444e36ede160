#include "localdb/deferred_checkpoints.h"

#include "platform/database.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

namespace {

sqlite3* HandleOf(Database& db) {
    const QVariant handle = db.Connection().driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

// The pages after which a connection copies the log into the file (SQLite's
// default; the program sets no other).
constexpr int kDefaultLogPages = 1000;

}  // namespace

DeferredCheckpoints::DeferredCheckpoints(Database& db) {
    sqlite3* writer = HandleOf(db);
    if (!writer) return;
    const char* file = sqlite3_db_filename(writer, "main");
    if (!file || !*file) return;  // in memory: no log
    sqlite3_stmt* mode = nullptr;
    bool wal = false;
    if (sqlite3_prepare_v2(writer, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK &&
        sqlite3_step(mode) == SQLITE_ROW)
        wal = sqlite3_stricmp(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal") == 0;
    sqlite3_finalize(mode);
    if (!wal) return;
    m_writer = writer;
    sqlite3_wal_autocheckpoint(m_writer, 0);
}

DeferredCheckpoints::~DeferredCheckpoints() {
    if (!m_writer) return;
    sqlite3_wal_autocheckpoint(m_writer, kDefaultLogPages);
    // Copies what no reader still needs, never waiting for anyone; a failure
    // (the disk full) leaves the log as it is, to be copied later.
    sqlite3_wal_checkpoint_v2(m_writer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}
