#include "localdb/record_export.h"

#include "platform/error_reporter.h"

#include "localdb/record_export_file.h"
#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/user_prompts.h"
#include "records/charsets.h"
#include "records/file_type_choice.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>

#include <functional>
#include <string_view>

using namespace export_column;

namespace {

// Mixes `value` into the fingerprint `h`.
size_t Mix(size_t h, size_t value) { return h ^ (value + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

// A hash of bytes.  The standard library's is a plain multiply-and-shift
// hash, several times faster than Qt's seeded one on a record's length (a
// run that deletes afterwards hashes every record it writes); the
// fingerprint only has to change when a row is saved again, nobody chooses
// the values to collide.
size_t BytesHash(const void* data, qsizetype size) {
    return std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(data), size_t(size)));
}

// A fingerprint of every column of the current row: a row saved again
// (record, status, times, memo, proof-read version) gets another one.
size_t RowFingerprint(const QSqlQuery& q) {
    size_t h = 0x9e3779b97f4a7c15ULL;
    for (int i = 0; i < kCount; ++i) {
        const QVariant v = q.value(i);
        // Null and empty differ; the column index keeps values from sliding
        // between columns.
        h = Mix(h, size_t(v.isNull() ? i + 1000 : i));
        switch (v.typeId()) {
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            h = Mix(h, BytesHash(bytes.constData(), bytes.size()));
            break;
        }
        case QMetaType::QString: {
            const QString text = v.toString();
            h = Mix(h, BytesHash(text.constData(), text.size() * qsizetype(sizeof(QChar))));
            break;
        }
        default:
            if (!v.isNull()) h = Mix(h, size_t(v.toLongLong()));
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

// Deletes, in one transaction, the written rows that are still as they were
// written; returns the number deleted.  When every row the select gave was
// written (`everyRowWritten`) and nothing changed the database since the
// export's select began (`before`), the rows the filter selects are exactly
// the rows written; otherwise each row is compared with its fingerprint.
int DeleteWrittenRows(Database& db, const LocalExportFilter& filter, const QHash<int, size_t>& written,
                      const DatabaseMark& before, bool everyRowWritten) {
    db.BeginTrans();
    try {
        int deleted = 0;
        if (everyRowWritten && MarkOf(db) == before) {
            deleted = LocalRecordStore(db).DeleteExportRows(filter);
        } else {
            QVector<int> unchanged;
            int selected = 0;
            {
                QSqlQuery q = LocalRecordStore(db).OpenExportRows(filter, true);
                while (q.next()) {
                    ++selected;
                    const auto it = written.constFind(q.value(kRecordId).toInt());
                    if (it != written.cend() && *it == RowFingerprint(q)) unchanged << it.key();
                }
                if (q.lastError().isValid()) Database::ThrowSqlError(q.lastError(), q.lastQuery());
            }
            if (!unchanged.isEmpty() && unchanged.size() == selected) {
                // Every row the filter selects now is a written, unchanged one.
                deleted = LocalRecordStore(db).DeleteExportRows(filter);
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

QString UnwritableRowsMessage(const QList<QPair<int, QString>>& rows) {
    if (rows.isEmpty()) return {};
    QStringList named;
    for (qsizetype i = 0; i < rows.size() && i < 20; ++i)
        named << QStringLiteral("记录%1中%2").arg(rows[i].first).arg(rows[i].second);
    if (rows.size() > named.size()) named << QStringLiteral("…（共%1条）").arg(rows.size());
    return QStringLiteral("%1%2，%3不能写出，没有导出。")
        .arg(named.join(QStringLiteral("、")), kIso2709UnwritableCodeReason,
             rows.size() == 1 ? QStringLiteral("该记录") : QStringLiteral("这些记录"));
}

QString IllegalFieldsMessage(const QList<QPair<int, QStringList>>& rows) {
    if (rows.isEmpty()) return {};
    QStringList named;
    QStringList tags;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i < 20) named << QStringLiteral("记录%1").arg(rows[i].first);
        for (const QString& tag : rows[i].second)
            if (!tags.contains(tag)) tags << tag;
    }
    if (rows.size() > named.size()) named << QStringLiteral("…（共%1条）").arg(rows.size());
    QStringList shownTags = tags.mid(0, 20);
    if (tags.size() > shownTags.size()) shownTags << QStringLiteral("…");
    return QStringLiteral("%1存在非法字段（字段号%2），这些字段没有导出。")
        .arg(named.join(QStringLiteral("、")), shownTags.join(QStringLiteral("、")));
}

QString ExportStopMessage(const QString& record, bool inTarget, const QString& targetCharset, const QString& why) {
    const QString cause = why.isEmpty() ? QString() : QStringLiteral("（%1）").arg(why);
    return inTarget ? QStringLiteral("%1不能以%2编码导出%3，导出已停止，文件没有改动。").arg(record, targetCharset, cause)
                    : QStringLiteral("%1不能导出%2，导出已停止，文件没有改动。").arg(record, cause);
}

LocalExportQuery BuildLocalExportQuery(const LocalExportFilter& filter, bool everyColumn) {
    return LocalRecordStore::ExportSelect(filter, everyColumn);
}

bool LocalExportHasRows(Database& db, const LocalExportFilter& filter) {
    QSqlQuery q = LocalRecordStore(db).OpenExportRows(filter, false);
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

    const bool proof = ExportsProofVersion(filter);
    const int recordColumn = proof ? kCheckMarc : kEditMarc;
    const int charsetColumn = proof ? kCheckLan : kLanguage;
    QHash<int, size_t> written;
    const DatabaseMark before = options.deleteAfter ? MarkOf(db) : DatabaseMark{};
    {
        QSqlQuery q = LocalRecordStore(db).OpenExportRows(filter, options.deleteAfter);
        while (q.next()) {
            const int recordid = q.value(kRecordId).toInt();
            ConvertRecordResult converted;
            // Nothing is said per row: the end of the run names the rows.
            const QByteArray bytes =
                ConvertRecordCharset(q.value(kMarcType).toString(), GetCodecCharset(q.value(charsetColumn).toString()),
                                     options.targetCharset, q.value(recordColumn).toByteArray(), options.holdings,
                                     &converted, /*announceFailure=*/false, /*announceIllegalTags=*/false);
            if (converted.nothingButLeader) {
                // Nothing a file could hold: passed over, named at the end,
                // and kept in the database.
                result.nothingButLeader << recordid;
                continue;
            }
            if (!converted.ok && !converted.readFailed() && !converted.read.writable()) {
                // A subfield code no character set writes: another choice
                // would not help, so the row is passed over, named at the
                // end and kept, and the rest are written.
                result.unwritableCodes.append({recordid, Iso2709UnwritableCodesText(converted.read)});
                continue;
            }
            if (!converted.ok || bytes.isEmpty()) {
                // The file stays as it was; the one message of the stop says why.
                result.failedRecord = recordid;
                result.failedInTarget = !converted.readFailed();
                result.error = converted.errorText;
                return result;
            }
            if (!file->Append(bytes, &result.error)) return result;
            if (!converted.read.illegalTags.isEmpty())
                result.illegalFields.append({recordid, converted.read.illegalTags});
            if (options.deleteAfter) written.insert(recordid, RowFingerprint(q));
            if (options.progress) options.progress(file->Count());
        }
        if (q.lastError().isValid()) Database::ThrowSqlError(q.lastError(), q.lastQuery());
    }
    result.written = file->Count();
    if (!file->Commit(&result.error)) return result;
    result.ok = true;
    if (options.deleteAfter && !written.isEmpty()) {
        try {
            result.deleted = DeleteWrittenRows(db, filter, written, before,
                                               result.nothingButLeader.isEmpty() && result.unwritableCodes.isEmpty());
            result.keptChanged = result.written - result.deleted;
        } catch (const std::exception&) {
            result.deleteFailure = std::current_exception();
        }
    }
    return result;
}

LocalExportResult ExportLocalRecords(Database& db, const LocalExportFilter& filter, const QString& path,
                                     const LocalExportOptions& options) {
    const LocalExportResult r = RunLocalExport(db, filter, path, options);
    if (!r.ok) {
        if (r.failedRecord != 0)
            MsgBox(ExportStopMessage(QStringLiteral("记录%1").arg(r.failedRecord), r.failedInTarget, options.targetCharset,
                                     r.error),
                   vbExclamation);
        else
            MsgBox(r.error, vbExclamation);
        return r;
    }
    MsgBox(QStringLiteral("共导出%1记录， 存入文件%2").arg(r.written).arg(path));
    if (!r.nothingButLeader.isEmpty()) {
        QStringList named;
        for (qsizetype i = 0; i < r.nothingButLeader.size() && i < 20; ++i)
            named << QStringLiteral("记录%1").arg(r.nothingButLeader[i]);
        if (r.nothingButLeader.size() > named.size())
            named << QStringLiteral("…（共%1条）").arg(r.nothingButLeader.size());
        MsgBox(named.join(QStringLiteral("、")) + QStringLiteral("中除记录头标外没有字段，没有导出。"), vbExclamation);
    }
    if (!r.unwritableCodes.isEmpty()) MsgBox(UnwritableRowsMessage(r.unwritableCodes), vbExclamation);
    if (!r.illegalFields.isEmpty()) MsgBox(IllegalFieldsMessage(r.illegalFields), vbExclamation);
    if (r.deleteFailure) {
        try {
            std::rethrow_exception(r.deleteFailure);
        } catch (const std::exception& e) {
            ShowErrorMessage(e);
        }
    }
    if (r.keptChanged > 0) MsgBox(QStringLiteral("%1条记录导出后已被修改，未删除").arg(r.keptChanged));
    return r;
}

std::optional<FileTypeChoice> ChooseLocalExportFile(UserPrompts& prompts, const QString& filter,
                                                    const QString& folder) {
    // A new file is made only when the user agrees, as the remote export asks.
    return ChooseFileToAppendTo(prompts, QStringLiteral("下载"), filter, folder);
}
