// LocalRecordStore: the record-number lists, the "any row" checks, the memo,
// and the export's select and delete.
#include "localdb/record_store.h"

#include "localdb/record_store_query.h"
#include "platform/database.h"

#include <QSqlError>
#include <QStringList>

#include <algorithm>
#include <functional>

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

// Newest first; the proof list's two arms are merged here (see ProofListSql).
QVector<int> ReadIds(Database& db, const char* sql, const QString& userid) {
    QSqlQuery q = RunStoreQuery(db, QString::fromLatin1(sql), {userid});
    QVector<int> ids;
    while (q.next()) ids.append(q.value(0).toInt());
    if (q.lastError().isValid()) Database::ThrowSqlError(q.lastError(), q.lastQuery());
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
