#pragma once
// Moving an update's downloaded files into the program folder, all or none,
// even when the program is killed half-way.  The staging folder of the
// program folder (kUpdateStagingFolder) holds:
//
//   new/<path>   the downloaded files;
//   old/<path>   the files they replace, moved there during the install;
//   journal      what the install does: written (under a temporary name,
//                then renamed) before the first file moves, and marked
//                "installed" once every new file is in place; its last
//                line counts its entries, so a cut journal is known.
//
// The journal lists the folders the install makes and every file, with
// whether a file of that name was there before.  From it and from where the
// files are, any state an interrupted install leaves can be rolled back:
// a replaced file comes back from old/, a file that had no predecessor goes,
// the folders made go.  SettleUpdateStaging does that (or, for an install
// marked "installed", nothing but the clean-up) and only then deletes the
// staging folder.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The journal of one install.
struct UpdateJournal {
    bool installed = false;  // every new file is in place
    QStringList folders;     // made by the install, in the order made (relative, '/')
    struct File {
        QString path;             // relative to the program folder, '/' between folders
        bool hadOriginal = false; // a file (or link) of this name was there and waits in old/
    };
    QList<File> files;
};

// The journal as written, and read back; nullopt for a text that is not a
// journal (any line out of form, a path that CheckEntryPath refuses) or not
// a whole one: the journal ends with the count of its entries, and one whose
// count is missing or does not add up is refused.  A journal of the earlier
// form without the count is read only when it marks an install that ended
// (nothing is moved by it then); else it is refused.
QByteArray WriteUpdateJournal(const UpdateJournal& journal);
std::optional<UpdateJournal> ReadUpdateJournal(const QByteArray& bytes);

// The outcome of InstallStagedFiles.
struct StagedInstallOutcome {
    QString entry;   // the path that could not be installed; empty on success
    QString reason;  // why
    int installed = 0;
    bool putBack = true;  // after a failure: every file is as it was
    bool ok() const { return reason.isEmpty(); }
};

// Moves new/<path> of the staging folder to <path> of `programFolder` for
// every path of `paths` (relative, '/' between folders, already checked by
// CheckEntryPath; a path listed twice counts once).  Checks first that
// every path can be written (no file where a folder is needed, no folder
// where a file goes), then writes the journal, then moves.  On a failure
// everything moved is put back.  The staging folder stays: SettleUpdateStaging
// clears it.
StagedInstallOutcome InstallStagedFiles(const QString& programFolder, const QStringList& paths);

// Brings the program folder to a whole state after an update install ended
// in any way, and deletes the staging folder: a journal of an install that
// did not end is rolled back, one marked "installed" is finished.  Run on
// every start of the program and before and after every update.  Returns an
// empty text when the folder is whole and the staging folder gone; else the
// reason, and the staging folder stays with what is still needed in it.
// Nothing is read or moved through a link: a staging folder, journal, old/
// or new/ (or a folder below them) that is a link, or a file in old/ that
// is a link leading out of the program folder, is refused as a damaged
// journal is, before anything moves.
QString SettleUpdateStaging(const QString& programFolder);
