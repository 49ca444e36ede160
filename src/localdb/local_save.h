#pragma once
// Saving an editor window's record into table_marc of the local temporary
// database: as a new row of the logged-in user, over the user's own row, or
// into the proof-reading columns of the row a proof-reader opened.
//
// The window layer asks its questions (the upload status dialog, the rule
// checker), drops the empty fields of its copy of the record and hands the
// rest here.  The save then sets leader/09 "a" for USMARC, encodes it in the chosen
// character set -- a record that character set cannot hold stops with the
// writer's message and nothing is written -- asks, when a modified record
// has no row of this user, whether to add one, and only then writes, in one
// transaction; the success text is shown after the commit.  A database
// failure rolls the transaction back and is reported; the table is as it
// was.  New record numbers are taken inside that transaction by the store.
#include "records/record_model.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class LocalRecordStore;

// The answers of the upload status dialog as the save uses them.
struct LocalSaveChoice {
    int updateAction = 1;                     // 1 new record, 2 modified record
    int finishStatus = 2;                     // 1 editing unfinished, 2 finished, 3 to be edited again
    QString charset = QStringLiteral("GBK");  // "GBK", "ucs-2" or "utf-8"
};

// From the dialog's result members: update action = edit status flag + 1,
// finish status = finish flag + 1, charset "ucs-2" for language flag 1,
// "utf-8" for 2, "GBK" otherwise.
LocalSaveChoice LocalSaveChoiceOf(int opbeditstatusflag, int opbfinishstatusflag, int opblanguageflag);

// The dialog's charset preset (its specialflag) for the row a record came
// from: -1 when table_marc has no row of that number, 2 when the row's
// language is exactly "utf-8", 1 when it is "unicode" or "ucs-2" in any
// case, 0 otherwise.
int UploadStatusPreset(LocalRecordStore& store, int recordid);

// The bytes to store: `copy` (a parsed copy of the window's record, from
// which the caller has dropped the empty fields; the window keeps its own
// record unchanged) with leader/09 set to "a" when `marcString` is exactly
// "usmarc", written as ISO 2709 in `charset`.  Nothing after a failure, which
// has been announced: kNothingToStore for a copy without a field besides the
// leader "000" (its bytes would have no directory and could not be read
// back), else the writer's message naming the field and the character.
std::optional<QByteArray> EncodeLocalRecord(colfield copy, const QString& marcString, const QString& charset);

// What the save says when the record holds nothing but its leader.
extern const QString kNothingToStore;

// What the save writes.
struct LocalSaveRequest {
    QByteArray record;    // EncodeLocalRecord's bytes
    QString marcString;   // the window's MARC format, for marctype
    QString memo;         // the memo text, for Message
    bool proofReader = false;  // the window was opened from the proof-reading list
    int recordid = 0;     // the row the record came from, 0 for none
    int userid = 0;       // the logged-in local user
    LocalSaveChoice choice;
};

struct LocalSaveResult {
    enum Outcome {
        Saved,     // written and committed; the success text has been shown
        Declined,  // the user answered No to adding a new row; nothing written
        Failed,    // the error has been shown; nothing written
    } outcome = Failed;
    int recordid = 0;  // the row written (a new row's number)
};

// Writes the request (see the top of this file) and shows the result:
// "保存到客户端临时库成功,记录号为" + number for a new row, "保存到客户端临时库成功"
// for an update.  A modified record with no row of this user by its number
// first asks "没找到原记录，是否添加新记录？".  A proof-reader's row that is gone
// is reported as "no current record".
LocalSaveResult WriteLocalRecord(LocalRecordStore& store, const LocalSaveRequest& request);

// Today as the save stamps it ("yyyymmdd").  The clock is replaceable for
// tests; an empty function puts back the system clock.
QString LocalSaveDate();
void SetLocalSaveClock(std::function<QDate()> clock);
