#pragma once
// Starting the separate programs of the program folder: the updater
// "online.exe" and "UndoVersion.exe" (back to the previous version).  A
// program starts only when it is a regular file of the program folder itself
// (not a symbolic link), executable by this user, owned by this user or by
// root, and writable by nobody else; it starts detached, with an argument
// list and the program folder as its working folder, never through a shell.
#include <QString>

inline const QString kUpdaterProgram = QStringLiteral("online.exe");
inline const QString kUndoVersionProgram = QStringLiteral("UndoVersion.exe");
// The message when a program is missing or may not be started.
inline const QString kProgramStartError = QStringLiteral("调用应用程序出错！");

// Why the program `name` of `programFolder` may not start, or an empty text
// when it may.
QString CheckProgramFolderProgram(const QString& programFolder, const QString& name);

// Starts the program `name` of the program folder without waiting.  Returns
// false, starting nothing, when the check refuses it or it cannot start.
bool StartProgramFolderProgram(const QString& name);

// "在线升级" (mnuOnlineUpdate): starts "online.exe", or shows
// "调用应用程序出错！" with the product title.
bool StartOnlineUpdater();
