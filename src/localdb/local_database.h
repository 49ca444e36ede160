#pragma once
// Opening the local temporary database (ravodad.mdb in str_dbpath).

// Opens (or reopens) the local temporary database in str_dbpath into
// db_local.  Throws RuntimeError on failure and leaves db_local unset.
void OpenLocalDatabase();
