// The deletes of the local-records commands.
#include "localdb/record_clear.h"

#include "localdb/record_store.h"
#include "platform/database.h"

// Opens no transaction here, so the answer can be outdated by the time a delete runs.
bool HasUnfinishedRecords(Database& db, const QString& editid) {
    return LocalRecordStore(db).OwnerHasUnfinishedRecords(editid);
}

int DeleteListRecord(Database& db, const QString& editid, int recordid) {
    // The store works on the same db, so its delete falls inside this transaction.
    return RunInTransaction(db, [&] { return LocalRecordStore(db).DeleteOwnRecord(editid, recordid); });
}

// With finishedOnly false, unfinished rows go too, without a HasUnfinishedRecords check here.
int ClearOwnRecords(Database& db, const QString& editid, bool finishedOnly) {
    return RunInTransaction(db, [&] { return LocalRecordStore(db).DeleteOwnRecords(editid, finishedOnly); });
}
