/*
 * Fetches a record's memo through a local record store; a std::exception from the query becomes a
 * null string.
 */
#include "editorwindow/editor_window_memo.h"

#include "localdb/record_store.h"
#include "platform/database.h"

QString ReadRecordMemo(Database* db, const QString& editid, int recordid) {
    if (!db || recordid == 0 || !db->IsOpen()) return {};
    try {
        return LocalRecordStore(*db).ReadOwnMemo(editid, recordid);
    } catch (const std::exception&) {
        return {};
    }
}
