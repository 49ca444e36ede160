#pragma once
// A reading of an SQLite file as the program made one before it opened a
// file it cannot write as one nobody writes: through the engine's locks.
// The engine then makes its log and the log's index beside the file with the
// file's own mode and leaves them there -- what a file made read-only held
// beside it after an older version read it.
#include "file_permissions.h"

#include <QFile>
#include <QString>

#include <sqlite3.h>

#include <string>

// Reads the table `table` of the SQLite file at `path` for reading only,
// through the engine's locks, with the file modes held on the calling
// thread; answers the engine's error, "" when the reading went through.
inline std::string ReadThroughTheEnginesLocks(const QString& path, const std::string& table) {
    ThreadObeysFilePermissions obey;
    sqlite3* reader = nullptr;
    std::string error;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &reader, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_exec(reader, ("SELECT count(*) FROM " + table).c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        error = reader ? sqlite3_errmsg(reader) : "out of memory";
    sqlite3_close(reader);
    return error;
}
