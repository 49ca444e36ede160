#pragma once
// The list file "versionnum" of the version server, and the check every
// listed path passes before anything is fetched.
#include <QByteArray>
#include <QList>
#include <QString>

// One listed file.
struct VersionEntry {
    QString path;               // as listed: relative to the program folder, backslashes between folders
    bool registerFlag = false;  // the line ends with " 1": a component the old client registered
};

// The folder under the program folder that an update downloads into before
// it moves the files into place; no listed path may begin with it.
inline const QString kUpdateStagingFolder = QStringLiteral(".update-staging");

// Reads the list: text in the system code page, one line ended by CR LF, CR
// or LF.  A line without TAB is ignored; in any other line the text before
// the first TAB, without leading and trailing blanks, is the path.  Entries
// keep the order of the lines.
QList<VersionEntry> ParseVersionList(const QByteArray& bytes);

// The listed path with '/' between folders ("sub\comp.ocx" -> "sub/comp.ocx").
QString EntryRelativePath(const QString& path);

// Whether the listed file may be written under `programFolder`: the path is
// not empty, relative (no leading separator), holds no ":" and no control
// character, none of its parts (split at "\" and "/") is empty, "." or "..",
// it does not begin with the staging folder, and with every symbolic link
// that exists on the way resolved it stays inside the program folder.
// Returns the reason why not, or an empty text when it may.
QString CheckEntryPath(const QString& programFolder, const QString& path);
// The checks of CheckEntryPath that look at the text alone (everything but
// the symbolic links on the way).
QString CheckEntryPathForm(const QString& path);

// The path as a message shows it: control characters as "?".
QString PrintablePath(const QString& path);
