/*
 * Checks the steps the program goes through as it starts, first each by itself and then together
 * through RunFrameLoadStep. The steps pass data to each other through shared places: the settings
 * store, AppState() and files in the program folder. A test therefore plants values there, calls
 * the step and reads the same places back. ScopedScriptedPrompts records what the user would be
 * shown and supplies scripted answers, while FakeUpdateWindow and FakeHost take the place of the
 * update window and the main frame.
 */
#include "localdb/local_schema.h"
#include "localdb/password_hash.h"
#include "platform/database.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "shell/program_end.h"
#include "shell/startup.h"
#include "test_env.h"
#include "update/file_copy.h"
#include "update/update_window.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Sections under kAppMain. The first also holds the flags UpFile and append, which make a start
// install an updater or run an update.
const QString kVersion = "ConOnline\\Version";
const QString kSchedule = "ConOnline\\PutTime";

// Ends with a slash: the tests append file names to it directly.
QString AppFolder() { return ProgramFolder(); }

// The folder is made first, as the database file needs it. A folder that already ends with a slash
// gives two in a row, which count as one in a path.
std::shared_ptr<Database> MakeLocalDatabase(const QString& folder) {
    QDir().mkpath(folder);
    auto db = Database::Create(folder + "/" + kLocalDbFile);
    CreateLocalDatabaseSchema(*db);
    return db;
}

// ---- ClearUnrememberedPasswords -------------------------------------------

TEST(Startup, UnrememberedPasswordsAreReset) {
    // Only a mempasswd that reads as false resets a host. "0" does, while "maybe" is no truth
    // value and a missing value says nothing, so both leave the password alone.
    struct Host {
        const char* name;
        const char* mempasswd;  // nullptr: no value
        bool reset;
    } hosts[] = {
        {"forget", "False", true},
        {"keep", "True", false},
        {"nomem", nullptr, false},
        {"lower", "false", true},  // read as a truth value, as the settings dialogs read it
        {"zero", "0", true},
        {"odd", "maybe", false},
    };
    // All hosts are stored before the single call, so one pass has to tell them apart.
    for (const auto& h : hosts) {
        const QString section = QString("Hosts\\") + h.name;
        SaveSetting(kAppMain, "Hosts\\HostListing", h.name, h.name);
        SaveSetting(kAppMain, section, "checkpasswd", "True");
        SaveSetting(kAppMain, section, "passwd", "secret");
        // Leaves the value out altogether for nullptr, which is not the same as storing an empty
        // one.
        if (h.mempasswd) SaveSetting(kAppMain, section, "mempasswd", h.mempasswd);
    }
    ClearUnrememberedPasswords();
    for (const auto& h : hosts) {
        const QString section = QString("Hosts\\") + h.name;
        EXPECT_EQ(GetSetting(kAppMain, section, "checkpasswd"), h.reset ? "False" : "True") << h.name;
        // The password has to be gone from the store, not just emptied, so this asks for the
        // value's existence instead of its text.
        EXPECT_EQ(SettingsStore::instance().contains(kAppMain, section, "passwd"), !h.reset) << h.name;
    }
}

TEST(Startup, NoHostsIsNothingToDo) {
    ClearUnrememberedPasswords();
    // Looking for hosts must not create the key as a side effect.
    EXPECT_FALSE(SettingKeyExists(kAppMain, "Hosts"));
}

// ---- Installing a waiting updater ------------------------------------------

TEST(Startup, WaitingUpdaterIsInstalled) {
    const QString app = AppFolder();
    ASSERT_TRUE(WriteFileBytes(app + "online.exe", "old updater"));
    QDir().mkpath(app + "ontemp");
    ASSERT_TRUE(WriteFileBytes(app + "ontemp/online.exe", "new updater"));
    // Only the waiting file is given the right to execute here. The installed one must have it
    // afterwards, or the updater could not be run.
    QFile::setPermissions(app + "ontemp/online.exe", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The go-ahead for the installation. The step uses it up, so the next start does not install
    // again.
    SaveSetting(kAppMain, kVersion, "UpFile", "T");

    InstallWaitingUpdater();
    EXPECT_EQ(ReadFileBytes(app + "online.exe"), "new updater");
    EXPECT_TRUE(QFileInfo(app + "online.exe").isExecutable());
    // The whole folder goes, not only the file in it.
    EXPECT_FALSE(QFileInfo::exists(app + "ontemp"));
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, kVersion, "UpFile"));
}

TEST(Startup, UpFileIsDeletedEvenWithoutAWaitingUpdater) {
    const QString app = AppFolder();
    ASSERT_TRUE(WriteFileBytes(app + "online.exe", "old updater"));
    SaveSetting(kAppMain, kVersion, "UpFile", "T");
    InstallWaitingUpdater();
    // With no file waiting, the flag alone must not touch the updater in place.
    EXPECT_EQ(ReadFileBytes(app + "online.exe"), "old updater");
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, kVersion, "UpFile"));
}

TEST(Startup, WaitingUpdaterNeedsUpFile) {
    const QString app = AppFolder();
    QDir().mkpath(app + "ontemp");
    ASSERT_TRUE(WriteFileBytes(app + "ontemp/online.exe", "new updater"));
    // No UpFile is set: a file in ontemp by itself is not installed, and it stays where it is.
    InstallWaitingUpdater();
    EXPECT_FALSE(QFileInfo::exists(app + "online.exe"));
    EXPECT_TRUE(QFileInfo::exists(app + "ontemp/online.exe"));
}

TEST(Startup, WaitingUpdaterInstallsWhereNoneWasBefore) {
    const QString app = AppFolder();
    QDir().mkpath(app + "ontemp");
    ASSERT_TRUE(WriteFileBytes(app + "ontemp/online.exe", "new updater"));
    SaveSetting(kAppMain, kVersion, "UpFile", "T");
    // There is no online.exe to replace, so the step must not depend on an old one being there.
    InstallWaitingUpdater();
    EXPECT_EQ(ReadFileBytes(app + "online.exe"), "new updater");
}

TEST(Startup, FailedInstallationKeepsTheOldUpdater) {
    const QString app = AppFolder();
    ASSERT_TRUE(WriteFileBytes(app + "online.exe", "old updater"));
    QDir().mkpath(app + "ontemp");
    // A source that opens but cannot be read: the copy fails half-way.
    ASSERT_TRUE(QFile::link("/proc/self/mem", app + "ontemp/online.exe"));
    SaveSetting(kAppMain, kVersion, "UpFile", "T");
    try {
        InstallWaitingUpdater();
        // FAIL() leaves the test by a return, not by throwing, so the catch below cannot take it
        // for the expected error.
        FAIL() << "the failed copy was not reported";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 75);
    }
    EXPECT_EQ(ReadFileBytes(app + "online.exe"), "old updater");
    // A half-written copy would show up here, even under a hidden name. The ontemp folder is not
    // listed because only files are asked for.
    EXPECT_EQ(QDir(app).entryList(QDir::Files | QDir::Hidden), QStringList{"online.exe"});
    // The flag is deleted on failure too, so a copy that cannot succeed is not tried again at the
    // next start.
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, kVersion, "UpFile"));
}

// The error number tells the cause: 53 for a source that is missing or is a folder, 75 for one
// that opens but fails while being read, 76 for a destination whose folder does not exist.
TEST(CopyFileBytes, Failures) {
    const QString dir = TestTempDir();
    ASSERT_TRUE(WriteFileBytes(dir + "/dest", "kept"));
    struct Case {
        QString source, dest;
        int number;
    } cases[] = {
        {dir + "/missing", dir + "/dest", 53},
        {dir, dir + "/dest", 53},  // a folder is no source
        {"/proc/self/mem", dir + "/dest", 75},
    };
    ASSERT_TRUE(WriteFileBytes(dir + "/src", "bytes"));
    for (const auto& c : cases) {
        try {
            CopyFileBytes(c.source, c.dest);
            ADD_FAILURE() << c.source.toStdString();
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), c.number) << c.source.toStdString();
        }
        // Whatever goes wrong with the source, the destination keeps its old bytes.
        EXPECT_EQ(ReadFileBytes(dir + "/dest"), "kept");
    }
    try {
        CopyFileBytes(dir + "/src", dir + "/nofolder/dest");
        ADD_FAILURE();
    } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number(), 76);
    }
    // A good copy onto the same destination comes last: it shows that the file could be replaced
    // all along and that "kept" survived because of the failures.
    CopyFileBytes(dir + "/src", dir + "/dest");
    EXPECT_EQ(ReadFileBytes(dir + "/dest"), "bytes");
}

// ---- The database folder -----------------------------------------------------

TEST(Startup, EmptyDbpathUsesAndStoresTheProgramFolder) {
    // Cleared so that the folder found afterwards can only come from ReadDatabaseFolder.
    AppState().str_dbpath.clear();
    ReadDatabaseFolder();
    EXPECT_EQ(AppState().str_dbpath, AppFolder());
    EXPECT_EQ(GetSetting(kAppMy, "dbpath", "dbpath"), AppFolder());
}

TEST(Startup, StoredDbpathGetsItsSlashInMemoryOnly) {
    const QString folder = TestTempDir() + "/db";
    MakeLocalDatabase(folder);
    SaveSetting(kAppMy, "dbpath", "dbpath", folder);
    ReadDatabaseFolder();
    ScopedScriptedPrompts prompts;
    // This call adds the slash, as the next test shows by handing it a bare path. The stored
    // setting keeps the user's spelling.
    EXPECT_TRUE(CheckLocalDatabaseFile());
    EXPECT_EQ(AppState().str_dbpath, folder + "/");
    EXPECT_EQ(GetSetting(kAppMy, "dbpath", "dbpath"), folder);
    EXPECT_TRUE(prompts.asked().isEmpty());
}

TEST(Startup, MissingDatabaseAsksThreeTimesThenEnds) {
    AppState().str_dbpath = TestTempDir() + "/nowhere";
    ScopedScriptedPrompts prompts;
    // Three refusals are scripted, but four prompts are recorded: the fourth is the closing
    // message, which offers no choice.
    prompts.answer(vbNo).answer(vbNo).answer(vbNo);
    EXPECT_FALSE(CheckLocalDatabaseFile());
    ASSERT_EQ(prompts.asked().size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prompts.asked()[i].text, DatabaseFolderQuestion(TestTempDir() + "/nowhere/"));
        EXPECT_EQ(prompts.asked()[i].title, "系统提示");
        // The second button is No, so pressing Enter without reading does not change the folder.
        EXPECT_EQ(prompts.asked()[i].style, vbYesNo + vbDefaultButton2);
    }
    // The loop above compares with DatabaseFolderQuestion itself, so the wording is pinned down
    // once here in full.
    EXPECT_EQ(prompts.asked()[0].text,
              "对不起，可能用户设定的临时目录的路径[" + TestTempDir() + "/nowhere/]有误\r\n是否允许将临时目录的路径设为默认值？");
    EXPECT_EQ(prompts.asked()[3].text, "不正常的路径设置无法使系统正常工作，系统将退出。");
    EXPECT_EQ(prompts.asked()[3].title, "系统警告");
}

TEST(Startup, YesSwitchesToTheProgramFolder) {
    MakeLocalDatabase(AppFolder());
    AppState().str_dbpath = TestTempDir() + "/nowhere/";
    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);
    // After the Yes the check looks in the program folder, finds the database made above and asks
    // nothing more. The new folder is kept in memory and in the settings.
    EXPECT_TRUE(CheckLocalDatabaseFile());
    EXPECT_EQ(prompts.asked().size(), 1);
    EXPECT_EQ(AppState().str_dbpath, AppFolder());
    EXPECT_EQ(GetSetting(kAppMy, "dbpath", "dbpath"), AppFolder());
}

// ---- Search history ------------------------------------------------------------

TEST(Startup, SearchHistoryKeepsTheThirtyNewest) {
    auto db = MakeLocalDatabase(AppFolder());
    // 35 rows: 5 days x 7 times, inserted out of order.
    for (int t = 6; t >= 0; --t)
        for (int d = 1; d <= 5; ++d)
            db->Execute("insert into table_sHis (stype, sword, dbname, cdate, ctime) values (?,?,?,?,?)",
                        {"title", QString("w%1-%2").arg(d).arg(t), "db", QString("2024010%1").arg(d),
                         QString("1%1:00:00").arg(t)});
    // TrimSearchHistory takes no database: it works on the one in AppState().
    AppState().db_local = db;
    // Age goes by cdate and then ctime, not by the order of insertion or by whole days. Of the
    // seven rows of day 1 the two latest, 15:00 and 16:00, stay.
    TrimSearchHistory(30);
    auto rs = db->OpenRecordset("select cdate, ctime from table_sHis order by cdate, ctime");
    rs->MoveLast();
    EXPECT_EQ(rs->RecordCount(), 30);
    rs->MoveFirst();
    // The five oldest (day 1, times 10 to 14) are gone.
    EXPECT_EQ(rs->Text("cdate"), "20240101");
    EXPECT_EQ(rs->Text("ctime"), "15:00:00");
    TrimSearchHistory(30);  // at 30 nothing more goes
    EXPECT_EQ(db->Scalar("select count(*) from table_sHis").toInt(), 30);
}

// ---- Update schedule -------------------------------------------------------------

TEST(Startup, UpdateScheduleDefaults) {
    // The 7th of March 2024 is a Thursday, so the expected TimeSelvalue of 7 can only be the day
    // of the month, not a weekday number.
    const QDateTime now(QDate(2024, 3, 7), QTime(9, 5));
    // The defaults are written only if the stored version is exactly "3.3.2", where even a
    // trailing space counts, and OnTime is not already "True". A schedule the user has switched on
    // is thus left as it is.
    struct Case {
        const char* version;
        const char* onTime;  // nullptr: none
        bool written;
    } cases[] = {
        {"3.3.2", nullptr, true}, {"3.3.2", "False", true}, {"3.3.2", "True", false},
        {"3.3.9", nullptr, false}, {"", nullptr, false},    {"3.3.2 ", nullptr, false},
    };
    for (const auto& c : cases) {
        // Removes what the case before wrote, as the number of values is checked below.
        DeleteSetting(kAppMain, kSchedule);
        SaveSetting(kAppMain, kVersion, "Version", c.version);
        if (c.onTime) SaveSetting(kAppMain, kSchedule, "OnTime", c.onTime);
        WriteDefaultUpdateSchedule(now);
        const auto values = GetAllSettings(kAppMain, kSchedule);
        if (!c.written) {
            // Where nothing is written, the section holds just the OnTime the case put there, if
            // it did.
            EXPECT_EQ(values.size(), c.onTime ? 1 : 0) << c.version;
            continue;
        }
        QStringList flat;
        for (const auto& v : values) flat << v.first + "=" + v.second;
        // Hour and minute are stored without leading zeros: 9:05 gives 9 and 5.
        EXPECT_EQ(flat, (QStringList{"OnTime=True", "TimeSel=True", "TimeWeek=False", "TimeDate=False",
                                     "TimeTime=False", "TimeSelvalue=7", "TimeTimehour=9", "TimeTimeminute=5"}))
            << c.version;
    }
}

// ---- The pending update before the frame ----------------------------------------

class FakeUpdateWindow : public UpdateWindow {
public:
    enum Result { Succeeds, Fails, Cancelled };
    explicit FakeUpdateWindow(Result r, int* shown) : m_result(r), m_shown(shown) {}
    // The window returns no result; its outcome shows only in what it leaves behind. Success
    // deletes the append flag, cancelling ends the program, and a failure does neither, so the
    // flag still stands.
    void ShowModal() override {
        ++*m_shown;
        if (m_result == Succeeds) DeleteSetting(kAppMain, kVersion, "append");
        if (m_result == Cancelled) EndProgram();
    }

private:
    Result m_result;
    // Points to a counter in the test, because the window itself belongs to whoever called the
    // factory and may be gone when the count is read.
    int* m_shown;
};

TEST(Startup, PendingUpdate) {
    // Only "T" opens the window. Once it has been shown, the start goes on only after a success;
    // failing and cancelling both stop it.
    struct Case {
        const char* append;
        FakeUpdateWindow::Result result;
        bool goesOn;
        int shown;
    } cases[] = {
        {"", FakeUpdateWindow::Fails, true, 0},
        {"F", FakeUpdateWindow::Fails, true, 0},
        {"T", FakeUpdateWindow::Succeeds, true, 1},
        {"T", FakeUpdateWindow::Fails, false, 1},
        {"T", FakeUpdateWindow::Cancelled, false, 1},
    };
    for (const auto& c : cases) {
        // No case is to see state left by the one before.
        ResetAppState();
        SaveSetting(kAppMain, kVersion, "append", c.append);
        int shown = 0;
        auto previous = SetUpdateWindowFactory(
            [&] { return std::make_unique<FakeUpdateWindow>(c.result, &shown); });
        EXPECT_EQ(RunPendingUpdate(), c.goesOn) << c.append << int(c.result);
        EXPECT_EQ(shown, c.shown);
        // The factory refers to locals of this loop, so it must be taken out before they go out of
        // scope.
        SetUpdateWindowFactory(previous);
    }
}

TEST(Startup, PendingUpdateWithoutUpdateWindowDoesNotGoOn) {
    SaveSetting(kAppMain, kVersion, "append", "T");
    // An update is due but no window can be made for it. That counts as a failed update: one
    // message, and the start does not go on.
    auto previous = SetUpdateWindowFactory(nullptr);
    ScopedScriptedPrompts prompts;
    EXPECT_FALSE(RunPendingUpdate());
    EXPECT_EQ(prompts.messages(), QStringList{"版本更新失败！"});
    SetUpdateWindowFactory(previous);
}

// ---- The whole load step ----------------------------------------------------------

class FakeHost : public FrameLoadHost {
public:
    // Every call in the order it came, so a test can check the sequence as well as the set.
    QStringList calls;
    bool failMenus = false;
    void SetMenuCaptions() override {
        calls << "menus";
        // Thrown after the call is recorded, so a failed menu step still counts among the calls.
        if (failMenus) throw RuntimeError(13, "类型不匹配");
    }
    void SetFrameCaption(const QString& caption) override { calls << "caption " + caption; }
    void SetFrameSize(int w, int h) override { calls << QString("size %1x%2").arg(w).arg(h); }
    void OpenSearchWindow1() override {
        // Window 1 loads before the database is open, with nobody logged in.
        calls << QString("window1 db=%1 user=%2")
                     .arg(AppState().db_local ? "open" : "closed")
                     .arg(AppState().n_userid);
    }
    void ActivateSearchWindow1() override { calls << "window1 active"; }
};

TEST(FrameLoad, RunsEveryStepInOrder) {
    {
        // The block lets go of this connection before the load step opens the same file.
        auto db = MakeLocalDatabase(AppFolder());
        // The hash belongs to another password than the localadmin setting below, so a login that
        // compared the two would fail.
        db->Execute("insert into table_user (userid, username, password, userright) values (1, 'chief', ?, 2)",
                    {HashPassword("changed in the user list", 10)});
    }
    SaveSetting(kAppMy, "colorset", "selbackcolor", "255");
    SaveSetting(kAppMy, "localadmin", "username", "chief");
    SaveSetting(kAppMy, "localadmin", "password", "left by an older version");
    // The one version for which the update schedule gets its defaults; the last check of this test
    // relies on it.
    SaveSetting(kAppMain, kVersion, "Version", "3.3.2");
    SaveSetting(kAppMain, kVersion, "UpFile", "T");
    // A value the load step has to set back to 0.
    AppState().flag_notifyshown = -1;
    FakeHost host;
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(RunFrameLoadStep(host, QDateTime(QDate(2024, 1, 2), QTime(3, 4))), FrameLoadResult::Loaded);
    EXPECT_TRUE(prompts.asked().isEmpty()) << prompts.messages().join("|").toStdString();
    // The caption carries the program's own version, not the 3.3.2 stored above.
    EXPECT_EQ(host.calls, (QStringList{"menus", "caption Brelmio V3.3.9", "size 8500x6500",
                                       "window1 db=closed user=0"}));
    const ProcessState& s = AppState();
    EXPECT_EQ(s.str_appname, "d3950urodir\\myapp");
    EXPECT_EQ(s.str_apppath, AppFolder());
    EXPECT_EQ(s.str_dbpath, AppFolder());
    ASSERT_TRUE(s.db_local);
    EXPECT_TRUE(s.db_local->IsOpen());
    EXPECT_EQ(s.str_message.value(27), "选择模板文件");
    EXPECT_EQ(s.str_label.value(75), "集成性资源(IS)");
    EXPECT_EQ(s.n_selbackcolor, 255u);
    // The built-in administrator is logged in by name: no password is read.
    EXPECT_EQ(s.str_username, "chief");
    EXPECT_TRUE(s.str_password.isEmpty());
    EXPECT_EQ(s.n_userid, 1);
    EXPECT_EQ(s.n_userright, 2);
    EXPECT_EQ(s.flag_notifyshown, 0);
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, kVersion, "UpFile"));
    // The day of the month from the time passed in, the 2nd of January.
    EXPECT_EQ(GetSetting(kAppMain, kSchedule, "TimeSelvalue"), "2");
}

TEST(FrameLoad, FailedStepIsReportedAndTheRestRuns) {
    MakeLocalDatabase(AppFolder());
    FakeHost host;
    host.failMenus = true;
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(RunFrameLoadStep(host), FrameLoadResult::Loaded);
    EXPECT_EQ(prompts.messages(), QStringList{"错误 13：类型不匹配"});
    // Menus, caption, size and search window 1: the error in the first did not keep the other
    // three from running.
    EXPECT_EQ(host.calls.size(), 4);
    EXPECT_TRUE(AppState().db_local);
}

TEST(FrameLoad, UnreadableDatabaseLeavesAClearState) {
    // A file of that name that is no database.
    ASSERT_TRUE(WriteFileBytes(AppFolder() + kLocalDbFile, QByteArray(4096, 'x')));
    SaveSetting(kAppMain, kVersion, "Version", "3.3.2");
    FakeHost host;
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(RunFrameLoadStep(host), FrameLoadResult::Loaded);
    // One message for the whole load: the steps that would have used the database do not each
    // report its absence.
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains("3343")) << prompts.messages()[0].toStdString();
    EXPECT_FALSE(AppState().db_local);
    // Search window 1 is the frame's current window.
    EXPECT_EQ(host.calls.last(), "window1 active");
    // Without a user table nobody is logged in.
    EXPECT_TRUE(AppState().str_username.isEmpty());
    EXPECT_TRUE(AppState().str_password.isEmpty());
    EXPECT_EQ(AppState().n_userid, 0);
    EXPECT_EQ(AppState().n_userright, 0);
    // The steps after the database still ran.
    EXPECT_EQ(GetSetting(kAppMain, kSchedule, "OnTime"), "True");
}

TEST(FrameLoad, MissingDatabaseEndsTheLoad) {
    FakeHost host;
    ScopedScriptedPrompts prompts;
    // Unlike an unreadable database, a missing one ends the load, after the three questions and
    // the closing message.
    EXPECT_EQ(RunFrameLoadStep(host), FrameLoadResult::EndProgram);
    EXPECT_EQ(prompts.asked().size(), 4);
    EXPECT_EQ(host.calls.size(), 4);  // search window 1 was already open
}

}  // namespace
