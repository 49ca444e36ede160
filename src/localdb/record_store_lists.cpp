// LocalRecordStore: the record-number lists, the "any row" checks, the memo,
// and the export's select and delete.
#include "localdb/record_store.h"

#include "localdb/record_store_query.h"
#include "platform/database.h"

#include <QSqlError>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// The statements of ListOwnKeys / ListProofKeys with the record number
// alone, so they too are answered by the covering indexes without reading a
// table row.
const char* const kOwnIds =
    "SELECT recordid FROM table_marc WHERE editid = ? AND length(marctype) = 6 ORDER BY recordid DESC";
const char* const kProofIds =
    "SELECT recordid FROM table_marc WHERE editstatus = 2 AND checkid IS NULL AND length(marctype) = 6"
    " UNION ALL "
    "SELECT recordid FROM table_marc WHERE editstatus = 2 AND checkid IN ('', ?) AND length(marctype) = 6";

[[noreturn]] void ThrowStatementError(sqlite3* handle, const char* sql) {
    Database::ThrowSqlError(
        QSqlError(QString(), QString::fromUtf8(handle ? sqlite3_errmsg(handle) : "no SQLite handle"),
                  QSqlError::StatementError),
        QString::fromLatin1(sql));
}

// A record number as the generic path reads it (an int of the column's
// value; a number stored as text by another program is read as text).
int RecordNumberOf(sqlite3_stmt* statement) {
    switch (sqlite3_column_type(statement, 0)) {
    case SQLITE_INTEGER: {
        const qint64 value = sqlite3_column_int64(statement, 0);
        // A number in range is itself; only one outside goes the generic way.
        if (value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max()) return int(value);
        return QVariant(value).toInt();
    }
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(statement, 0)).toInt();
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                 sqlite3_column_bytes(statement, 0))
            .toInt();
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0))
            .toInt();
    default: return 0;
    }
}

// Newest first; the proof list's two arms are merged here (see ProofListSql).
// Read on the connection's SQLite handle: a list holds up to hundreds of
// thousands of numbers, and the generic path makes a value object of each.
// The own list comes ordered from its index and is not sorted again.
QVector<int> ReadIds(Database& db, const char* sql, const QString& userid) {
    sqlite3* handle = db.SqliteHandle();
    sqlite3_stmt* statement = nullptr;
    if (!handle || sqlite3_prepare_v2(handle, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        ThrowStatementError(handle, sql);
    }
    const QByteArray user = userid.toUtf8();
    sqlite3_bind_text(statement, 1, user.constData(), int(user.size()), SQLITE_STATIC);
    // Filled through a pointer, grown by doubling: a list's numbers come
    // one by one, hundreds of thousands of them.
    QVector<int> ids(1024);
    int* out = ids.data();
    qsizetype count = 0;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (count == ids.size()) {
            ids.resize(ids.size() * 2);
            out = ids.data();
        }
        out[count++] = RecordNumberOf(statement);
    }
    ids.resize(count);
    if (rc != SQLITE_DONE) {
        const QString error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(statement);
        Database::ThrowSqlError(QSqlError(QString(), error, QSqlError::StatementError), QString::fromLatin1(sql));
    }
    sqlite3_finalize(statement);
    if (!std::is_sorted(ids.begin(), ids.end(), std::greater<int>()))
        std::sort(ids.begin(), ids.end(), std::greater<int>());
    ids.squeeze();
    return ids;
}

const char* const kExportColumnNames[export_column::kCount] = {
    "recordid", "editid",      "editmarc",  "editstatus", "edittime",  "marctype", "language",
    "Message",  "checkid",     "checkstatus", "checktime", "CheckMarc", "checklan"};

// The select's column list: every column for a run that fingerprints its
// rows; otherwise only what the export reads, the others as NULL (so the
// positions stay and no unused value is fetched).
QString ExportColumnList(const LocalExportFilter& filter, bool fingerprint) {
    using namespace export_column;
    const bool proof = ExportsProofVersion(filter);
    QStringList columns;
    for (int i = 0; i < kCount; ++i) {
        const bool read = fingerprint || i == kRecordId || i == kMarcType || i == (proof ? kCheckMarc : kEditMarc) ||
                          i == (proof ? kCheckLan : kLanguage);
        columns << (read ? QString::fromLatin1(kExportColumnNames[i]) : QStringLiteral("NULL"));
    }
    return columns.join(QStringLiteral(", "));
}

bool StartsWithDigit(const QString& text) {
    return !text.isEmpty() && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
}

// " WHERE <condition>" (empty: no condition) and its values.
LocalExportQuery ExportWhere(const LocalExportFilter& f) {
    LocalExportQuery c;
    if (f.everything) return c;
    const bool proof = ExportsProofVersion(f);
    const QString dateColumn = proof ? QStringLiteral("checktime") : QStringLiteral("edittime");
    const QString userColumn = proof ? QStringLiteral("checkid") : QStringLiteral("editid");
    QStringList parts;
    if (f.today) {
        parts << dateColumn + QStringLiteral(" = ?");
        c.params << f.todayDate;
    } else {
        if (StartsWithDigit(f.periodStart)) {
            parts << dateColumn + QStringLiteral(" >= ?");
            c.params << f.periodStart;
        }
        if (StartsWithDigit(f.periodEnd)) {
            parts << dateColumn + QStringLiteral(" <= ?");
            c.params << f.periodEnd;
        }
    }
    if (f.ownRecords) {
        parts << userColumn + QStringLiteral(" = ?");
        c.params << f.userid;
    }
    parts << QStringLiteral("marctype = ?");
    c.params << f.marctype;
    switch (f.type) {
    case LocalExportType::All: break;
    case LocalExportType::Edit: parts << QStringLiteral("(editstatus = 1 OR editstatus = 3)"); break;
    case LocalExportType::Proof:
        // Only rows a proof-reader has saved have a version to export; a row
        // merely finished by its owner has an empty CheckMarc.
        parts << QStringLiteral("editstatus = 2 AND length(CheckMarc) > 0");
        break;
    }
    c.sql = QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
    return c;
}

}  // namespace

QVector<int> LocalRecordStore::ListOwnIds(const QString& editid) { return ReadIds(m_db, kOwnIds, editid); }

QVector<int> LocalRecordStore::ListProofIds(const QString& checkerId) { return ReadIds(m_db, kProofIds, checkerId); }

bool LocalRecordStore::OwnerHasRecords(const QString& editid) {
    return !m_db.Scalar(QStringLiteral("SELECT 1 FROM table_marc WHERE editid = ? LIMIT 1"), {editid}).isNull();
}

bool LocalRecordStore::OwnerHasUnfinishedRecords(const QString& editid) {
    return !m_db
                .Scalar(QStringLiteral("SELECT 1 FROM table_marc WHERE editid = ? AND (editstatus = 1 OR "
                                       "checkstatus = 1) LIMIT 1"),
                        {editid})
                .isNull();
}

bool LocalRecordStore::HasRecords() {
    return !m_db.Scalar(QStringLiteral("SELECT 1 FROM table_marc LIMIT 1")).isNull();
}

QString LocalRecordStore::ReadOwnMemo(const QString& editid, int recordid) {
    const QVariant v = m_db.Scalar(QStringLiteral("SELECT Message FROM table_marc WHERE editid = ? AND recordid = ?"),
                                   {editid, recordid});
    return v.isNull() ? QString() : v.toString();
}

LocalExportQuery LocalRecordStore::ExportSelect(const LocalExportFilter& filter, bool everyColumn) {
    LocalExportQuery q = ExportWhere(filter);
    q.sql = QStringLiteral("SELECT ") + ExportColumnList(filter, everyColumn) + QStringLiteral(" FROM table_marc") +
            q.sql + QStringLiteral(" ORDER BY recordid");
    return q;
}

QSqlQuery LocalRecordStore::OpenExportRows(const LocalExportFilter& filter, bool everyColumn) {
    const LocalExportQuery q = ExportSelect(filter, everyColumn);
    return RunStoreQuery(m_db, q.sql, q.params);
}

int LocalRecordStore::DeleteExportRows(const LocalExportFilter& filter) {
    const LocalExportQuery c = ExportWhere(filter);
    return m_db.Execute(QStringLiteral("DELETE FROM table_marc") + c.sql, c.params);
}
