#include "localdb/record_store.h"

#include "localdb/record_store_query.h"

#include "platform/database.h"
#include "platform/runtime_error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <array>
#include <limits>

#include <sqlite3.h>

namespace {

// Covering indexes of the two lists: the leading columns find and order the
// rows, the trailing ones hold every column a list shows, so a list never
// reads a table row (and never the record BLOBs in it).
const char* const kOwnListIndex =
    "CREATE INDEX IF NOT EXISTS table_marc_own_list"
    " ON table_marc(editid, recordid, marctype, editstatus, checkid, checkstatus)";
const char* const kProofListIndex =
    "CREATE INDEX IF NOT EXISTS table_marc_proof_list"
    " ON table_marc(editstatus, checkid, recordid, marctype, editid, checkstatus)";

const char* const kKeyColumns = "recordid, editid, marctype, editstatus, checkid, checkstatus";

const char* const kRowColumns =
    "recordid, editid, editmarc, editstatus, edittime, marctype, language, Message,"
    " checkid, checkstatus, checktime, CheckMarc, checklan";

// "" stands for Null in the text columns the store writes.
QVariant TextOrNull(const QString& text) { return text.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text); }

// A record column as bytes: BLOBs come back as they are; a text value (a
// column written by another program) as its UTF-8 bytes.
QByteArray Bytes(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.metaType().id() == QMetaType::QByteArray) return v.toByteArray();
    return v.toString().toUtf8();
}

QString Text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

LocalRecordRow RowFrom(const QSqlQuery& q) {
    LocalRecordRow r;
    r.recordid = q.value(0).toInt();
    r.editid = Text(q.value(1));
    r.editmarc = Bytes(q.value(2));
    r.editstatus = q.value(3).toInt();
    r.edittime = Text(q.value(4));
    r.marctype = Text(q.value(5));
    r.language = Text(q.value(6));
    r.message = Text(q.value(7));
    r.checkid = Text(q.value(8));
    r.checkstatus = q.value(9).toInt();
    r.checktime = Text(q.value(10));
    r.checkmarc = Bytes(q.value(11));
    r.checklan = Text(q.value(12));
    return r;
}

QVector<LocalRecordKey> Keys(Database& db, const QString& sql, const QVariantList& params) {
    QSqlQuery q = RunStoreQuery(db, sql, params);
    QVector<LocalRecordKey> out;
    while (q.next()) {
        LocalRecordKey k;
        k.recordid = q.value(0).toInt();
        k.editid = Text(q.value(1));
        k.marctype = Text(q.value(2));
        k.editstatus = q.value(3).toInt();
        k.checkid = Text(q.value(4));
        k.checkstatus = q.value(5).toInt();
        out << k;
    }
    return out;
}

// Adds rows to table_marc with one prepared statement.  Runs on the
// connection's SQLite handle with bound values (a batch of an import adds
// thousands of rows; the generic path would convert every value twice).
class RowInserter {
public:
    explicit RowInserter(Database& db) {
        m_handle = db.SqliteHandle();
        if (!m_handle) Fail(QStringLiteral("no SQLite handle"));
        if (sqlite3_prepare_v3(m_handle, Sql().constData(), -1, 0, &m_statement, nullptr) != SQLITE_OK)
            Fail(QString::fromUtf8(sqlite3_errmsg(m_handle)));
    }
    ~RowInserter() { sqlite3_finalize(m_statement); }
    RowInserter(const RowInserter&) = delete;
    RowInserter& operator=(const RowInserter&) = delete;

    void operator()(int id, const LocalRecordRow& row) {
        int i = 0;
        sqlite3_bind_int(m_statement, ++i, id);
        BindText(++i, row.editid);
        BindBlob(++i, row.editmarc);
        sqlite3_bind_int(m_statement, ++i, row.editstatus);
        BindText(++i, row.edittime);
        BindText(++i, row.marctype);
        BindText(++i, row.language);
        BindText(++i, row.message);
        BindText(++i, row.checkid);
        sqlite3_bind_int(m_statement, ++i, row.checkstatus);
        BindText(++i, row.checktime);
        BindBlob(++i, row.checkmarc);
        BindText(++i, row.checklan);
        const int rc = sqlite3_step(m_statement);
        const QString error = rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_handle));
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        if (rc != SQLITE_DONE) Fail(error);
    }

private:
    static QByteArray Sql() {
        return QStringLiteral("INSERT INTO table_marc (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
            .arg(QLatin1String(kRowColumns))
            .toUtf8();
    }
    // "" is written as Null.  The rows of a batch mostly share their texts
    // (the user, the format, the charset), so each column's last text is
    // kept with its UTF-8 bytes, which stay alive until the step.
    void BindText(int i, const QString& text) {
        if (text.isEmpty()) {
            sqlite3_bind_null(m_statement, i);
            return;
        }
        LastText& last = m_lastTexts[size_t(i)];
        if (last.text != text) {
            last.text = text;
            last.utf8 = text.toUtf8();
        }
        sqlite3_bind_text(m_statement, i, last.utf8.constData(), int(last.utf8.size()), SQLITE_STATIC);
    }
    // The bytes stay alive until the step: the row outlives the call.
    void BindBlob(int i, const QByteArray& bytes) {
        if (bytes.isNull())
            sqlite3_bind_null(m_statement, i);
        else if (bytes.isEmpty())
            sqlite3_bind_zeroblob(m_statement, i, 0);
        else
            sqlite3_bind_blob(m_statement, i, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
    }
    [[noreturn]] void Fail(const QString& text) {
        Database::ThrowSqlError(QSqlError(QString(), text, QSqlError::StatementError), QString::fromUtf8(Sql()));
    }

    struct LastText {
        QString text;
        QByteArray utf8;
    };
    static constexpr int kColumns = 13;

    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    std::array<LastText, kColumns + 1> m_lastTexts;  // by parameter number
};

}  // namespace

QSqlQuery RunStoreQuery(Database& db, const QString& sql, const QVariantList& params) {
    QSqlQuery q(db.Connection());
    q.setForwardOnly(true);
    if (!q.prepare(sql)) Database::ThrowSqlError(q.lastError(), sql);
    for (int i = 0; i < params.size(); ++i) q.bindValue(i, params[i]);
    if (!q.exec()) Database::ThrowSqlError(q.lastError(), sql);
    return q;
}

QString NormalizeRecordCharset(const QString& stored) {
    if (stored.isEmpty() || stored.compare(QLatin1String("default"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("GBK");
    if (stored.compare(QLatin1String("unicode"), Qt::CaseInsensitive) == 0) return QStringLiteral("ucs-2");
    return stored;
}

void LocalRecordStore::EnsureIndexes(Database& db) {
    db.Execute(QString::fromLatin1(kOwnListIndex));
    db.Execute(QString::fromLatin1(kProofListIndex));
}

namespace {

// The numbers of table_marc are ints: a table whose largest number is
// 2147483647 (a row written by another program) takes no new row.
[[noreturn]] void ThrowNumbersUsedUp() {
    constexpr int kOverflow = 6;
    throw RuntimeError(kOverflow, QStringLiteral("记录号已到最大值%1，不能再添加记录。")
                                      .arg(std::numeric_limits<int>::max()));
}

}  // namespace

int LocalRecordStore::NextRecordId(int lastNumberOfRun) {
    // The unique index on recordid answers max() at once.  A value that is
    // not a whole number (a column written by another program) falls back to
    // the largest whole part of the column.
    QVariant max = m_db.Scalar(QStringLiteral("SELECT max(recordid) FROM table_marc"));
    qint64 base = 0;
    if (!max.isNull()) {
        bool ok = false;
        base = max.toLongLong(&ok);
        if (!ok || max.metaType().id() == QMetaType::QString) {
            base = m_db.Scalar(QStringLiteral("SELECT max(CAST(recordid AS INTEGER)) FROM table_marc")).toLongLong();
        }
    }
    const qint64 next = std::max<qint64>(base, lastNumberOfRun) + 1;
    if (next > std::numeric_limits<int>::max()) ThrowNumbersUsedUp();
    return int(next);
}

int LocalRecordStore::AddRecord(const LocalRecordRow& row, int lastNumberOfRun) {
    return AddRecords({&row}, lastNumberOfRun);
}

int LocalRecordStore::AddRecords(const QVector<const LocalRecordRow*>& rows, int lastNumberOfRun,
                                 QVector<int>* numbers) {
    if (rows.isEmpty()) return lastNumberOfRun;
    // A COMMIT that fails (a constraint checked at commit, a full disk) may
    // leave the engine's transaction open after the failure is reported;
    // when this call opened it, it is rolled back here so the connection is
    // usable for the caller's next batch.
    sqlite3* handle = m_db.SqliteHandle();
    const bool ownTransaction = handle && sqlite3_get_autocommit(handle) != 0;
    try {
        return AddRecordsInTransaction(rows, lastNumberOfRun, numbers);
    } catch (...) {
        if (ownTransaction && sqlite3_get_autocommit(handle) == 0)
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int LocalRecordStore::AddRecordsInTransaction(const QVector<const LocalRecordRow*>& rows, int lastNumberOfRun,
                                              QVector<int>* numbers) {
    return RunInTransaction(m_db, [&] {
        // The write transaction holds the file's write lock from here on, so
        // no other connection can add a row between this read and the inserts.
        int id = NextRecordId(lastNumberOfRun) - 1;
        // The batch's last number must still be an int: refuse the whole
        // batch rather than wrap round to negative numbers that clash.
        if (qint64(id) + rows.size() > std::numeric_limits<int>::max()) ThrowNumbersUsedUp();
        RowInserter insert(m_db);
        for (const LocalRecordRow* row : rows) {
            ++id;
            if (row) insert(id, *row);
            if (numbers) numbers->append(id);
        }
        return id;
    });
}

std::optional<LocalRecordRow> LocalRecordStore::ReadRecord(int recordid) {
    QSqlQuery q = RunStoreQuery(
        m_db, QStringLiteral("SELECT %1 FROM table_marc WHERE recordid = ?").arg(QLatin1String(kRowColumns)), {recordid});
    if (!q.next()) return std::nullopt;
    return RowFrom(q);
}

std::optional<LocalRecordRow> LocalRecordStore::ReadOwnRecord(const QString& editid, int recordid) {
    QSqlQuery q = RunStoreQuery(m_db,
                                QStringLiteral("SELECT %1 FROM table_marc WHERE editid = ? AND recordid = ?")
                                    .arg(QLatin1String(kRowColumns)),
                                {editid, recordid});
    if (!q.next()) return std::nullopt;
    return RowFrom(q);
}

bool LocalRecordStore::UpdateOwnRecord(const QString& editid, int recordid, const QByteArray& editmarc,
                                       const QString& language, int editstatus, const QString& edittime,
                                       const QString& message) {
    return m_db.Execute(QStringLiteral("UPDATE table_marc SET editmarc = ?, language = ?, editstatus = ?,"
                                       " edittime = ?, Message = ? WHERE editid = ? AND recordid = ?"),
                        {editmarc, TextOrNull(language), editstatus, TextOrNull(edittime), TextOrNull(message), editid,
                         recordid}) > 0;
}

bool LocalRecordStore::UpdateProofRecord(int recordid, const QByteArray& checkmarc, const QString& checklan,
                                         const QString& checkid, int finishStatus, const QString& checktime,
                                         const QString& message) {
    // finishStatus 1 or 2 is the proof-reading state; 3 sends the record
    // back to its owner (editstatus 3) and leaves checkstatus as it was.
    const QString stateColumn = finishStatus == 3 ? QStringLiteral("editstatus") : QStringLiteral("checkstatus");
    return m_db.Execute(QStringLiteral("UPDATE table_marc SET CheckMarc = ?, checklan = ?, checkid = ?, %1 = ?,"
                                       " checktime = ?, Message = ? WHERE recordid = ?")
                            .arg(stateColumn),
                        {checkmarc, TextOrNull(checklan), TextOrNull(checkid), finishStatus, TextOrNull(checktime),
                         TextOrNull(message), recordid}) > 0;
}

QString LocalRecordStore::OwnListSql() {
    return QStringLiteral("SELECT %1 FROM table_marc WHERE editid = ? AND length(marctype) = 6 ORDER BY recordid DESC")
        .arg(QLatin1String(kKeyColumns));
}

QString LocalRecordStore::ProofListSql() {
    // A record nobody has taken yet (checkid Null, or empty from another
    // writer) is offered to every proof-reader; a taken one to its reader.
    // Each arm is an equality search on the covering index.  The rows are
    // put in order here, not by the statement: with an ORDER BY the planner
    // may walk the table in recordid order instead, reading every row's
    // record BLOBs.
    const QString arm = QStringLiteral("SELECT %1 FROM table_marc WHERE editstatus = 2 AND %2 AND length(marctype) = 6");
    const QString cols = QLatin1String(kKeyColumns);
    return arm.arg(cols, QStringLiteral("checkid IS NULL")) + QStringLiteral(" UNION ALL ") +
           arm.arg(cols, QStringLiteral("checkid IN ('', ?)"));
}

QVector<LocalRecordKey> LocalRecordStore::ListOwnKeys(const QString& editid) { return Keys(m_db, OwnListSql(), {editid}); }

QVector<LocalRecordKey> LocalRecordStore::ListProofKeys(const QString& checkerId) {
    QVector<LocalRecordKey> keys = Keys(m_db, ProofListSql(), {checkerId});
    std::sort(keys.begin(), keys.end(),
              [](const LocalRecordKey& a, const LocalRecordKey& b) { return a.recordid > b.recordid; });
    return keys;
}

int LocalRecordStore::DeleteOwnRecord(const QString& editid, int recordid) {
    return m_db.Execute(QStringLiteral("DELETE FROM table_marc WHERE editid = ? AND recordid = ?"), {editid, recordid});
}

int LocalRecordStore::DeleteOwnRecords(const QString& editid, bool finishedOnly) {
    if (!finishedOnly) return m_db.Execute(QStringLiteral("DELETE FROM table_marc WHERE editid = ?"), {editid});
    return m_db.Execute(QStringLiteral("DELETE FROM table_marc WHERE editid = ?"
                                       " AND NOT (coalesce(editstatus, 0) = 1 OR coalesce(checkstatus, 0) = 1)"),
                        {editid});
}

int LocalRecordStore::DeleteRecords(const QVector<int>& recordids) {
    if (recordids.isEmpty()) return 0;
    return RunInTransaction(m_db, [&] {
        int removed = 0;
        for (int id : recordids)
            removed += m_db.Execute(QStringLiteral("DELETE FROM table_marc WHERE recordid = ?"), {id});
        return removed;
    });
}

bool LocalRecordStore::UserHasRecords(const QString& userid) {
    return m_db.Scalar(QStringLiteral("SELECT 1 FROM table_marc WHERE editid = ? OR checkid = ? LIMIT 1"),
                       {userid, userid})
        .isValid();
}
