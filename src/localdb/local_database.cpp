#include "localdb/local_database.h"

#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/shown_text.h"

#include <QString>
#include <QStringList>

namespace {

// The tables the program writes by itself while the cataloguer searches,
// downloads, uploads and reads notifications, and what each holds in the
// cataloguer's words.
struct RunRecordTable {
    const char* name;
    const char* holds;
};
constexpr RunRecordTable kRunRecordTables[] = {
    {"table_stat", "下载和上载的统计"},
    {"table_sHis", "检索历史"},
    {"table_Notify", "通知的阅读状态"},
};

// Whether the connection holds a table `name` of its own, apart from the file.
bool HeldApart(Database& db, const char* name) {
    return db.Scalar(QStringLiteral("SELECT 1 FROM temp.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                     {QString::fromLatin1(name)})
        .isValid();
}

// A database the program can only read keeps what the program records by
// itself for the rest of the run: each such table of the file gets a copy of
// the same definition and rows in the connection's own memory, which its
// name then reaches before the file's.  Searching, downloading and the
// notification window work as with a file that can be written (the search
// history that the submission's duplicate check reads, the notifications
// already listed), and the file is never written.  A table the copy cannot
// be made of stays the file's: a write into it says that the file can only
// be read.
void KeepRunRecordsApart(Database& db) {
    db.Execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
    for (const RunRecordTable& table : kRunRecordTables) {
        const QString name = QString::fromLatin1(table.name);
        const QString definition =
            db.Scalar(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                      {name})
                .toString();
        static const QLatin1String kCreate("CREATE TABLE ");
        if (!definition.startsWith(kCreate, Qt::CaseInsensitive)) continue;
        try {
            RunInTransaction(db, [&] {
                db.Execute(QStringLiteral("CREATE TEMP TABLE ") + definition.mid(kCreate.size()));
                db.Execute(QStringLiteral("INSERT INTO temp.%1 SELECT * FROM main.%1 ORDER BY rowid").arg(name));
            });
        } catch (const RuntimeError&) {
            // The file's table stays in use.
        }
    }
}

}  // namespace

void OpenLocalDatabase() {
    ProcessState& s = AppState();
    s.db_local.reset();
    std::shared_ptr<Database> db = Database::Open(s.str_dbpath + kLocalDbFile);
    if (!db->Writable()) KeepRunRecordsApart(*db);
    s.db_local = std::move(db);
}

QString LocalDatabaseReadOnlyNotice() {
    const ProcessState& s = AppState();
    if (!s.db_local || !s.db_local->IsOpen() || s.db_local->Writable()) return {};
    const QString path = s.db_local->Path();
    const QString cause = Database::WriteRefusalCause(path);
    QStringList apart;
    for (const RunRecordTable& table : kRunRecordTables)
        if (HeldApart(*s.db_local, table.name)) apart << QString::fromUtf8(table.holds);
    QString kept;
    if (!apart.isEmpty()) {
        const QString last = apart.takeLast();
        kept = (apart.isEmpty() ? last : apart.join(QStringLiteral("、")) + QStringLiteral("和") + last) +
               QStringLiteral("只记在这次运行中，程序结束后不保留；检索、下载、编目和上载照常可用。");
    }
    return QStringLiteral("客户端临时库只能读取，不能写入：") + IsolatedText(path) +
           (cause.isEmpty() ? QString() : QStringLiteral("（") + cause + QStringLiteral("）")) +
           QStringLiteral("。\r\n存入临时库、导入、删除等写入它的命令都不能保存") +
           (kept.isEmpty() ? QStringLiteral("。") : QStringLiteral("；") + kept) +
           QStringLiteral("要写入它，请先消除上述原因（让当前用户能写入这个文件和它所在的文件夹），然后重新启动程序。");
}
