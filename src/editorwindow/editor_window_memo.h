#pragma once
// The memo that goes with a record of the local temporary database.
#include <QString>

class Database;

// The memo (column `Message` of `table_marc`) of the row `editid`/`recordid`;
// a null string when the window's record came from no local row (recordid
// 0), there is no database, the row has no memo, or the query fails: the
// window then opens without a memo.
QString ReadRecordMemo(Database* db, const QString& editid, int recordid);
