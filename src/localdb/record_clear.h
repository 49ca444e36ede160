#pragma once
// The deletes of the local-records commands, each one statement in a
// transaction of its own on the store's statements: one row of a list (by
// the row's own editid and recordid), and all or only the finished rows of a
// user.  A finished row is one with neither editstatus 1 nor checkstatus 1
// (imported rows, status 0, count as finished); rows of every MARC type go.
#include <QString>

class Database;

// Whether the user owns rows whose editing or proof-reading is unfinished
// (editstatus 1 or checkstatus 1).  Throws RuntimeError.
bool HasUnfinishedRecords(Database& db, const QString& editid);

// Deletes one row; returns the rows removed (0 when it was gone).  Throws
// RuntimeError (nothing deleted).
int DeleteListRecord(Database& db, const QString& editid, int recordid);

// Deletes the user's rows, all or the finished ones; returns the rows
// removed.  Throws RuntimeError (nothing deleted).
int ClearOwnRecords(Database& db, const QString& editid, bool finishedOnly);
