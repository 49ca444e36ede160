#pragma once
// Opening the local temporary database (ravodad.mdb in str_dbpath).

// Opens (or reopens) the local temporary database in str_dbpath into
// db_local.  Throws RuntimeError on failure and leaves db_local unset.
void OpenLocalDatabase();

class QString;

// The message of a local temporary database that db_local could open for
// reading only: that it can only be read, why (Database::WriteRefusalCause),
// that the commands that write into it cannot save, and what to do.  ""
// when db_local is unset or can be written.
QString LocalDatabaseReadOnlyNotice();
