#pragma once
// Pointing the client at another copy of the local temporary database.
//
// The chosen file must be named exactly "ravodad.mdb" (the file's own name;
// Linux names keep their case, and start-up opens that spelling only).  The
// new file is opened first; only when the engine has opened it does db_local
// change to it, str_dbpath become its folder (ending "/") and the setting
// dbpath\dbpath remember that folder for the next start-up.  Lists and runs
// that hold the old database keep it until they end.
#include <QString>

// The message for a path the choice refuses, or "" for a path it may open:
// "选择的文件有误，当前没有选择文件或选择文件不是ravodad.mdb。" for a path too
// short to name the file in any folder, "选择的文件有误，文件名必须为ravodad.mdb"
// for a file of another name.
QString DatabaseFileNameError(const QString& path);

// Switches to the database at `path`.  A refused name shows its message; a
// file the engine cannot open, or can open only for reading (the file or
// its folder cannot be written), shows the engine's message; in both cases
// nothing changes and the answer is false.
bool ChooseLocalDatabaseFile(const QString& path);
