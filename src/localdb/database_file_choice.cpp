/*
 * Checks a chosen path, opens the database there and only then makes it the process's local one. A
 * refusal by name, a failed open or a read-only file shows one message and leaves the process
 * state and saved setting untouched.
 */
#include "localdb/database_file_choice.h"

#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"

#include <QFileInfo>

// With the 11 characters of ravodad.mdb, a path under 12 gets the first message.
QString DatabaseFileNameError(const QString& path) {
    // The shortest path that can name the file: the root folder and the name.
    if (path.size() < kLocalDbFile.size() + 1)
        return QStringLiteral("选择的文件有误，当前没有选择文件或选择文件不是ravodad.mdb。");
    if (QFileInfo(path).fileName() != kLocalDbFile)
        return QStringLiteral("选择的文件有误，文件名必须为ravodad.mdb");
    return {};
}

bool ChooseLocalDatabaseFile(const QString& path) {
    if (const QString error = DatabaseFileNameError(path); !error.isEmpty()) {
        MsgBox(error, vbOKOnly, ProductTitle());
        return false;
    }
    const QFileInfo file(path);
    std::shared_ptr<Database> opened;
    try {
        opened = Database::Open(file.absoluteFilePath());
        // Every save writes into the local database: a file the engine can
        // only read is not taken.
        if (!opened->Writable()) {
            opened.reset();
            const QString cause = Database::WriteRefusalCause(file.absoluteFilePath());
            // Lands in the catch below, so a read-only file ends like a failed open.
            Database::ThrowCannotOpen(file.absoluteFilePath(),
                                      cause.isEmpty() ? QStringLiteral("attempt to write a readonly database") : cause);
        }
    } catch (const RuntimeError& e) {
        opened.reset();
        ShowErrorMessage(e);
        return false;
    }
    ProcessState& s = AppState();
    // absolutePath ends in a slash only for the root; OpenLocalDatabase appends the file name
    // directly, so one must be there.
    QString folder = file.absolutePath();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    s.db_local = std::move(opened);
    s.str_dbpath = folder;
    SaveSetting(s.str_appname, QStringLiteral("dbpath"), QStringLiteral("dbpath"), folder);
    return true;
}
