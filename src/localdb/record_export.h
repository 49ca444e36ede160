#pragma once
// Exporting records of the local temporary database into one record file.
//
// The export dialog's choices form one filter; the dialog's "没找到记录"
// test and the export run the same select built from it, every value
// bound.  The run streams the rows (memory stays flat however many there
// are), converts each record into the chosen character set and appends it to
// a RecordExportFile, which replaces the target only when the run ends well.
// A run that stops (a record the target cannot hold, a file or database
// failure, a killed process) leaves the file as it was and deletes nothing.
//
// "导出后删除": only after the file is in place, and in one transaction,
// the rows that were written are deleted -- each only while it is exactly as
// it was written (a row saved again during the run stays, and so does a row
// added meanwhile that was never written).
#include "localdb/record_export_filter.h"
#include "records/holdings_filter.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

class Database;

// The filter's select (LocalRecordStore::ExportSelect).  `everyColumn`: all
// columns of the row (a run that deletes afterwards fingerprints them);
// otherwise the ones the export reads, the rest NULL.
LocalExportQuery BuildLocalExportQuery(const LocalExportFilter& filter, bool everyColumn = false);

// Whether the filter selects any row (the dialog's test).
bool LocalExportHasRows(Database& db, const LocalExportFilter& filter);

// The MARC type the filter names ("cnmarc", "usmarc"), or "" when it names
// none ("无条件导出所有记录"); picks the save dialog's file type.
QString LocalExportMarcType(const LocalExportFilter& filter);

struct LocalExportOptions {
    QString targetCharset = QStringLiteral("GBK");  // "GBK", "ucs-2" or "utf-8"
    bool deleteAfter = false;                        // "导出后删除"
    HoldingsFilter holdings;                         // foreign holdings left out of the file
    // Called after each record is appended, with the count so far.
    std::function<void(int written)> progress;
};

struct LocalExportResult {
    bool ok = false;       // the file holds the run's records
    int written = 0;       // records written into the file
    int deleted = 0;       // rows deleted after the export
    int keptChanged = 0;   // written rows left in place: saved again meanwhile
    // Rows passed over, their records holding nothing besides the leader
    // (no directory could be written for them); never deleted.
    QList<int> nothingButLeader;
    // Rows passed over, their records holding subfield codes that no
    // character set can write (stored so by an older import), each with
    // those codes named (Iso2709UnwritableCodesText); never deleted.
    QList<QPair<int, QString>> unwritableCodes;
    // Rows written without the fields of their illegal directory tags
    // (stored so by an older import, which said the fields were lost), each
    // with those tags.
    QList<QPair<int, QStringList>> illegalFields;
    int failedRecord = 0;  // recordid of the record that stopped the run (0: none)
    // With failedRecord: the record was read, and the target character set
    // cannot hold it (else it could not be read).
    bool failedInTarget = false;
    // Why the run stopped: the file's failure, or, with failedRecord, why that
    // record could not be read or written (naming the field and the character).
    QString error;
    // The deletion after a written export failed: the file holds the
    // records all the same, and the user is told both.
    std::exception_ptr deleteFailure;
};

// The one message of an export that a record stopped: `record` names it
// ("记录2", "第3条记录"), `inTarget` says the target character set cannot
// hold it (else it could not be read), `why` names the field and the
// character; the file stays as it was.
QString ExportStopMessage(const QString& record, bool inTarget, const QString& targetCharset, const QString& why);

// Runs the export into `path`.  Database failures throw RuntimeError (the
// file is then left as it was).
LocalExportResult RunLocalExport(Database& db, const LocalExportFilter& filter, const QString& path,
                                 const LocalExportOptions& options);

// The export as the command runs it after the choices: RunLocalExport, then
// the messages -- the file's failure, the record that stopped the run (what
// could not be read in it, naming the character set it was read in, or the
// target character set that cannot hold it),
// "共导出N记录， 存入文件<path>", the rows passed over as holding nothing
// besides the leader ("记录3、记录8中除记录头标外没有字段，没有导出。"), the
// rows passed over for their subfield codes (UnwritableRowsMessage), the
// rows written without the fields of illegal tags (IllegalFieldsMessage), then the
// deletion's failure, if any, and "N条记录导出后已被修改，未删除" when
// written rows were saved again during the run.
LocalExportResult ExportLocalRecords(Database& db, const LocalExportFilter& filter, const QString& path,
                                     const LocalExportOptions& options);

// The one message naming the rows an export passed over for subfield codes
// no character set can write: "记录831中字段 245 的子字段代码“|á”（U+00E1）
// 不是单字节的 ASCII 字符，该记录不能写出，没有导出。" (the first 20 rows,
// "、" between them); empty when there are none.
QString UnwritableRowsMessage(const QList<QPair<int, QString>>& rows);

// The one message naming the rows an export wrote without the fields of
// their illegal tags: "记录3、记录4存在非法字段（字段号CID、2X5），这些字段没有
// 导出。" (the first 20 rows and 20 tags); empty when there are none.
QString IllegalFieldsMessage(const QList<QPair<int, QStringList>>& rows);

class UserPrompts;
struct FileTypeChoice;

// The save dialog of a local export ("下载", `filter`, from `folder`): the
// chosen type gives the name its ending when it has none of the offered
// ones and decides the encoding (ChooseFileType); a name that does not
// exist yet is taken only when the user agrees to create the file
// ("…该文件不存在。…要创建该文件吗？"; No shows the dialog again).
// Nothing when the dialog is cancelled.
std::optional<FileTypeChoice> ChooseLocalExportFile(UserPrompts& prompts, const QString& filter,
                                                    const QString& folder);
