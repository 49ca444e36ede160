#pragma once
// The export dialog's choices as one filter over table_marc, and the select
// the filter stands for.  LocalRecordStore builds and runs that select (and
// the matching delete); record_export.h runs the export with it.
#include <QString>
#include <QVariantList>

// The record types of the dialog's "导出记录类型" list.
enum class LocalExportType {
    All = 0,    // 全部状态的记录: the edited version, any status
    Edit = 1,   // 编辑状态的记录: the edited version, editstatus 1 or 3
    Proof = 2,  // 校对状态的记录: the proof-read version of rows with one, editstatus 2
};

struct LocalExportFilter {
    bool everything = false;  // "无条件导出所有记录": no condition at all
    bool today = true;        // "当天"; false: "时间段" with the bounds below
    QString todayDate;        // today as yyyymmdd (used with `today`)
    QString periodStart;      // yyyymmdd; ignored unless it begins with a digit
    QString periodEnd;        // likewise
    bool ownRecords = true;   // "导出本用户记录"; false: every user's
    QString userid;           // the logged-in user's id as text
    QString marctype = QStringLiteral("cnmarc");
    LocalExportType type = LocalExportType::All;
};

// Whether the run exports the proof-read version (checkmarc, checklan): only
// when the record type says so and a condition applies.  "无条件导出所有记录"
// exports every row's edited record, whatever the record type list shows.
inline bool ExportsProofVersion(const LocalExportFilter& f) {
    return !f.everything && f.type == LocalExportType::Proof;
}

// The select the filter stands for: SQL text with '?' and the bound values.
struct LocalExportQuery {
    QString sql;
    QVariantList params;
};

// The columns of every export select, in this order: the record and its
// charset are picked by the export type, the rest make the row's
// fingerprint.  A select that does not fingerprint its rows reads only
// recordid, marctype and the record with its charset; the others are NULL.
namespace export_column {
enum : int {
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
    kCount
};
}  // namespace export_column
