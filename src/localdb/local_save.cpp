/*
 * Turns an editor window's record into bytes and puts them into table_marc through a
 * LocalRecordStore. A save takes two calls: EncodeLocalRecord makes the bytes, the caller places
 * them in a LocalSaveRequest, and WriteLocalRecord picks the proof-reading path or the own-row
 * path. Both paths write through RunInTransaction and show their success text after it returns.
 * Their exceptions end in WriteLocalRecord, which shows them and answers Failed, so callers look
 * at the outcome. The replaceable clock is the only state kept between calls.
 */
#include "localdb/local_save.h"

#include "localdb/record_store.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/runtime_error.h"
#include "platform/user_prompts.h"
#include "records/iso2709_writer.h"
#include "records/leader_field.h"

const QString kNothingToStore = kIso2709NothingButLeader + QStringLiteral("，没有存入客户端临时库。");

namespace {

// The function-local static is built on first use, so LocalSaveDate and SetLocalSaveClock share
// one clock whichever runs first.
std::function<QDate()>& Clock() {
    static std::function<QDate()> clock;
    return clock;
}

const QString kSaved = QStringLiteral("保存到客户端临时库成功");

// No record number is filled in here: AddRecord returns the number, and SaveOwnRecord shows it and
// hands it back.
LocalRecordRow NewRow(const LocalSaveRequest& r, const QString& today) {
    LocalRecordRow row;
    row.editmarc = r.record;
    row.editid = QString::number(r.userid);
    row.editstatus = r.choice.finishStatus;
    row.marctype = r.marcString;
    row.language = r.choice.charset;
    row.edittime = today;
    row.message = r.memo;
    return row;
}

LocalSaveResult SaveProofReading(LocalRecordStore& store, const LocalSaveRequest& r, const QString& today) {
    const bool found = RunInTransaction(store.database(), [&] {
        return store.UpdateProofRecord(r.recordid, r.record, r.choice.charset, QString::number(r.userid),
                                       r.choice.finishStatus, today, r.memo);
    });
    // The update reports a missing row by returning false, not by throwing. The throw turns that
    // into an error which WriteLocalRecord catches and shows, and it skips the success message
    // below.
    if (!found) throw RuntimeError(ErrNo::NoCurrentRecord, QStringLiteral("没有当前记录。"));
    MsgBox(kSaved, vbOKOnly, ProductTitle());
    return {LocalSaveResult::Saved, r.recordid};
}

LocalSaveResult SaveOwnRecord(LocalRecordStore& store, const LocalSaveRequest& r, const QString& today) {
    const QString editid = QString::number(r.userid);
    bool update = r.choice.updateAction == 2;
    // The question comes before the transaction; should the row vanish
    // between the look and the write, the question is asked then.
    for (;;) {
        // This look only decides whether to ask. If the row goes after it, UpdateOwnRecord returns
        // false, the loop comes round, and this same test then finds no row and asks.
        if (update && !store.ReadOwnRecord(editid, r.recordid)) {
            if (MsgBox(QStringLiteral("没找到原记录，是否添加新记录？"), vbYesNo, ProductTitle()) != vbYes)
                return {LocalSaveResult::Declined, r.recordid};
            // A Yes changes the path for good: the next test adds a row and returns, so the
            // question cannot come up again in this save.
            update = false;
        }
        if (!update) {
            const int n = RunInTransaction(store.database(), [&] { return store.AddRecord(NewRow(r, today)); });
            MsgBox(kSaved + QStringLiteral(",记录号为") + QString::number(n), vbOKOnly, ProductTitle());
            return {LocalSaveResult::Saved, n};
        }
        const bool found = RunInTransaction(store.database(), [&] {
            return store.UpdateOwnRecord(editid, r.recordid, r.record, r.choice.charset, r.choice.finishStatus,
                                         today, r.memo);
        });
        if (found) {
            MsgBox(kSaved, vbOKOnly, ProductTitle());
            return {LocalSaveResult::Saved, r.recordid};
        }
    }
}

}  // namespace

LocalSaveChoice LocalSaveChoiceOf(int opbeditstatusflag, int opbfinishstatusflag, int opblanguageflag) {
    LocalSaveChoice c;
    // The dialog's flags count from 0 and the stored values from 1. Flags 1, 1 and 2 give update
    // action 2 (modified), finish status 2 (finished) and charset "utf-8".
    c.updateAction = opbeditstatusflag + 1;
    c.finishStatus = opbfinishstatusflag + 1;
    c.charset = opblanguageflag == 1   ? QStringLiteral("ucs-2")
                : opblanguageflag == 2 ? QStringLiteral("utf-8")
                                       : QStringLiteral("GBK");
    return c;
}

int UploadStatusPreset(LocalRecordStore& store, int recordid) {
    const std::optional<LocalRecordRow> row = store.ReadRecord(recordid);
    if (!row) return -1;
    // This comparison respects case while the ones below do not: "UCS-2" gives 1, but "UTF-8" in
    // capitals falls through to 0.
    if (row->language == QLatin1String("utf-8")) return 2;
    const QString lower = row->language.toLower();
    if (lower == QLatin1String("unicode") || lower == QLatin1String("ucs-2")) return 1;
    return 0;
}

std::optional<QByteArray> EncodeLocalRecord(colfield copy, const QString& marcString, const QString& charset) {
    // ISO 2709 has no room for a record without a field besides its leader:
    // written, it has no directory, and no reader (the local records list's
    // included) can open it again.  Such a record is refused before anything
    // is written.
    if (HoldsNothingButItsLeader(copy)) {
        MsgBox(kNothingToStore, vbOKOnly, ProductTitle());
        return std::nullopt;
    }
    // A USMARC record is stored with leader/09 (the fifth character of the
    // leader pseudo-field) "a".
    if (marcString == QLatin1String("usmarc") && copy.count() >= 1) {
        field& leader = copy.Item(1);
        if (leader.content.size() > 5 && leader.content.at(4) != QLatin1Char('a'))
            leader.content[4] = QLatin1Char('a');
    }
    Iso2709WriteResult result;
    // The writer gets the altered copy, which was passed by value, so the leader change never
    // reaches the caller's record.
    QByteArray bytes = WriteIso2709Record(charset, marcString, copy, &result);
    if (!result.ok || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

LocalSaveResult WriteLocalRecord(LocalRecordStore& store, const LocalSaveRequest& request) {
    // The date is taken once, before any question is shown, so a dialog left open past midnight
    // does not change the stamp.
    const QString today = LocalSaveDate();
    try {
        if (request.proofReader) return SaveProofReading(store, request, today);
        return SaveOwnRecord(store, request, today);
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    return {LocalSaveResult::Failed, request.recordid};
}

QString LocalSaveDate() {
    // An empty std::function tests false, which is how clearing the clock brings the system date
    // back.
    const QDate today = Clock() ? Clock()() : QDate::currentDate();
    return today.toString(QStringLiteral("yyyyMMdd"));
}

void SetLocalSaveClock(std::function<QDate()> clock) { Clock() = std::move(clock); }
