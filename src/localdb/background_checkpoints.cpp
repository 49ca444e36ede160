#include "localdb/background_checkpoints.h"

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

// The pages after which a connection copies the log itself (SQLite's
// default bound).
constexpr int kDefaultLogPages = 1000;

}  // namespace

BackgroundCheckpoints::BackgroundCheckpoints(Database& db) {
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
    sqlite3* copier = nullptr;
    if (sqlite3_open_v2(file, &copier, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(copier);
        return;
    }
    sqlite3_busy_timeout(copier, 10000);
    m_writer = writer;
    m_copier = copier;
    // sqlite3_wal_autocheckpoint cannot be read back; the program never
    // sets another bound than SQLite's.
    m_writerPages = kDefaultLogPages;
    sqlite3_wal_autocheckpoint(m_writer, 0);
    m_thread = std::thread([this] { Run(); });
}

BackgroundCheckpoints::~BackgroundCheckpoints() {
    if (!m_copier) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    sqlite3_close(m_copier);
    sqlite3_wal_autocheckpoint(m_writer, m_writerPages);
}

void BackgroundCheckpoints::Committed() {
    if (!m_copier) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pending = true;
    }
    m_wake.notify_one();
}

void BackgroundCheckpoints::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stop; });
        // At the end what was committed last is copied too, so the next
        // small commit of the program does not find a long log to copy.
        if (!m_pending) return;
        m_pending = false;
        lock.unlock();
        // Copies what no reader still needs, never waiting for anyone; a
        // failure (the disk full) leaves the log as it is, to be copied later.
        sqlite3_wal_checkpoint_v2(m_copier, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
    }
}
