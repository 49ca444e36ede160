#pragma once
// The shared test for an existing ordinary file.
#include <QString>
#include <functional>

// Whether `path` names an existing ordinary file.  Folders, hidden files
// (names starting with '.') and special files (devices, sockets, pipes) do
// not count; read-only files do.  An empty path is false without any lookup.
//
// When the lookup itself fails the user is told and the answer is false:
// a drive without a medium asks whether to look again (OK) or give up
// (Cancel); an unavailable device is named in a warning; any other failure
// (no permission, a loop of links, a name too long, an I/O error) is shown
// with its number and description.  The program never ends here.
bool FileExists(const QString& path);

// The lookup behind FileExists: 0 and the kind of the entry, or an errno
// value.  Tests replace it to reach failures that a test machine cannot
// produce (a drive without a medium).
enum class FileKind { Missing, Regular, Directory, Other };
using FileLookup = std::function<int(const QString& path, FileKind& kind)>;
bool FileExists(const QString& path, const FileLookup& lookup);
int StatFileLookup(const QString& path, FileKind& kind);
