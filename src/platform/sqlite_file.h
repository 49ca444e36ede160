#pragma once
// How the program opens an SQLite file of its own: the one decision that the
// database layer (the local databases) and the settings store both follow.
//
// A file that can be written is opened for writing.  A file that cannot be
// written (its mode, its folder, an immutable attribute, a log or index
// beside it of another user) is opened for reading, and so that nothing is
// made beside it: the engine would give the log and index it makes for a
// reading the file's read-only mode, and once the file could be written
// again they would keep every writer out.  Such a file is read as it stands,
// unless a log beside it holds changes not yet in it (only the engine's
// reading of the log shows them).  A log or index of the user's own beside a
// file that can be written, left by an earlier reading with a mode that keeps
// writers out, gets the owner's right to write back before a writer opens.
#include <QString>

enum class SqliteOpenMode {
    Writing,     // for reading and writing (a missing file is made)
    Reading,     // for reading, with the engine's locks: it reads a log beside the file
    Unchanging,  // as a file nobody writes: the engine reads it alone, without locks, making nothing beside it
};

struct SqliteOpening {
    SqliteOpenMode mode = SqliteOpenMode::Writing;
    // The name to give the engine: the file's path, or (Unchanging) a "file:"
    // URI, which the engine must be told to take as one.
    QString name;
    // Why the file cannot be written (SqliteWriteRefusalCause); "" when it
    // is opened for writing or only reading was asked for a file that can be
    // written.
    QString refusal;

    bool readOnly() const { return mode != SqliteOpenMode::Writing; }
    bool uri() const { return mode == SqliteOpenMode::Unchanging; }
};

// How the file at `path` (an absolute path) is to be opened; `readOnly`:
// the caller only reads it.  For a caller that writes, leftovers of the
// user's own beside a file that can be written are mended first.  A missing
// file is opened for writing (the engine makes it).
SqliteOpening ChooseSqliteOpening(const QString& path, bool readOnly);

// Why the file at `path` cannot be written, in the user's words (its mode,
// an immutable attribute, a file system mounted for reading only, a folder
// that cannot be written, a log or index beside it that cannot be written);
// "" when nothing of these is found.
QString SqliteWriteRefusalCause(const QString& path);
