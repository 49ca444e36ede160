/*
 * Tests build a record with CnRecord, turn it into bytes with Encode, put those into a Row and let
 * AddRow insert it. CreateLocalDb has to come first, since AddRow needs the table that the schema
 * creates. RecordIds then tells which rows a run left.
 */
#pragma once
// A local temporary database in the test's folder with rows written
// straight into table_marc, and CNMARC records to put into them.
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "records/iso2709_writer.h"
#include "records/record_model.h"
#include "test_env.h"

#include <QVariant>

#include <memory>

namespace exporttest {

// A CNMARC record with a Chinese title; `title` tells records apart.
inline colfield CnRecord(const QString& title) {
    colfield r;
    r.marctype = "cnmarc";
    r.append("000", "", "00000nam0 2200000   450 ", "cnmarc", "nothing");
    // The title goes into the control number too: "题名1" gives 001 "CAL题名1" and 200 $a "题名1".
    r.append("001", "", "CAL" + title, "cnmarc", "nothing");
    r.append("200", "1 ", "|a" + title + "|f张三著", "cnmarc", "nothing");
    return r;
}

inline QByteArray Encode(const QString& charset, const colfield& r) {
    Iso2709WriteResult result;
    return EncodeIso2709Record(charset, "cnmarc", r, &result);
}

// The defaults describe a GBK record of user 7 in edit status 1 and not proof-read; a filter on
// today also needs edittime set.
struct Row {
    int recordid = 0;
    QVariant editid = "7";
    QByteArray editmarc;
    int editstatus = 1;
    QVariant edittime;
    QString marctype = "cnmarc";
    QString language = "GBK";
    QVariant checkid;
    int checkstatus = 0;
    QVariant checktime;
    QByteArray checkmarc;
    QVariant checklan;
};

inline std::shared_ptr<Database> CreateLocalDb(const QString& path) {
    auto db = Database::Create(path);
    CreateLocalDatabaseSchema(*db);
    return db;
}

inline void AddRow(Database& db, const Row& r) {
    // A byte array never assigned is stored as NULL, not as an empty value, so a row without
    // checkmarc has no proof-read version.
    db.Execute("INSERT INTO table_marc (recordid, editid, editmarc, editstatus, edittime, marctype, language, "
               "Message, checkid, checkstatus, checktime, CheckMarc, checklan) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
               {r.recordid, r.editid, r.editmarc.isNull() ? QVariant() : QVariant(r.editmarc), r.editstatus,
                r.edittime, r.marctype, r.language, QString(), r.checkid, r.checkstatus, r.checktime,
                r.checkmarc.isNull() ? QVariant() : QVariant(r.checkmarc), r.checklan});
}

// Sorted by recordid, so the expected list doesn't depend on insertion order.
inline QList<int> RecordIds(Database& db) {
    QList<int> ids;
    auto rs = db.OpenRecordset("SELECT recordid FROM table_marc ORDER BY recordid");
    for (; !rs->IsEOF(); rs->MoveNext()) ids << rs->Fields(0).toInt();
    return ids;
}

}  // namespace exporttest
