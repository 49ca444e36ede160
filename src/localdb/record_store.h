#pragma once
// The store of table_marc: every statement the program runs on the records
// kept in the local temporary database goes through this class, with bound
// values only.  Lists read only rows whose marctype is six characters long
// ("usmarc", "cnmarc"); other rows stay in the table and can be exported.
//
// Record numbers: a new row takes the next number after both the table's
// largest recordid and the caller's last number of its run, and the number
// is taken inside the write transaction that adds the row, so two runs (or a
// run and a save, in one process or two) never hand out one number twice.
//
// Record columns (editmarc, CheckMarc) come back byte for byte, a trailing
// zero byte after the record terminator included.
#include "localdb/record_export_filter.h"

#include <QByteArray>
#include <QSqlQuery>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class Database;

// The character set a reader uses for a stored language/checklan value:
// "unicode" (any case) reads as "ucs-2", "default" as "GBK", "" as "GBK";
// every other value as it stands.
QString NormalizeRecordCharset(const QString& stored);

// One row of table_marc.  Text columns that are Null read as "".
struct LocalRecordRow {
    int recordid = 0;
    QString editid;         // owner's userid as decimal text
    QByteArray editmarc;    // the edited record, ISO 2709 bytes in `language`
    int editstatus = 0;     // 0 imported or saved from a search, 1 unfinished, 2 finished, 3 sent back
    QString edittime;       // owner's last save, "yyyymmdd"
    QString marctype;       // "usmarc", "cnmarc" (or another name the editor wrote)
    QString language;       // charset of editmarc as stored (see NormalizeRecordCharset)
    QString message;        // the record's memo (column Message)
    QString checkid;        // proof-reader's userid; "" stands for Null (not yet taken)
    int checkstatus = 0;    // 0 never, 1 proof-reading unfinished, 2 finished
    QString checktime;      // proof-reader's last save, "yyyymmdd"
    QByteArray checkmarc;   // the proof-read record (column CheckMarc), in `checklan`
    QString checklan;       // charset of checkmarc as stored
};

// The columns a list shows without the record BLOBs (read through the
// covering indexes).
struct LocalRecordKey {
    int recordid = 0;
    QString editid;
    QString marctype;
    int editstatus = 0;
    QString checkid;
    int checkstatus = 0;
};

class LocalRecordStore {
public:
    // Adds the covering indexes the store's lists rely on (idempotent; called
    // by CreateLocalDatabaseSchema as well).
    static void EnsureIndexes(Database& db);

    explicit LocalRecordStore(Database& db) : m_db(db) {}
    Database& database() const { return m_db; }

    // Adds a row with a new recordid (see above; `lastNumberOfRun` 0 when
    // the caller has none) and returns that number.  Runs inside the
    // caller's transaction when one is open, else in its own.
    int AddRecord(const LocalRecordRow& row, int lastNumberOfRun = 0);
    // The number AddRecord would give now (for a run that uses one up for a
    // record it could not store).  Call inside the write transaction.
    int NextRecordId(int lastNumberOfRun = 0);
    // Adds rows in one transaction (the caller's when one is open), numbered
    // one after the other from NextRecordId(lastNumberOfRun); a null entry
    // uses its number up and stores nothing (a record a run could not
    // store).  Each entry's number is appended to `numbers` as it is given,
    // so when a row fails (and the transaction is rolled back) `numbers`
    // holds one number per entry before it.  Returns the last number given,
    // lastNumberOfRun when `rows` is empty.
    int AddRecords(const QVector<const LocalRecordRow*>& rows, int lastNumberOfRun = 0,
                   QVector<int>* numbers = nullptr);

    std::optional<LocalRecordRow> ReadRecord(int recordid);
    std::optional<LocalRecordRow> ReadOwnRecord(const QString& editid, int recordid);

    // The owner's save over its row (editmarc, language, editstatus,
    // edittime, Message); false when no row of that editid and recordid.
    bool UpdateOwnRecord(const QString& editid, int recordid, const QByteArray& editmarc, const QString& language,
                         int editstatus, const QString& edittime, const QString& message);
    // The proof-reader's save (CheckMarc, checkid, checkstatus or -- for
    // `sendBack` -- editstatus 3, checktime, Message, checklan); false when
    // the row is gone.
    bool UpdateProofRecord(int recordid, const QByteArray& checkmarc, const QString& checklan,
                           const QString& checkid, int finishStatus, const QString& checktime,
                           const QString& message);

    // Lists, newest first (recordid descending), six-letter marctype only:
    // the owner's rows, and the rows waiting for this proof-reader
    // (editstatus 2, checkid Null or this user).
    QVector<LocalRecordKey> ListOwnKeys(const QString& editid);
    QVector<LocalRecordKey> ListProofKeys(const QString& checkerId);
    // The statements of the two lists (one bound value each: the editid, the
    // checker's id), so their query plans can be checked.  The proof list's
    // statement leaves the order to ListProofKeys.
    static QString OwnListSql();
    static QString ProofListSql();

    // Deletes: one own row; all own rows (`finishedOnly`: rows with neither
    // editstatus 1 nor checkstatus 1); rows by number in one transaction.
    // Each returns the number of rows removed.
    int DeleteOwnRecord(const QString& editid, int recordid);
    int DeleteOwnRecords(const QString& editid, bool finishedOnly);
    int DeleteRecords(const QVector<int>& recordids);

    // Whether a user id is named as editid or checkid of any row.
    bool UserHasRecords(const QString& userid);

    // ---- record_store_lists.cpp

    // The record numbers of the two lists above (same rows), newest first,
    // read through the covering indexes alone.
    QVector<int> ListOwnIds(const QString& editid);
    QVector<int> ListProofIds(const QString& checkerId);
    // Whether the owner has any row (whatever its marctype); whether the
    // table has any row.
    bool OwnerHasRecords(const QString& editid);
    bool HasRecords();
    // Whether the owner has a row still being edited or proof-read
    // (editstatus 1 or checkstatus 1).
    bool OwnerHasUnfinishedRecords(const QString& editid);
    // The memo (column Message) of the owner's row; a null string when the
    // row is gone or has none.
    QString ReadOwnMemo(const QString& editid, int recordid);

    // The export's select for a filter (columns as export_column numbers
    // them, ordered by recordid; `everyColumn` as in
    // record_export_filter.h), the select opened forward-only, and the delete
    // of every row the filter selects (returns the number removed).
    static LocalExportQuery ExportSelect(const LocalExportFilter& filter, bool everyColumn);
    QSqlQuery OpenExportRows(const LocalExportFilter& filter, bool everyColumn);
    int DeleteExportRows(const LocalExportFilter& filter);

private:
    int AddRecordsInTransaction(const QVector<const LocalRecordRow*>& rows, int lastNumberOfRun,
                                QVector<int>* numbers);

    Database& m_db;
};
