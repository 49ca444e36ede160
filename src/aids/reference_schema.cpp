/*
 * Describes the tables of two databases as lists and derives the rest from them. Create runs a
 * list against an open database, and Names reduces the same list to table names, which
 * PinyinLookup checks when it opens its file. A table added to the pinyin list is therefore
 * created and also required from then on.
 */
#include "aids/reference_schema.h"

#include "platform/database.h"

namespace {

struct TableDef {
    QString name;
    QString create;
    QStringList indexes;
};

// `edit` defaults to 0, so a row inserted without it does not count as a user row; ReferenceStore
// selects those by edit = 1.
QList<TableDef> ReferenceTables() {
    return {
        {QStringLiteral("Table_ISBN"),
         QStringLiteral("CREATE TABLE Table_ISBN (isbn TEXT, cbd TEXT, cbs TEXT, PUB_N TEXT, WEB_AD TEXT, "
                        "edit INTEGER NOT NULL DEFAULT 0)"),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS Table_ISBN_isbn ON Table_ISBN(isbn)")}},
        {QStringLiteral("Table_cbd"),
         QStringLiteral("CREATE TABLE Table_cbd (cbd TEXT, province TEXT, cbdcode TEXT, "
                        "edit INTEGER NOT NULL DEFAULT 0)"),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS Table_cbd_cbd ON Table_cbd(cbd)")}},
        {QStringLiteral("specialfield"),
         QStringLiteral("CREATE TABLE specialfield (field TEXT, position TEXT, sel_value TEXT, scope TEXT)"),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS specialfield_key ON specialfield(field, position)")}},
        {QStringLiteral("libcode"), QStringLiteral("CREATE TABLE libcode (numcode TEXT, libname TEXT)"),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS libcode_numcode ON libcode(numcode)")}},
        {QStringLiteral("controlledvol"),
         QStringLiteral("CREATE TABLE controlledvol (field TEXT, value TEXT, subvalue TEXT)"),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS controlledvol_field ON controlledvol(field)")}},
    };
}

// The index on zw is not unique: several rows with the same zw are how a word or character has
// several readings.
QList<TableDef> PinyinTables() {
    return {
        {QStringLiteral("word"), QStringLiteral("CREATE TABLE word (zw TEXT, py TEXT)"),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS word_zw ON word(zw)")}},
        {QStringLiteral("cell"), QStringLiteral("CREATE TABLE cell (zw TEXT, py TEXT)"),
         {QStringLiteral("CREATE INDEX IF NOT EXISTS cell_zw ON cell(zw)")}},
    };
}

void Create(Database& db, const QList<TableDef>& tables) {
    db.BeginTrans();
    try {
        for (const TableDef& t : tables) {
            // The statement has no IF NOT EXISTS and would fail on an existing table. A table that
            // exists is left alone, even if its columns differ.
            if (!db.TableExists(t.name)) db.Execute(t.create);
            // Outside the test above, so a table that is already there still gets an index it
            // lacks.
            for (const QString& index : t.indexes) db.Execute(index);
        }
        db.CommitTrans();
    } catch (...) {
        // Undoes the tables made so far; the rethrow passes the original error to the caller.
        db.Rollback();
        throw;
    }
}

QStringList Names(const QList<TableDef>& tables) {
    QStringList out;
    for (const TableDef& t : tables) out << t.name;
    return out;
}

}  // namespace

void CreateReferenceDatabaseSchema(Database& db) { Create(db, ReferenceTables()); }
void CreatePinyinDatabaseSchema(Database& db) { Create(db, PinyinTables()); }
QStringList ReferenceDatabaseTables() { return Names(ReferenceTables()); }
QStringList PinyinDatabaseTables() { return Names(PinyinTables()); }
