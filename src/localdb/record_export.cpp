#include "localdb/record_export.h"

#include "localdb/record_export_file.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QVector>

namespace {

// The columns of every export select, in this order: the record and its
// charset are picked by the export type, the rest make the row's
// fingerprint.
enum Column {
    kRecordId,
    kEditId,
    kEditMarc,
    kEditStatus,
    kEditTime,
    kMarcType,
    kLanguage,
    kMessage,
    kCheckId,
    kCheckStatus,
    kCheckTime,
    kCheckMarc,
    kCheckLan,
    kColumnCount
};

const char* const kColumnNames[kColumnCount] = {"recordid", "editid",     "editmarc",    "editstatus", "edittime",
                                                 "marctype", "language",   "Message",     "checkid",    "checkstatus",
                                                 "checktime", "CheckMarc", "checklan"};

// The select's column list: every column for a run that fingerprints its
// rows; otherwise only what the export reads, the others as NULL (so the
// positions stay and no unused value is fetched).
QString ColumnList(const LocalExportFilter& filter, bool fingerprint) {
    const bool proof = filter.type == LocalExportType::Proof;
    QStringList columns;
    for (int i = 0; i < kColumnCount; ++i) {
        const bool read = fingerprint || i == kRecordId || i == kMarcType ||
                          i == (proof ? kCheckMarc : kEditMarc) || i == (proof ? kCheckLan : kLanguage);
        columns << (read ? QString::fromLatin1(kColumnNames[i]) : QStringLiteral("NULL"));
    }
    return columns.join(QStringLiteral(", "));
}

bool StartsWithDigit(const QString& text) {
    return !text.isEmpty() && text.front() >= QLatin1Char('0') && text.front() <= QLatin1Char('9');
}

// The condition after "where" (empty: none) and its values.
LocalExportQuery Condition(const LocalExportFilter& f) {
    LocalExportQuery c;
    if (f.everything) return c;
    const bool proof = f.type == LocalExportType::Proof;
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
    c.sql = parts.join(QStringLiteral(" AND "));
    return c;
}

QSqlQuery OpenQuery(Database& db, const LocalExportQuery& query) {
    QSqlQuery q(db.Connection());
    q.setForwardOnly(true);
    if (!q.prepare(query.sql)) Database::ThrowSqlError(q.lastError(), query.sql);
    for (int i = 0; i < query.params.size(); ++i) q.bindValue(i, query.params[i]);
    if (!q.exec()) Database::ThrowSqlError(q.lastError(), query.sql);
    return q;
}

// A fingerprint of every column of the current row: a row saved again
// (record, status, times, memo, proof-read version) gets another one.
size_t RowFingerprint(const QSqlQuery& q) {
    size_t h = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < kColumnCount; ++i) {
        const QVariant v = q.value(i);
        // Null and empty differ; the column index keeps values from sliding
        // between columns.
        h = qHash(v.isNull() ? i + 1000 : i, h);
        switch (v.typeId()) {
        case QMetaType::QByteArray: h = qHash(v.toByteArray(), h); break;
        case QMetaType::QString: h = qHash(v.toString(), h); break;
        default:
            if (!v.isNull()) h = qHash(v.toLongLong(), h);
            break;
        }
    }
    return h;
}

// What tells whether the database changed since a moment: the engine's
// data_version moves with every commit of another connection, total_changes()
// with every row this connection changes.
struct DatabaseMark {
    qint64 dataVersion = -1;
    qint64 ownChanges = -1;
    bool operator==(const DatabaseMark&) const = default;
};

DatabaseMark MarkOf(Database& db) {
    return {db.Scalar(QStringLiteral("PRAGMA data_version")).toLongLong(),
            db.Scalar(QStringLiteral("SELECT total_changes()")).toLongLong()};
}

// Deletes every row the filter selects (one statement).
int DeleteSelectedRows(Database& db, const LocalExportFilter& filter) {
    const LocalExportQuery c = Condition(filter);
    const QString where = c.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + c.sql;
    return db.Execute(QStringLiteral("DELETE FROM table_marc") + where, c.params);
}

// Deletes, in one transaction, the written rows that are still as they were
// written; returns the number deleted.  When nothing changed the database
// since the export's select began (`before`), the rows the filter selects
// are exactly the rows written; otherwise each row is compared with its
// fingerprint.
int DeleteWrittenRows(Database& db, const LocalExportFilter& filter, const QHash<int, size_t>& written,
                      const DatabaseMark& before) {
    db.BeginTrans();
    try {
        int deleted = 0;
        if (MarkOf(db) == before) {
            deleted = DeleteSelectedRows(db, filter);
        } else {
            QVector<int> unchanged;
            int selected = 0;
            {
                QSqlQuery q = OpenQuery(db, BuildLocalExportQuery(filter, true));
                while (q.next()) {
                    ++selected;
                    const auto it = written.constFind(q.value(kRecordId).toInt());
                    if (it != written.cend() && *it == RowFingerprint(q)) unchanged << it.key();
                }
                if (q.lastError().isValid()) Database::ThrowSqlError(q.lastError(), q.lastQuery());
            }
            if (!unchanged.isEmpty() && unchanged.size() == selected) {
                // Every row the filter selects now is a written, unchanged one.
                deleted = DeleteSelectedRows(db, filter);
            } else {
                deleted = LocalRecordStore(db).DeleteRecords(unchanged);
            }
        }
        db.CommitTrans();
        return deleted;
    } catch (...) {
        db.Rollback();
        throw;
    }
}

}  // namespace

LocalExportQuery BuildLocalExportQuery(const LocalExportFilter& filter, bool everyColumn) {
    LocalExportQuery q = Condition(filter);
    const QString where = q.sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + q.sql;
    q.sql = QStringLiteral("SELECT ") + ColumnList(filter, everyColumn) + QStringLiteral(" FROM table_marc") + where +
            QStringLiteral(" ORDER BY recordid");
    return q;
}

bool LocalExportHasRows(Database& db, const LocalExportFilter& filter) {
    QSqlQuery q = OpenQuery(db, BuildLocalExportQuery(filter));
    const bool any = q.next();
    if (!any && q.lastError().isValid()) Database::ThrowSqlError(q.lastError(), q.lastQuery());
    return any;
}

QString LocalExportMarcType(const LocalExportFilter& filter) {
    return filter.everything ? QString() : filter.marctype;
}

LocalExportResult RunLocalExport(Database& db, const LocalExportFilter& filter, const QString& path,
                                 const LocalExportOptions& options) {
    LocalExportResult result;
    auto file = RecordExportFile::Begin(path, options.targetCharset, &result.error);
    if (!file) return result;

    const bool proof = filter.type == LocalExportType::Proof;
    const int recordColumn = proof ? kCheckMarc : kEditMarc;
    const int charsetColumn = proof ? kCheckLan : kLanguage;
    QHash<int, size_t> written;
    const DatabaseMark before = options.deleteAfter ? MarkOf(db) : DatabaseMark{};
    {
        QSqlQuery q = OpenQuery(db, BuildLocalExportQuery(filter, options.deleteAfter));
        while (q.next()) {
            const int recordid = q.value(kRecordId).toInt();
            ConvertRecordResult converted;
            const QByteArray bytes =
                ConvertRecordCharset(q.value(kMarcType).toString(), GetCodecCharset(q.value(charsetColumn).toString()),
                                     options.targetCharset, q.value(recordColumn).toByteArray(), options.holdings,
                                     &converted);
            if (!converted.ok || bytes.isEmpty()) {
                // The conversion has said why; the file stays as it was.
                result.failedRecord = recordid;
                return result;
            }
            if (!file->Append(bytes, &result.error)) return result;
            if (options.deleteAfter) written.insert(recordid, RowFingerprint(q));
            if (options.progress) options.progress(file->Count());
        }
        if (q.lastError().isValid()) Database::ThrowSqlError(q.lastError(), q.lastQuery());
    }
    result.written = file->Count();
    if (!file->Commit(&result.error)) return result;
    result.ok = true;
    if (options.deleteAfter && !written.isEmpty()) {
        result.deleted = DeleteWrittenRows(db, filter, written, before);
        result.keptChanged = result.written - result.deleted;
    }
    return result;
}

LocalExportResult ExportLocalRecords(Database& db, const LocalExportFilter& filter, const QString& path,
                                     const LocalExportOptions& options) {
    const LocalExportResult r = RunLocalExport(db, filter, path, options);
    if (!r.ok) {
        if (r.failedRecord != 0)
            MsgBox(QStringLiteral("记录%1不能以%2编码导出，导出已停止，文件没有改动。")
                       .arg(r.failedRecord)
                       .arg(options.targetCharset),
                   vbExclamation);
        else
            MsgBox(r.error, vbExclamation);
        return r;
    }
    MsgBox(QStringLiteral("共导出%1记录， 存入文件%2").arg(r.written).arg(path));
    if (r.keptChanged > 0) MsgBox(QStringLiteral("%1条记录导出后已被修改，未删除").arg(r.keptChanged));
    return r;
}
