/*
 * Handles a pending update before the frame exists, then takes the frame through its load step,
 * passing results along mostly through settings and the shared process state. RunFrameLoadStep is
 * the driver: it calls the other steps in a fixed order and runs nearly all of them through
 * RunStep, so that one failure does not stop the rest. The order matters because later steps read
 * what earlier ones stored: str_apppath and str_appname must be set before ReadDatabaseFolder,
 * whose str_dbpath CheckLocalDatabaseFile then verifies before the database is opened.
 */
#include "shell/startup.h"

#include "config/setting_values.h"

#include "localdb/local_database.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/error_reporter.h"
#include "platform/file_exists.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "shell/local_login.h"
#include "shell/program_end.h"
#include "update/file_copy.h"
#include "update/update_window.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kVersionSection = QStringLiteral("ConOnline\\Version");
const QString kScheduleSection = QStringLiteral("ConOnline\\PutTime");

// An empty folder becomes "/", which is the root and not the current folder.
QString WithSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    return folder;
}

// Runs one step; a failure is reported and the load step goes on.
template <class F>
bool RunStep(F&& step) {
    // Only exceptions derived from std::exception are turned into a message and false; anything
    // else passes through to the caller. The result lets the caller take a fallback or skip
    // dependent steps.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
        return false;
    }
}

}  // namespace

QString FrameCaptionText() {
    // The arg() calls bind to the literal before the + is applied, so a percent sign in the
    // product title is never taken for a place marker.
    return ProductTitle() + QStringLiteral(" V%1.%2.%3")
                                .arg(BRELMIO_VERSION_MAJOR)
                                .arg(BRELMIO_VERSION_MINOR)
                                .arg(BRELMIO_VERSION_PATCH);
}

bool RunPendingUpdate() {
    if (GetSetting(kAppMain, kVersionSection, QStringLiteral("append")) != QLatin1String("T")) return true;
    if (auto window = CreateUpdateWindow()) {
        window->ShowModal();
    } else {
        MsgBox(QStringLiteral("版本更新失败！"), vbOKOnly + vbExclamation);
    }
    // The modal window may have ended the program, and no event loop is running yet to be stopped,
    // so the request has to be looked up here.
    if (ProgramEndRequested()) return false;
    QString append;
    try {
        // Read afresh, since the value seen before the window opened is stale. If it is still "T"
        // the update did not go through, and the result is false.
        append = GetSetting(kAppMain, kVersionSection, QStringLiteral("append"));
    } catch (...) {
        // A failed second reading counts as no pending update.
    }
    return append != QLatin1String("T");
}

void InstallWaitingUpdater() {
    // File names are appended directly to this path, so it must end in a slash.
    const QString app = ProgramFolder();
    const QString waiting = app + QStringLiteral("ontemp/online.exe");
    // Holds a copy failure until "UpFile" has been dealt with; rethrowing at once would skip the
    // deletion below.
    std::exception_ptr failure;
    if (GetSetting(kAppMain, kVersionSection, QStringLiteral("UpFile")) == QLatin1String("T") &&
        QFileInfo(waiting).isFile()) {
        try {
            // The copy comes before the removal: when it throws, the waiting file and its folder
            // stay where they are.
            CopyFileBytes(waiting, app + QStringLiteral("online.exe"));
            QFile::remove(waiting);
            QDir(app).rmdir(QStringLiteral("ontemp"));  // only when nothing else is left in it
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A failure to delete the setting is swallowed, so that it cannot take the place of the copy
    // failure rethrown below.
    try {
        DeleteSetting(kAppMain, kVersionSection, QStringLiteral("UpFile"));
    } catch (...) {
    }
    if (failure) std::rethrow_exception(failure);
}

void ClearUnrememberedPasswords() {
    const auto hosts = GetAllSettings(kAppMain, QStringLiteral("Hosts\\HostListing"));
    for (const auto& host : hosts) {
        // The name of each listing entry is also the name of the host's own section: an entry
        // "abc" leads to "Hosts\abc".
        const QString section = QStringLiteral("Hosts\\") + host.first;
        // "mempasswd" is read as a truth value ("False", "false", "0"); a host
        // without it keeps its password.
        const QString mem = GetSetting(kAppMain, section, QStringLiteral("mempasswd"));
        if (mem.isEmpty() || !SettingReadsFalse(mem)) continue;
        SaveSetting(kAppMain, section, QStringLiteral("checkpasswd"), QStringLiteral("False"));
        // A password the user did not ask to keep is not kept.
        if (SettingsStore::instance().contains(kAppMain, section, QStringLiteral("passwd")))
            DeleteSetting(kAppMain, section, QStringLiteral("passwd"));
    }
}

void ReadDatabaseFolder() {
    ProcessState& s = AppState();
    const QString stored = GetSetting(s.str_appname, QStringLiteral("dbpath"), QStringLiteral("dbpath"));
    if (!stored.isEmpty()) {
        s.str_dbpath = stored;
    } else {
        // Set before the save, so that the path is usable even when storing it throws.
        s.str_dbpath = s.str_apppath;
        SaveSetting(s.str_appname, QStringLiteral("dbpath"), QStringLiteral("dbpath"), s.str_apppath);
    }
}

void SetDefaultLocalUser() {
    ProcessState& s = AppState();
    s.str_username.clear();
    s.str_password.clear();
    s.n_userright = 0;
    s.n_userid = 0;
}

QString DatabaseFolderQuestion(const QString& dbpath) {
    return QStringLiteral("对不起，可能用户设定的临时目录的路径[") + IsolatedText(dbpath) + QStringLiteral("]有误\r\n") +
           QStringLiteral("是否允许将临时目录的路径设为默认值？");
}

QString DatabaseFolderExitMessage() { return QStringLiteral("不正常的路径设置无法使系统正常工作，系统将退出。"); }

bool CheckLocalDatabaseFile() {
    ProcessState& s = AppState();
    s.str_dbpath = WithSlash(s.str_dbpath);
    int attempts = 0;
    while (!FileExists(s.str_dbpath + kLocalDbFile)) {
        if (++attempts > 3) {
            MsgBox(DatabaseFolderExitMessage(), vbOKOnly, QStringLiteral("系统警告"));
            return false;
        }
        // No is the default button. It leaves the path unchanged and the same check runs again, so
        // a file put in place while the question is open is found. Three times No with the file
        // still missing leads to the exit message on the fourth check.
        if (MsgBox(DatabaseFolderQuestion(s.str_dbpath), vbYesNo + vbDefaultButton2, QStringLiteral("系统提示")) == vbYes) {
            SaveSetting(s.str_appname, QStringLiteral("dbpath"), QStringLiteral("dbpath"), s.str_apppath);
            s.str_dbpath = s.str_apppath;
        }
    }
    return true;
}

void TrimSearchHistory(int keep) {
    std::shared_ptr<Database> db = RequireLocalDatabase();
    // The id settles the order of rows with the same date and time, so the newest of them are
    // kept.
    auto rs = db->OpenRecordset(QStringLiteral("select * from table_sHis order by cdate desc, ctime desc, id desc"),
                                RecordsetType::Dynaset);
    // The deletions form one transaction: a failure halfway brings all rows back and is passed on
    // to the caller.
    db->BeginTrans();
    try {
        int n = 0;
        while (!rs->IsEOF()) {
            // Counting starts at 1 on the newest row. With keep = 30 and 32 rows, rows 31 and 32
            // are deleted; with keep = 0 every row goes.
            if (++n > keep) rs->Delete();
            rs->MoveNext();
        }
        db->CommitTrans();
    } catch (...) {
        db->Rollback();
        throw;
    }
}

void WriteDefaultUpdateSchedule(const QDateTime& now) {
    if (GetSetting(kAppMain, kVersionSection, QStringLiteral("Version")) != QLatin1String("3.3.2")) return;
    // A schedule already switched on is left untouched, so later starts do not move its day and
    // time.
    if (GetSetting(kAppMain, kScheduleSection, QStringLiteral("OnTime")) == QLatin1String("True")) return;
    SettingsBatch batch;
    auto put = [](const char* key, const QString& value) {
        SaveSetting(kAppMain, kScheduleSection, QString::fromLatin1(key), value);
    };
    put("OnTime", QStringLiteral("True"));
    put("TimeSel", QStringLiteral("True"));
    put("TimeWeek", QStringLiteral("False"));
    put("TimeDate", QStringLiteral("False"));
    put("TimeTime", QStringLiteral("False"));
    // Plain numbers without leading zeros: the 7th at 09:05 is stored as "7", "9" and "5".
    put("TimeSelvalue", QString::number(now.date().day()));
    put("TimeTimehour", QString::number(now.time().hour()));
    put("TimeTimeminute", QString::number(now.time().minute()));
    batch.commit();
}

FrameLoadResult RunFrameLoadStep(FrameLoadHost& host, const QDateTime& now) {
    ProcessState& s = AppState();
    RunStep([] { InstallWaitingUpdater(); });                     // 1, 2
    s.str_apppath = ProgramFolder();                              // 3
    RunStep([] { ClearUnrememberedPasswords(); });                // 4
    RunStep([&] { host.SetMenuCaptions(); });                     // 5
    // Both loads share one step, so when the messages fail the captions are not loaded either.
    RunStep([] {                                                  // 6
        LoadEditorMessages();
        LoadEditorCaptions();
    });
    RunStep([&] { host.SetFrameCaption(FrameCaptionText()); });   // 7
    s.str_appname = kAppMy;                                       // 8
    // Falls back to the program folder, so that the file check below has a path to test even when
    // the setting could not be read or stored.
    if (!RunStep([] { ReadDatabaseFolder(); }))                   // 9
        s.str_dbpath = s.str_apppath;
    RunStep([] { LoadColourSettings(); });                        // 10
    RunStep([&] { host.SetFrameSize(8500, 6500); });              // 11
    RunStep([] { SetDefaultLocalUser(); });                       // 12
    RunStep([&] { host.OpenSearchWindow1(); });                   // 13
    if (!CheckLocalDatabaseFile()) return FrameLoadResult::EndProgram;  // 14, 15
    // The login and the history trimming depend on this result; the schedule at the end uses only
    // settings and is attempted either way.
    bool opened = RunStep([] { OpenLocalDatabase(); });           // 16
    if (!opened) host.ActivateSearchWindow1();
    if (opened) RunStep([] { RunAutomaticLocalLogin(); });        // the built-in administrator
    // A database that can only be read is said once, with why; nothing at
    // the start tries to write into it.
    const QString readOnly = opened ? LocalDatabaseReadOnlyNotice() : QString();
    if (!readOnly.isEmpty()) MsgBox(readOnly, vbOKOnly + vbExclamation, ProductTitle());
    if (opened && readOnly.isEmpty()) RunStep([] { TrimSearchHistory(30); });  // 17
    s.flag_notifyshown = 0;                                       // 18
    s.flag_updaterun = 0;
    RunStep([&] { WriteDefaultUpdateSchedule(now); });            // 19
    return FrameLoadResult::Loaded;
}
