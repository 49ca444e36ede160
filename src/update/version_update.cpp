/*
 * Carries out a version update and words its outcome for the window. UpdateRun does the work step
 * by step on the calling thread: settle old staging, connect, pause, fetch and check the list,
 * download everything, install. The first step that fails records its cause in the outcome and
 * ends the run. VersionUpdater runs this on a worker thread and posts every report back to its own
 * thread as a queued call. The cancel flag is the one value both threads change while a run is on,
 * hence atomic.
 */
#include "update/version_update.h"

#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "update/ftp_client.h"
#include "update/staged_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>

namespace {

// Sets the permissions every installed file gets: read and write for its
// owner, read for the rest; never an execute bit.
void MakePlainFile(const QString& path) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// The state of one run. It keeps references to the cancel flag and the report, so both must
// outlive it; the FTP client watches the same flag.
class UpdateRun {
public:
    UpdateRun(const VersionUpdateConfig& config, const std::atomic<bool>& cancel, const VersionUpdateProgress& report)
        : m_cancel(cancel), m_report(report), m_ftp(config.server, &cancel), m_pauseMs(config.pauseMs) {
        m_app = config.programFolder;
        // The staging paths are made by plain joining, so the folder must end with '/'.
        if (!m_app.endsWith(QLatin1Char('/'))) m_app += QLatin1Char('/');
        m_staging = m_app + kUpdateStagingFolder + QLatin1Char('/');
        m_new = m_staging + QStringLiteral("new/");
    }

    VersionUpdateOutcome Run() {
        // The order matters: && stops at the first step that returns false, and by then that step
        // has set m_out through Fail.
        if (PrepareStaging() && OpenVersionServer() && WaitSeconds() && FetchVersionList() && DownloadListedFiles() &&
            InstallListedFiles()) {
            m_out.failure = UpdateFailure::None;
        }
        // The staging folder goes unless a file in it is still needed (a
        // put-back that failed); then the next start settles it.  After a
        // success every file is in place whatever becomes of the folder.
        SettleUpdateStaging(m_app);
        return m_out;
    }

private:
    // Returns false so that a step can record its cause and stop the run in one statement.
    bool Fail(UpdateFailure failure, const QString& entry = {}, const QString& reason = {}, long code = 0) {
        m_out.failure = failure;
        m_out.entry = entry;
        m_out.reason = reason;
        m_out.code = code;
        return false;
    }
    bool Cancelled() {
        if (!m_cancel.load()) return false;
        Fail(UpdateFailure::Cancelled);
        return true;
    }
    void Step(UpdateStep step) {
        if (m_report.stepStarted) m_report.stepStarted(step);
    }

    // What an interrupted run left is settled first.
    bool PrepareStaging() {
        const QString left = SettleUpdateStaging(m_app);
        // A text here means the remains could not be settled, so the run ends before it connects
        // or downloads.
        if (!left.isEmpty()) return Fail(UpdateFailure::Folder, kUpdateStagingFolder, left);
        if (!QDir().mkpath(m_new)) return Fail(UpdateFailure::Folder, kUpdateStagingFolder, QStringLiteral("无法建立文件夹"));
        return true;
    }

    bool OpenVersionServer() {
        Step(UpdateStep::Connect);
        if (!m_ftp.IsOpen()) return Fail(UpdateFailure::LibraryOpen);
        switch (m_ftp.Connect()) {
        case FtpClient::Result::Ok:
            return true;
        case FtpClient::Result::Cancelled:
            return Fail(UpdateFailure::Cancelled);
        default:
            // The server's reply code goes first; when it is 0 the library's error number is kept
            // instead.
            return Fail(UpdateFailure::Connect, {}, m_ftp.ErrorText(), m_ftp.ReplyCode() ? m_ftp.ReplyCode() : m_ftp.ErrorCode());
        }
    }

    bool WaitSeconds() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_pauseMs);
        // Waits in slices of 10 ms so that a cancel is noticed soon; a pause of 0 goes straight to
        // the last check. The steady clock keeps a change of the system time from altering the
        // wait.
        while (std::chrono::steady_clock::now() < until) {
            if (Cancelled()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !Cancelled();
    }

    bool FetchVersionList() {
        Step(UpdateStep::FetchList);
        // The list lies beside "new/", not in it, so a listed file called "versionnum" cannot
        // overwrite it.
        const QString listFile = m_staging + QStringLiteral("versionnum");
        switch (m_ftp.Fetch(QStringLiteral("versionnum"), listFile)) {
        case FtpClient::Result::Ok:
            break;
        case FtpClient::Result::Cancelled:
            return Fail(UpdateFailure::Cancelled);
        case FtpClient::Result::LocalFileFailed:
            return Fail(UpdateFailure::ListFetch, QStringLiteral("versionnum"), m_ftp.ErrorText());
        case FtpClient::Result::Incomplete:
            return Fail(UpdateFailure::Incomplete, QStringLiteral("versionnum"), m_ftp.ErrorText());
        case FtpClient::Result::Failed:
            return Fail(UpdateFailure::ListDownload, QStringLiteral("versionnum"), m_ftp.ErrorText(),
                        m_ftp.ReplyCode() ? m_ftp.ReplyCode() : m_ftp.ErrorCode());
        }
        QFile file(listFile);
        if (!file.open(QIODevice::ReadOnly)) return Fail(UpdateFailure::ListRead, QStringLiteral("versionnum"), file.errorString());
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return Fail(UpdateFailure::ListRead, QStringLiteral("versionnum"), file.errorString());
        m_entries = ParseVersionList(bytes);
        if (m_entries.isEmpty()) return Fail(UpdateFailure::NoEntries);
        // All paths are checked before the first download, so one refused path stops the whole
        // update with no listed file fetched.
        for (const VersionEntry& entry : m_entries) {
            const QString why = CheckEntryPath(m_app, entry.path);
            if (!why.isEmpty()) return Fail(UpdateFailure::UnsafePath, entry.path, why);
        }
        return true;
    }

    bool DownloadListedFiles() {
        Step(UpdateStep::Install);
        // m is the last index. FetchVersionList refuses an empty list, so m + 1 is at least 1 and
        // the percentage never divides by zero.
        const qsizetype m = m_entries.size() - 1;
        for (qsizetype j = 0; j <= m; ++j) {
            if (Cancelled()) return false;
            const VersionEntry& entry = m_entries[j];
            const QString local = m_new + EntryRelativePath(entry.path);
            if (!QDir().mkpath(QFileInfo(local).path()))
                return Fail(UpdateFailure::Folder, entry.path, QStringLiteral("无法建立文件夹"));
            // The server is asked for the path as listed, with its backslashes; only the local
            // copy uses '/'.
            switch (m_ftp.Fetch(entry.path, local)) {
            case FtpClient::Result::Ok:
                break;
            case FtpClient::Result::Cancelled:
                return Fail(UpdateFailure::Cancelled);
            // A local write failure counts as Folder here, while for the list it is ListFetch,
            // which ends the program.
            case FtpClient::Result::LocalFileFailed:
                return Fail(UpdateFailure::Folder, entry.path, m_ftp.ErrorText());
            case FtpClient::Result::Incomplete:
                return Fail(UpdateFailure::Incomplete, entry.path, m_ftp.ErrorText());
            case FtpClient::Result::Failed:
                return Fail(UpdateFailure::Download, entry.path, m_ftp.ErrorText(),
                            m_ftp.ReplyCode() ? m_ftp.ReplyCode() : m_ftp.ErrorCode());
            }
            MakePlainFile(local);
            // Whole percent, rounded down: three files report 33, 66 and 100.
            if (m_report.progress) m_report.progress(int((j + 1) * 100 / (m + 1)));
        }
        // The last look at the cancel flag: a cancel that comes during the last file still stops
        // the run before anything is moved into place.
        return !Cancelled();
    }

    bool InstallListedFiles() {
        QStringList paths;
        for (const VersionEntry& entry : m_entries) paths << EntryRelativePath(entry.path);
        const StagedInstallOutcome installed = InstallStagedFiles(m_app, paths);
        // putBack tells the two failures apart: true means the old files are back, false that the
        // next start has to finish putting them back.
        if (!installed.ok())
            return Fail(installed.putBack ? UpdateFailure::Install : UpdateFailure::InstallNotUndone, installed.entry,
                        installed.reason);
        m_out.installed = installed.installed;
        return true;
    }

    const std::atomic<bool>& m_cancel;
    const VersionUpdateProgress& m_report;
    FtpClient m_ftp;
    int m_pauseMs;
    QString m_app, m_staging, m_new;
    QList<VersionEntry> m_entries;
    VersionUpdateOutcome m_out;
};

}  // namespace

VersionUpdateOutcome RunVersionUpdate(const VersionUpdateConfig& config, const std::atomic<bool>& cancel,
                                      const VersionUpdateProgress& report) {
    UpdateRun run(config, cancel, report);
    return run.Run();
}

QString UpdateStatusText(const VersionUpdateOutcome& o) {
    switch (o.failure) {
    case UpdateFailure::None:
    case UpdateFailure::Cancelled:
        return {};
    case UpdateFailure::NoEntries:
        return kUpdateFailedStatus + QStringLiteral("版本列表中没有文件");
    case UpdateFailure::UnsafePath:
        // The two-argument arg() fills both places in one pass, so a "%2" inside the listed path
        // is not taken for a place to fill.
        return kUpdateFailedStatus + QStringLiteral("不安全的文件路径“%1”：%2").arg(IsolatedText(PrintablePath(o.entry)), o.reason);
    case UpdateFailure::Download:
        // Chained calls do no harm here: the number goes in first and the path last, so nothing is
        // replaced inside the path.
        return kUpdateFailedStatus + QStringLiteral("Err:%1下载文件信息错误：%2").arg(o.code).arg(IsolatedText(PrintablePath(o.entry)));
    case UpdateFailure::Folder:
        return kUpdateFailedStatus + QStringLiteral("建立目录错误：%1（%2）").arg(IsolatedText(PrintablePath(o.entry)), o.reason);
    case UpdateFailure::Incomplete:
        return kUpdateFailedStatus +
               QStringLiteral("下载的文件“%1”不完整：%2；没有安装任何文件").arg(IsolatedText(PrintablePath(o.entry)), o.reason);
    case UpdateFailure::Install:
        return kUpdateFailedStatus + QStringLiteral("安装“%1”出错：%2，原有文件已恢复").arg(IsolatedText(PrintablePath(o.entry)), o.reason);
    case UpdateFailure::InstallNotUndone:
        return kUpdateFailedStatus +
               QStringLiteral("安装“%1”出错：%2；原有文件尚未全部恢复，下次启动时再恢复").arg(IsolatedText(PrintablePath(o.entry)), o.reason);
    case UpdateFailure::LibraryOpen:
    case UpdateFailure::Connect:
    case UpdateFailure::ListDownload:
    case UpdateFailure::ListFetch:
    case UpdateFailure::ListRead:
        return kUpdateFailedStatus + UpdateMessageText(o);
    }
    // Reached only by a value that is none of the enumerators, since the switch names them all.
    return kUpdateFailedStatus;
}

QString UpdateMessageText(const VersionUpdateOutcome& o) {
    switch (o.failure) {
    case UpdateFailure::LibraryOpen:
        return QStringLiteral("网络连接失败，请正确设置网络配置后重试！");
    case UpdateFailure::Connect:
    case UpdateFailure::ListDownload:
        return QStringLiteral("网络连接异常，请检查是否能正确访问VESKA服务！");
    case UpdateFailure::ListFetch:
        return QStringLiteral("无法获取初始化信息，请与VESKA管理中心联系！");
    case UpdateFailure::ListRead:
        return QStringLiteral("无法读取初始化信息，请与VESKA管理中心联系！");
    case UpdateFailure::Folder:
        return QStringLiteral("建立目录错误，请检查磁盘空间和操作权限！");
    default:
        return {};
    }
}

// Folder is not among these, even when PrepareStaging gives it before the connection is made; it
// shows a message but the program goes on.
bool UpdateEndsProgram(const VersionUpdateOutcome& o) {
    switch (o.failure) {
    case UpdateFailure::LibraryOpen:
    case UpdateFailure::Connect:
    case UpdateFailure::ListDownload:
    case UpdateFailure::ListFetch:
    case UpdateFailure::ListRead:
        return true;
    default:
        return false;
    }
}

void ClearPendingUpdate() { DeleteSetting(QStringLiteral("d3950urodir"), kUpdateVersionSection, QStringLiteral("append")); }

QString RemoveUpdateFolder(const QString& programFolder, const RemoveFolderEntry& remove) {
    const QString folder = QDir(programFolder).filePath(kUpdateBackupFolder);
    const QFileInfo info(folder);
    // exists() is false for a link whose target is missing, so the link test keeps such a
    // "baktemp" from counting as absent.
    if (!info.exists() && !info.isSymLink()) return {};
    const QString why = DeleteFolderTree(folder, remove);
    if (why.isEmpty()) return QStringLiteral("临时文件夹已经删除！");
    MsgBox(why, vbOKOnly, ProductTitle());
    return QStringLiteral("删除文件夹错误！");
}

// ---- VersionUpdater

VersionUpdater::VersionUpdater(VersionUpdateConfig config, QObject* parent)
    : QObject(parent), m_config(std::move(config)) {
    // Done on the creating thread, before Start can launch a worker that makes an FtpClient.
    FtpClient::InitLibrary();
}

VersionUpdater::~VersionUpdater() {
    m_cancel.store(true);
    // The worker uses m_config and m_cancel, so it must end before the members go; destroying a
    // joinable std::thread would also terminate the program. The wait lasts until the run has
    // stopped and settled its staging folder. Calls still queued are dropped with the object, so
    // finished() does not arrive.
    if (m_thread.joinable()) m_thread.join();
}

void VersionUpdater::Start() {
    // m_running is read and written without a lock, so Start belongs on the object's own thread,
    // where the queued end of a run clears it.
    if (m_running) return;
    if (m_thread.joinable()) m_thread.join();
    // Cleared before the thread starts; otherwise an earlier Cancel would stop the new run at its
    // first check.
    m_cancel.store(false);
    m_running = true;
    // Until finished() the outcome holds its defaults, for which ok() is true, so read it only
    // after that signal.
    m_outcome = {};
    m_thread = std::thread([this] {
        VersionUpdateProgress report;
        report.stepStarted = [this](UpdateStep step) {
            // Runs on the worker, so it posts the signal instead of emitting it. Queued calls
            // arrive in the order they were posted, which puts finished() after every step and
            // percentage.
            QMetaObject::invokeMethod(this, [this, step] { emit stepStarted(int(step)); }, Qt::QueuedConnection);
        };
        report.progress = [this](int percent) {
            QMetaObject::invokeMethod(this, [this, percent] { emit progressChanged(percent); }, Qt::QueuedConnection);
        };
        const VersionUpdateOutcome outcome = RunVersionUpdate(m_config, m_cancel, report);
        QMetaObject::invokeMethod(
            this,
            [this, outcome] {
                // Posting this call was the worker's last act, so the join is short. Thread,
                // outcome and m_running are settled before the signal, so a slot of finished() may
                // read Outcome() or call Start() again.
                if (m_thread.joinable()) m_thread.join();
                m_outcome = outcome;
                m_running = false;
                emit finished();
            },
            Qt::QueuedConnection);
    });
}

// Only sets the flag and returns at once; IsRunning() stays true until the queued end of the run
// has been handled.
void VersionUpdater::Cancel() { m_cancel.store(true); }

// The meta-object code of this file's classes, compiled with it (not with
// every other class's), so a program that links them pulls in nothing more.
#include "moc_version_update.cpp"
