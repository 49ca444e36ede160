#pragma once
// Start-up: what runs before the frame (the pending update), the frame's
// load step, and its single steps.  The frame supplies the parts that are
// windows (menus, caption, size, search window 1) through FrameLoadHost;
// everything else is here.
#include <QDateTime>
#include <QString>

// ---- Before the frame ----

// When the setting "append" of "ConOnline\Version" is "T", shows the update
// window modally.  True when the program goes on to load the frame: the
// setting is no longer "T" afterwards and the update window did not end the
// program.  Without an update window installed the update cannot run: the
// user is told "版本更新失败！" and the program does not go on.
bool RunPendingUpdate();

// ---- The frame's load step ----

class FrameLoadHost {
public:
    virtual ~FrameLoadHost() = default;
    // The frame's menu captions from the resource strings.
    virtual void SetMenuCaptions() = 0;
    // The frame's caption ("Brelmio V3.3.9").
    virtual void SetFrameCaption(const QString& caption) = 0;
    // The frame's size when not maximised (8500 x 6500 twips).
    virtual void SetFrameSize(int widthTwips, int heightTwips) = 0;
    // Creates the search-window table and search window 1 in slot 1.
    virtual void OpenSearchWindow1() = 0;
    // Makes search window 1 the frame's current window (the editor or search
    // window activated last).
    virtual void ActivateSearchWindow1() = 0;
};

enum class FrameLoadResult { Loaded, EndProgram };

// Runs the load step in order.  A step that fails is reported through the
// error reporter and the load step goes on with the next step that does not
// depend on it.  A local database that cannot be opened is reported, leaves
// db_local unset (later database commands report error 91), leaves nobody
// logged in and sets the frame's Tag to "1".  EndProgram: the database folder could not be
// settled (the program must end; the caller ends it).
FrameLoadResult RunFrameLoadStep(FrameLoadHost& host, const QDateTime& now = QDateTime::currentDateTime());

// "Brelmio V" + major.minor.revision.
QString FrameCaptionText();

// Steps 1 and 2: when "UpFile" is "T" and "ontemp/online.exe" waits in the
// program folder, installs it as "online.exe" (through a temporary file, so a
// failed copy keeps the old updater), deletes the waiting copy and the
// folder; then deletes "UpFile" in every case.  Throws RuntimeError when the
// installation fails ("UpFile" is deleted all the same).
void InstallWaitingUpdater();

// For every host of "Hosts\HostListing" whose "mempasswd" is "False":
// "checkpasswd" becomes "False" and the stored password is removed.  Hosts
// without a "mempasswd" value (or any other value) are left alone.
void ClearUnrememberedPasswords();

// Step 9: str_dbpath from the setting "dbpath"; when empty the program
// folder, which is then stored.
void ReadDatabaseFolder();

// Step 12: nobody logged in yet (empty name and password, id 0, right 0);
// search window 1, opened next, lists the user's own local records.  The built-in administrator is logged in by name
// once the local database is open (RunAutomaticLocalLogin, after step 16), so
// its id and right are those of its table_user row and no password is read.
void SetDefaultLocalUser();

// Steps 14 and 15: str_dbpath gets its trailing '/', then the database file
// must exist there.  Up to three times the user is asked whether to switch
// to the program folder; the fourth failure shows the exit message.  False:
// the program must end.
bool CheckLocalDatabaseFile();

// Step 17: keeps the `keep` newest rows of table_sHis (by cdate, then
// ctime, both descending) in db_local.
void TrimSearchHistory(int keep = 30);

// Step 19: when "Version" is exactly "3.3.2" and "OnTime" is not "True",
// writes the default update schedule stamped with `now`.
void WriteDefaultUpdateSchedule(const QDateTime& now);

// The messages of the database-folder check.
QString DatabaseFolderQuestion(const QString& dbpath);
QString DatabaseFolderExitMessage();  // "不正常的路径设置无法使系统正常工作，系统将退出。"
