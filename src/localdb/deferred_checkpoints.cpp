#include "localdb/deferred_checkpoints.h"

#include "platform/database.h"

#include <sqlite3.h>

namespace {

// The pages after which a connection copies the log into the file (SQLite's
// default; the program sets no other).
constexpr int kDefaultLogPages = 1000;

// Copies what no reader still needs, never waiting for anyone; a failure
// (the disk full, the log busy) leaves the log as it is, to be copied later.
void CopyLog(sqlite3* connection) {
    sqlite3_wal_checkpoint_v2(connection, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

}  // namespace

DeferredCheckpoints::DeferredCheckpoints(Database& db) {
    sqlite3* writer = db.SqliteHandle();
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
    // The copier syncs as the program's connections do (the log before the
    // file is written, the file before the log is reused).
    sqlite3* copier = nullptr;
    if (sqlite3_open_v2(file, &copier, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(copier, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
        // No second connection: the log is copied once, at the end.
        sqlite3_close(copier);
        return;
    }
    m_copier = copier;
    m_thread = std::thread([this] { Run(); });
}

DeferredCheckpoints::~DeferredCheckpoints() {
    if (!m_writer) return;
    if (m_copier) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
        sqlite3_close(m_copier);
    }
    sqlite3_wal_autocheckpoint(m_writer, kDefaultLogPages);
    CopyLog(m_writer);
}

void DeferredCheckpoints::Committed() {
    if (!m_copier) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = true;
    }
    m_wake.notify_one();
}

void DeferredCheckpoints::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stop; });
        // What is left at the end the committing connection copies itself.
        if (m_stop) return;
        m_pending = false;
        lock.unlock();
        CopyLog(m_copier);
        lock.lock();
    }
}
