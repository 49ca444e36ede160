// Deleting "baktemp" and the staging folder; starting the programs of the
// program folder.
#include "update/folder_tree.h"
#include "update/program_launch.h"
#include "update/version_update.h"

#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "test_env.h"
#include "wait_limits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(FolderTree, DeletesEverythingButFollowsNoLink) {
    const QString root = TestHome() + "/baktemp";
    QDir().mkpath(root + "/a/b/c");
    WriteFileBytes(root + "/top.txt", "t");
    WriteFileBytes(root + "/.hidden", "h");
    WriteFileBytes(root + "/a/b/c/deep.bin", "d");
    QDir().mkpath(root + "/locked");
    WriteFileBytes(root + "/locked/f", "f");
    // Without write permission on the folder an ordinary user cannot remove the file in it, so the
    // deletion has to open the folder up first.
    QFile::setPermissions(root + "/locked", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile::setPermissions(root + "/top.txt", QFileDevice::ReadOwner);
    const QString outside = TestTempDir() + "/outside";
    QDir().mkpath(outside);
    WriteFileBytes(outside + "/keep", "k");
    // The link sits inside the tree and leads to a folder outside it. The link itself must go,
    // while "keep" behind it must still be readable afterwards.
    ASSERT_TRUE(QFile::link(outside, root + "/a/link"));
    // An empty string means success; a failure returns its reason.
    EXPECT_EQ(DeleteFolderTree(root), QString());
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_EQ(ReadFileBytes(outside + "/keep"), "k");
    // A missing folder is no failure.
    EXPECT_EQ(DeleteFolderTree(root), QString());
}

TEST(FolderTree, AnUndeletableSubfolderStopsOnceAndIsReportedOnce) {
    const QString root = TestHome() + "/baktemp";
    QDir().mkpath(root + "/first");
    QDir().mkpath(root + "/stuck/inner");
    QDir().mkpath(root + "/zlast");
    WriteFileBytes(root + "/stuck/inner/x", "x");
    WriteFileBytes(root + "/zlast/y", "y");
    int stuckTries = 0;
    int calls = 0;
    // The remover is passed in, so the failure comes at one chosen folder and does not depend on
    // the rights of the user running the test. Everything else is really deleted.
    RemoveFolderEntry remove = [&](const QString& path, bool isFolder) -> QString {
        ++calls;
        if (path.endsWith("/stuck/inner") && isFolder) {
            ++stuckTries;
            return "设备或资源忙";
        }
        return RemoveOneEntry(path, isFolder);
    };
    const QString why = DeleteFolderTree(root, remove);
    EXPECT_TRUE(why.contains("stuck/inner")) << why.toStdString();
    EXPECT_TRUE(why.contains("设备或资源忙"));
    EXPECT_EQ(stuckTries, 1);
    // The tree has 7 entries: the root, first, stuck, inner, x, zlast and y. One try for each
    // stays below 10, while a loop that keeps retrying would not.
    EXPECT_LT(calls, 10);
    EXPECT_TRUE(QFileInfo::exists(root));  // what remains stays

    ScopedScriptedPrompts prompts;
    // Runs over what the first deletion left behind. The caller gets a fixed text, and the cause
    // goes into the one message box.
    EXPECT_EQ(RemoveUpdateFolder(TestHome(), remove), "删除文件夹错误！");
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains("设备或资源忙"));
    EXPECT_EQ(prompts.asked()[0].title, ProductTitle());
    // The counter runs on from the first deletion: 1 + 1 = 2, so this call did not retry either.
    EXPECT_EQ(stuckTries, 2);
    // Without a "baktemp" there is nothing to say.
    QDir(root).removeRecursively();
    EXPECT_EQ(RemoveUpdateFolder(TestHome()), QString());
    EXPECT_EQ(prompts.messages().size(), 1);
}

// A program of the program folder that leaves a marker when it runs.
QString WriteProgram(const QString& name, QFileDevice::Permissions perms) {
    // The marker lies outside the program folder, and its path is returned. The table below
    // ignores the result and builds the same path from the name.
    const QString marker = TestTempDir() + "/" + name + ".ran";
    const QString path = TestHome() + "/" + name;
    // The script appends its own path and its argument count, so a start without arguments leaves
    // a line ending in " 0".
    WriteFileBytes(path, "#!/bin/sh\necho \"$0 $#\" >> '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(path, perms);
    return marker;
}

bool AppearsWithin(const QString& path, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        // Waits for content, not mere existence: the shell creates the file before echo writes to
        // it. A new QFileInfo each round avoids a cached size.
        if (QFileInfo(path).size() > 0) return true;
        // Another process writes the file: it is polled, as it gives no other sign.
        QThread::msleep(20);
    }
    return false;
}

TEST(ProgramLaunch, OnlyTrustworthyProgramsOfTheProgramFolderStart) {
    // Owner read, write and execute, 0700. The cases add to it: 0730 for group-writable, 0702 for
    // world-writable, 0750 for the program that may start.
    const auto rx = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    struct Case {
        const char* name;
        std::function<void()> make;
        bool starts;
    } cases[] = {
        {"missing", [] {}, false},
        {"not executable", [] { WriteProgram("online.exe", QFileDevice::ReadOwner | QFileDevice::WriteOwner); }, false},
        {"group-writable", [&] { WriteProgram("online.exe", rx | QFileDevice::WriteGroup | QFileDevice::ExeGroup); }, false},
        {"world-writable", [&] { WriteProgram("online.exe", rx | QFileDevice::WriteOther); }, false},
        {"a link", [&] {
             // The target has the plain 0700 rights, so being a link is what sets this case apart.
             QDir().mkpath(TestTempDir() + "/elsewhere");
             WriteFileBytes(TestTempDir() + "/elsewhere/p", "#!/bin/sh\n");
             QFile::setPermissions(TestTempDir() + "/elsewhere/p", rx);
             QFile::link(TestTempDir() + "/elsewhere/p", TestHome() + "/online.exe");
         }, false},
        {"a folder", [] { QDir(TestHome()).mkpath("online.exe"); }, false},
        {"a plain program", [&] { WriteProgram("online.exe", rx | QFileDevice::ReadGroup | QFileDevice::ExeGroup); }, true},
    };
    for (const Case& c : cases) {
        // Each case starts with an empty place. A folder needs the recursive removal, a file or
        // link the plain one, and an old marker would pass for a new start.
        QDir(TestHome() + "/online.exe").removeRecursively();
        QFile::remove(TestHome() + "/online.exe");
        QFile::remove(TestTempDir() + "/online.exe.ran");
        c.make();
        // The reason is fetched before the start, as the expected message further down is built
        // from it. Empty means the program may start.
        const QString reason = CheckProgramFolderProgram(TestHome(), "online.exe");
        EXPECT_EQ(reason.isEmpty(), c.starts) << c.name;
        // Made anew for each case, so messages()[0] and asked()[0] belong to this start.
        ScopedScriptedPrompts prompts;
        EXPECT_EQ(StartOnlineUpdater(), c.starts) << c.name;
        if (c.starts) {
            EXPECT_TRUE(prompts.messages().isEmpty()) << c.name;
            // The program runs as a process of its own, so its marker may come some time after the
            // start has returned true.
            EXPECT_TRUE(AppearsWithin(TestTempDir() + "/online.exe.ran", kWaitLimitMs)) << c.name << ": the program never wrote its file";
            // Started with no argument.
            EXPECT_TRUE(ReadFileBytes(TestTempDir() + "/online.exe.ran").trimmed().endsWith(" 0")) << c.name;
        } else {
            // The box names the program, why it may not start and where it was looked for.
            EXPECT_EQ(prompts.messages(), QStringList{ProgramStartErrorText(TestHome(), "online.exe", reason)}) << c.name;
            // The comparison above builds its expected text with the product's own function; this
            // one spells the wording out, so a change there is noticed.
            EXPECT_TRUE(prompts.messages().value(0).startsWith("调用应用程序出错！\n在线升级程序 online.exe：" + reason + "\n" +
                                                                TestHome()))
                << c.name;
            EXPECT_EQ(prompts.asked()[0].title, ProductTitle());
            EXPECT_FALSE(QFile::exists(TestTempDir() + "/online.exe.ran")) << c.name;
        }
    }
    // A name that climbs out of the program folder gets a reason too.
    EXPECT_FALSE(CheckProgramFolderProgram(TestHome(), "../online.exe").isEmpty());
}

TEST(ProgramLaunch, TheMessageSaysWhichProgramIsMissing) {
    // The folder is given here without a closing slash and below with one; both must give a path
    // with a single slash. Only the online.exe text carries the extra line about a separate
    // program.
    EXPECT_EQ(ProgramStartErrorText("/opt/b", "online.exe", "程序不存在"),
              "调用应用程序出错！\n在线升级程序 online.exe：程序不存在\n/opt/b/online.exe\n"
              "它是 Brelmio 之外的单独程序，不随 Brelmio 安装。");
    EXPECT_EQ(ProgramStartErrorText("/opt/b/", "UndoVersion.exe", "不可执行"),
              "调用应用程序出错！\n返回上一版本的程序 UndoVersion.exe：不可执行\n/opt/b/UndoVersion.exe");
}

}  // namespace
