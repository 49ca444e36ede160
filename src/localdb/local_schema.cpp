/*
 * Creates the tables and indexes of the local SQLite database and seeds its first administrator.
 * Tables() is the single list behind both the creation and LocalDatabaseTables, so a table added
 * there reaches both in the same order. CreateLocalDatabaseSchema can run on a new or an existing
 * file, since each step tests for what is already there. It has to run before
 * EnsureLocalAdministrator, which reads and fills table_user.
 */
#include "localdb/local_schema.h"

#include "localdb/password_hash.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/settings_store.h"

namespace {

// table_marc(editid, recordid) and table_marc(editstatus, checkid).
const char* const kRetiredIndexes[] = {"table_marc_owner", "table_marc_proof"};

struct TableDef {
    const char* name;
    const char* create;
    QStringList indexes;
};

// The CREATE TABLE texts carry no IF NOT EXISTS because the caller tests for the table first; the
// index statements need it because they run every time. In table_marc, recordid is UNIQUE but not
// the primary key, so SQLite does not number it and an insert must supply it. AUTOINCREMENT in
// table_user keeps a deleted user's number from being given to a later one.
QList<TableDef> Tables() {
    return {
        {"table_marc",
         "CREATE TABLE table_marc ("
         " recordid INTEGER NOT NULL UNIQUE,"
         " editid TEXT,"
         " editmarc BLOB,"
         " editstatus INTEGER NOT NULL DEFAULT 0,"
         " edittime TEXT,"
         " marctype TEXT,"
         " language TEXT,"
         " Message TEXT,"
         " checkid TEXT,"
         " checkstatus INTEGER NOT NULL DEFAULT 0,"
         " checktime TEXT,"
         " CheckMarc BLOB,"
         " checklan TEXT)",
         // The store adds its indexes (LocalRecordStore::EnsureIndexes).
         {}},
        {"table_user",
         "CREATE TABLE table_user ("
         " userid INTEGER PRIMARY KEY AUTOINCREMENT,"
         " username TEXT NOT NULL,"
         " password TEXT NOT NULL,"
         " userright INTEGER NOT NULL DEFAULT 1,"
         " remark TEXT)",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS table_user_name ON table_user(username)")}},
        {"table_stat",
         "CREATE TABLE table_stat ("
         " statid INTEGER PRIMARY KEY,"
         " cur_date TEXT,"
         " cur_time TEXT,"
         " user TEXT,"
         " server TEXT,"
         " controlnum TEXT,"
         " status TEXT)",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS table_stat_count ON table_stat(status, server, user)")}},
        {"table_sHis",
         "CREATE TABLE table_sHis ("
         " id INTEGER PRIMARY KEY AUTOINCREMENT,"
         " stype TEXT,"
         " sword TEXT,"
         " dbname TEXT,"
         " cdate TEXT,"
         " ctime TEXT)",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS table_sHis_word ON table_sHis(sword, stype, dbname)"),
          QStringLiteral("CREATE INDEX IF NOT EXISTS table_sHis_time ON table_sHis(cdate, ctime)")}},
        {"table_Notify",
         "CREATE TABLE table_Notify ("
         " NewsName TEXT,"
         " URL TEXT,"
         " NewsState INTEGER NOT NULL DEFAULT 0)",
         {QStringLiteral("CREATE INDEX IF NOT EXISTS table_Notify_name ON table_Notify(NewsName, URL)")}},
    };
}

}  // namespace

QStringList LocalDatabaseTables() {
    QStringList out;
    for (const TableDef& t : Tables()) out << QString::fromLatin1(t.name);
    return out;
}

void CreateLocalDatabaseSchema(Database& db) {
    // One transaction covers tables and indexes, so a failure halfway leaves the file as it was
    // instead of with part of the schema.
    db.BeginTrans();
    try {
        for (const TableDef& t : Tables()) {
            // An existing table is skipped whole, whatever its columns are. A column added to a
            // definition above therefore reaches new files only; older files would need a step of
            // their own.
            if (!db.TableExists(QString::fromLatin1(t.name))) db.Execute(QString::fromLatin1(t.create));
            for (const QString& index : t.indexes) db.Execute(index);
        }
        // The record lists' covering indexes (older files get them too).
        LocalRecordStore::EnsureIndexes(db);
        // Indexes older files carry: their columns lead the covering indexes,
        // which answer every statement they served, so they only cost
        // writes and space.
        for (const char* old : kRetiredIndexes)
            db.Execute(QStringLiteral("DROP INDEX IF EXISTS ") + QLatin1String(old));
        // The commit stands inside the try so that a failing commit is rolled back and passed on
        // too.
        db.CommitTrans();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

QString LocalAdminName() {
    // The default name applies when the setting is absent. The setting is only read here: changing
    // it does not rename a row already in table_user.
    return GetSetting(kAppMy, kLocalAdminSection, QStringLiteral("username"), kDefaultLocalAdminName);
}

QString LocalAdminPassword() { return kDefaultLocalAdminPassword; }

bool EnsureLocalAdministrator(Database& db, const QString& name, const QString& password, int iterations) {
    // One row of any name or right is enough to stop the seeding, so an administrator who was
    // renamed is not added a second time.
    if (db.Scalar(QStringLiteral("SELECT count(*) FROM table_user")).toInt() > 0) return false;
    // The userid is given explicitly instead of being left to AUTOINCREMENT, so the seeded
    // administrator has kLocalAdminUserId, and later users are numbered from 2 upwards.
    db.Execute(QStringLiteral("INSERT INTO table_user (userid, username, password, userright, remark) "
                              "VALUES (?, ?, ?, ?, ?)"),
               {kLocalAdminUserId, name, HashPassword(password, iterations), kLocalAdminRight,
                QStringLiteral("系统管理员")});
    return true;
}
