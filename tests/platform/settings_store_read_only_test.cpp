// A settings file that the program can only read: the store reads it whole,
// says why it cannot write it, keeps what the run changes in memory, and
// makes nothing beside the file -- a log and index made with the mode of a
// file that cannot be written would stay beside it and keep every writer out
// once the file can be written again.  A log and index left so by an earlier
// reading are mended when the file can be written.  The modes hold for root
// too: the test's thread gives up the overrides while it opens the files
// (file_permissions.h).
#include "platform/settings_store.h"
#include "file_permissions.h"
#include "folder_snapshot.h"
#include "sqlite_reading.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cerrno>
#include <iostream>

namespace {

constexpr QFile::Permissions kOwnerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions kFolderOpen = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

const QString kApp = QStringLiteral("D3950Urodir");

// A settings file "settings.sqlite" alone in a new folder `name`, holding
// the section "hosts" with host1 = one and host2 = two; closed, so that
// nothing lies beside it.
QString MakeSettingsFile(const QString& name) {
    const QString folder = TestTempDir() + "/" + name;
    QDir().mkpath(folder);
    const QString file = folder + "/settings.sqlite";
    {
        SettingsStore store(file);
        store.save(kApp, "hosts", "host1", "one");
        store.save(kApp, "hosts", "host2", "two");
    }
    EXPECT_EQ(NamesBeside(file), "settings.sqlite");
    return file;
}

QList<SettingPair> Hosts(SettingsStore& store) { return store.getAll(kApp, "hosts"); }

const QList<SettingPair> kWritten{{"host1", "one"}, {"host2", "two"}};

// Every way a settings file can be one the program may only read: its mode
// or its folder.  The store reads what the file holds and names the cause;
// a change is taken for the run (read back at once) and never reaches the
// file; the folder holds what it held, byte for byte, while the store is
// open and after.
TEST(SettingsStoreReadOnly, AFileThatCannotBeWrittenIsReadTheRunsChangesStayInMemoryAndNothingIsMadeBesideIt) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const struct Case {
        const char* name;
        QFile::Permissions file, folder;
        QString cause;
    } cases[] = {
        {"file_0400", QFile::ReadOwner, kFolderOpen, QStringLiteral("文件的权限不允许写入")},
        {"folder_0500", kOwnerReadWrite, QFile::ReadOwner | QFile::ExeOwner, QStringLiteral("文件所在的文件夹不能写入")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = MakeSettingsFile(c.name);
        const QString folder = QFileInfo(file).path();
        ASSERT_TRUE(QFile::setPermissions(file, c.file));
        ASSERT_TRUE(QFile::setPermissions(folder, c.folder));
        const auto before = FolderSnapshot(folder);
        {
            ThreadObeysFilePermissions obey;
            SettingsStore store(file);
            EXPECT_EQ(store.readOnlyCause(), c.cause);
            EXPECT_EQ(Hosts(store), kWritten);
            store.save(kApp, "hosts", "host3", "three");
            store.remove(kApp, "hosts", "host1");
            EXPECT_EQ(Hosts(store), (QList<SettingPair>{{"host2", "two"}, {"host3", "three"}}));
            EXPECT_EQ(NamesBeside(file), "settings.sqlite") << "while open";
        }
        EXPECT_EQ(FolderSnapshot(folder), before);
        ASSERT_TRUE(QFile::setPermissions(folder, kFolderOpen));
        ASSERT_TRUE(QFile::setPermissions(file, kOwnerReadWrite));
        SettingsStore again(file);
        EXPECT_EQ(again.readOnlyCause(), QString());
        EXPECT_EQ(Hosts(again), kWritten);
    }
}

// A file that cannot be written whose log holds a change not yet in it (the
// program that wrote it ended before it wrote it back): the change is read;
// the file alone does not hold it.
TEST(SettingsStoreReadOnly, AChangeWaitingInALogBesideAFileThatCannotBeWrittenIsRead) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString original = MakeSettingsFile("writer");
    const QString folder = TestTempDir() + "/ended";
    QDir().mkpath(folder);
    const QString file = folder + "/settings.sqlite";
    {
        SettingsStore writer(original);
        writer.save(kApp, "hosts", "host3", "logged");
        // The files as a program that ended there left them.
        for (const char* suffix : {"", "-wal", "-shm"})
            ASSERT_TRUE(QFile::copy(original + suffix, file + suffix)) << suffix;
    }
    ASSERT_GT(QFileInfo(file + "-wal").size(), 0);
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));

    ThreadObeysFilePermissions obey;
    SettingsStore store(file);
    EXPECT_EQ(store.readOnlyCause(), QStringLiteral("文件的权限不允许写入"));
    EXPECT_EQ(store.get(kApp, "hosts", "host3"), "logged");
    EXPECT_EQ(store.get(kApp, "hosts", "host1"), "one");
}

// The log and index an earlier reading of a settings file that could only
// be read left beside it with the file's mode 0400: once the file can be
// written again, the store writes it, and the engine takes them away when
// the store closes.  A left index of another user is not the user's to
// mend: the store reads the file, names the index as the cause, and leaves
// the index as it is.
TEST(SettingsStoreReadOnly, ALogAndIndexLeftWithAModeThatKeepsWritersOutAreMendedWhenTheFileCanBeWritten) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const struct Case {
        const char* name;
        bool indexOfAnotherUser;
    } cases[] = {{"left_by_the_user", false}, {"index_of_another_user", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = MakeSettingsFile(c.name);
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner));
        ASSERT_EQ(ReadThroughTheEnginesLocks(file, "setting"), "");
        ASSERT_EQ(NamesBeside(file), "settings.sqlite settings.sqlite-shm settings.sqlite-wal");
        ASSERT_EQ(ModeOf(file + "-shm"), 0400);
        if (c.indexOfAnotherUser && ::chown(QFile::encodeName(file + "-shm").constData(), 65534, 65534) != 0) {
            ASSERT_EQ(errno, EPERM);
            std::cout << "[ SKIPPED  ] " << c.name << ": a file cannot be given to another user here" << std::endl;
            continue;
        }
        ASSERT_TRUE(QFile::setPermissions(file, kOwnerReadWrite));

        ThreadObeysFilePermissions obey;
        {
            SettingsStore store(file);
            if (c.indexOfAnotherUser) {
                EXPECT_EQ(store.readOnlyCause(), QStringLiteral("文件旁的 settings.sqlite-shm 不能写入"));
                EXPECT_EQ(Hosts(store), kWritten);
            } else {
                EXPECT_EQ(store.readOnlyCause(), QString());
                store.save(kApp, "hosts", "host3", "three");
            }
        }
        if (c.indexOfAnotherUser) {
            EXPECT_EQ(ModeOf(file + "-shm"), 0400);
            continue;
        }
        EXPECT_EQ(NamesBeside(file), "settings.sqlite");
        SettingsStore again(file);
        EXPECT_EQ(again.get(kApp, "hosts", "host3"), "three");
    }
}

}  // namespace
