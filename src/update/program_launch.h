#pragma once
// Starting the separate programs of the program folder: the updater
// "online.exe" and "UndoVersion.exe" (back to the previous version), both
// outside Brelmio.  A program starts only when it is a regular file of the
// program folder itself (not a symbolic link), executable by this user,
// owned by this user or by root, and writable by nobody else; it starts
// detached, with an argument list and the program folder as its working
// folder, never through a shell.
#include <QString>

inline const QString kUpdaterProgram = QStringLiteral("online.exe");
inline const QString kUndoVersionProgram = QStringLiteral("UndoVersion.exe");
// The first line of the message when a program is missing or may not be started.
inline const QString kProgramStartError = QStringLiteral("调用应用程序出错！");

// Why the program `name` of `programFolder` may not start, or an empty text
// when it may.
QString CheckProgramFolderProgram(const QString& programFolder, const QString& name);

// The message when the program `name` of `programFolder` did not start:
// "调用应用程序出错！", then which program it is and why (`reason`), then
// where it was looked for; for a missing program also that it is not part
// of Brelmio.
QString ProgramStartErrorText(const QString& programFolder, const QString& name, const QString& reason);

// Starts the program `name` of the program folder without waiting.  Returns
// false, starting nothing, when the check refuses it or it cannot start;
// `reason` (when given) then says why.
bool StartProgramFolderProgram(const QString& name, QString* reason = nullptr);

// Starts the program `name` of the program folder, or shows
// ProgramStartErrorText with the product title.
bool StartProgramFolderProgramOrSay(const QString& name);

// "在线升级" (mnuOnlineUpdate): starts "online.exe", or says which program
// is missing.
bool StartOnlineUpdater();
