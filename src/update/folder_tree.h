#pragma once
// Deleting a folder with everything in it (the update's "baktemp" and its
// staging folder).
#include <QString>
#include <functional>

// Removes one entry: a file, a symbolic link or an empty folder.  Returns the
// reason when it cannot, else an empty text.
using RemoveFolderEntry = std::function<QString(const QString& path, bool isFolder)>;

// The removal DeleteFolderTree uses unless given another: unlink or rmdir,
// with the system's text for a failure.
QString RemoveOneEntry(const QString& path, bool isFolder);

// Deletes `folder` and everything in it; symbolic links are removed, never
// followed.  Each folder is made writable by its owner first.  Stops at the
// first entry that cannot be deleted and returns "<path>: <reason>",
// leaving what remains on disk; returns an empty text when the folder is gone
// (or was never there).
QString DeleteFolderTree(const QString& folder, const RemoveFolderEntry& remove = {});
