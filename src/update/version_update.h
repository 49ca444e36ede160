#pragma once
// The version update (the work of the window frmftp): connect to the version
// server, fetch the list "versionnum", check every listed path, download
// every listed file into a staging folder of the program folder, then move
// them all into place under a journal (update/staged_install.h).  When a
// move fails the files already moved are taken out again and the replaced
// ones put back; any failure, a cancel, or a kill followed by the next start
// leaves the program folder as it was.  Nothing downloaded is run or made
// executable: a list line's registration flag (" 1") is read and ignored.
#include "update/folder_tree.h"
#include "update/version_list.h"
#include "update/version_server.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>

inline const QString kUpdateWindowTitle = QStringLiteral("版本初始化");
inline const QString kUpdateFailedStatus = QStringLiteral("版本更新失败！");
inline const QString kUpdateDoneMessage = QStringLiteral("系统更新完毕！谢谢使用！");
inline const QString kUpdateVersionSection = QStringLiteral("ConOnline\\Version");
// The folder of the program folder that is deleted whole when an update has
// installed.
inline const QString kUpdateBackupFolder = QStringLiteral("baktemp");

// The three steps the window's labels show.
enum class UpdateStep { Connect = 1, FetchList = 2, Install = 3 };

enum class UpdateFailure {
    None,
    LibraryOpen,   // the FTP library could not be opened
    Connect,       // connecting or logging in failed
    ListDownload,  // the server did not give "versionnum"
    ListFetch,     // "versionnum" could not be written here
    ListRead,      // the downloaded list could not be read
    NoEntries,     // the list names no file
    UnsafePath,    // a listed path may not be written (CheckEntryPath)
    Download,      // a listed file could not be downloaded
    Incomplete,    // a downloaded file is not as long as the server says, or the server says nothing
    Folder,        // a staging folder or file could not be made
    Install,       // moving into place failed; the folder is as it was
    InstallNotUndone,  // moving into place failed and so did putting back; the next start puts back
    Cancelled,
};

struct VersionUpdateOutcome {
    UpdateFailure failure = UpdateFailure::None;
    QString entry;      // the listed path concerned
    QString reason;     // why: the path check's, the system's or the library's text
    long code = 0;      // the server's reply code (550 ...), else libcurl's error number
    int installed = 0;  // files moved into place
    bool ok() const { return failure == UpdateFailure::None; }
};

struct VersionUpdateConfig {
    QString programFolder;  // ends with '/'
    VersionServer server;
    int pauseMs = 1000;     // the wait after connecting (WaitSeconds)
};

// Reports of a running update, called on the thread that runs it.
struct VersionUpdateProgress {
    std::function<void(UpdateStep)> stepStarted;
    std::function<void(int percent)> progress;  // (j + 1) * 100 / (m + 1) after entry j of 0..m
};

// The whole run; blocks until it is done, cancelled or failed.  It begins
// and ends with SettleUpdateStaging: the staging folder is gone afterwards
// unless a file in it is still needed.
VersionUpdateOutcome RunVersionUpdate(const VersionUpdateConfig& config, const std::atomic<bool>& cancel,
                                      const VersionUpdateProgress& report = {});

// The status line after the outcome: "版本更新失败！" followed by the reason
// for a failure; empty after a success or a cancel.
QString UpdateStatusText(const VersionUpdateOutcome& outcome);
// The text of the message box (title "版本初始化") of an outcome, or empty.
QString UpdateMessageText(const VersionUpdateOutcome& outcome);
// Whether the outcome ends the program (failures before the file list is known).
bool UpdateEndsProgram(const VersionUpdateOutcome& outcome);

// After a success: deletes the value "append" of "ConOnline\Version".
void ClearPendingUpdate();

// RemoveUpdateFolder: deletes the folder "baktemp" of the program folder.
// Returns the status text: "临时文件夹已经删除！" when it was deleted,
// "删除文件夹错误！" when it could not be (after one message box with the
// product title giving the reason; what remains stays), empty when there
// was none.
QString RemoveUpdateFolder(const QString& programFolder, const RemoveFolderEntry& remove = {});

// Runs RunVersionUpdate on a thread of its own, so that the window keeps
// painting and its buttons work.  The signals arrive on the thread that made
// the object.
class VersionUpdater : public QObject {
    Q_OBJECT
public:
    explicit VersionUpdater(VersionUpdateConfig config, QObject* parent = nullptr);
    // Cancels a running update and waits for it to put the folder back.
    ~VersionUpdater() override;

    void Start();
    // Asks the running update to stop; finished() follows.
    void Cancel();
    bool IsRunning() const { return m_running; }
    bool CancelRequested() const { return m_cancel.load(); }
    const VersionUpdateOutcome& Outcome() const { return m_outcome; }

signals:
    void stepStarted(int step);
    void progressChanged(int percent);
    void finished();

private:
    VersionUpdateConfig m_config;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
    bool m_running = false;
    VersionUpdateOutcome m_outcome;
};
