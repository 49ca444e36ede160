// brelmio-seed on a settings file it cannot read, as scripts/run.sh runs it
// before the program: a damaged file is set aside as the program sets it
// aside, the seed says so and writes the defaults, and ends well so that
// the start goes on; a file that is only locked or out of reach by its
// permissions is reported, the seed ends in failure, and the file stays
// where it is, as it was.
#include "localdb/local_schema.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "seed/seed_defaults.h"
#include "file_permissions.h"
#include "folder_snapshot.h"
#include "seed_program.h"
#include "settings_damage.h"
#include "sqlite_reading.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>

#include <functional>
#include <iostream>

namespace {

// The seeded settings file, closed (its journal written back into it).
QString ClosedSettingsFile() {
    SeedSettings({});
    const QString file = SettingsStore::instance().fileName();
    SettingsStore::resetInstance();
    EXPECT_FALSE(QFileInfo::exists(file + "-wal"));
    return file;
}

// What lies beside the settings file (its own name included), by name.
QStringList Beside(const QString& file) {
    const QFileInfo info(file);
    return QDir(info.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                       QDir::Name);
}

TEST(SeedProgram, SetsADamagedSettingsFileAsideAndWritesTheDefaults) {
    const auto defaults = DefaultSettingsInMemory();
    const QString file = ClosedSettingsFile();
    const QString folder = QFileInfo(file).path();
    const QByteArray whole = ReadFileBytes(file);
    ASSERT_FALSE(whole.isEmpty());

    for (const SettingsDamage& c : SettingsDamages()) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(WriteFileBytes(file, whole));
        c.damage(file);
        const QByteArray damaged = c.folder ? QByteArray() : ReadFileBytes(file);

        // Said even with --quiet: the run did not go as all runs do.
        const SeedRun run = RunSeed({"--quiet"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList names = Beside(file);
        QStringList aside;
        for (const QString& n : names)
            if (n.startsWith("settings.sqlite.damaged-") && !n.endsWith("-wal") && !n.endsWith("-shm")) aside << n;
        ASSERT_EQ(aside.size(), 1) << names.join(' ').toStdString();
        const QString asidePath = folder + "/" + aside[0];
        EXPECT_TRUE(run.out.contains("set aside as " + asidePath)) << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        if (c.folder) EXPECT_TRUE(QFileInfo::exists(asidePath + "/inside"));
        else EXPECT_EQ(ReadFileBytes(asidePath), damaged);
        // No journal of the damaged file is left under the settings' name.
        EXPECT_FALSE(names.contains("settings.sqlite-wal")) << names.join(' ').toStdString();

        // The new file holds every default: the next run finds nothing to
        // write, and sets nothing aside.
        SettingsStore::resetInstance();
        ASSERT_TRUE(QFileInfo(file).isFile());
        EXPECT_EQ(SettingsStore::instance().getAll(kAppMain, "Query_Points"),
                  defaults->getAll(kAppMain, "Query_Points"));
        SettingsStore::resetInstance();
        const SeedRun again = RunSeed({});
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_TRUE(again.out.contains("nothing changed")) << again.out.toStdString();
        EXPECT_FALSE(again.out.contains("set aside")) << again.out.toStdString();
        EXPECT_EQ(Beside(file).filter(".damaged-").size(), names.filter(".damaged-").size());
    }
}

TEST(SeedProgram, LeavesALockedOrUnreadableSettingsFileWhereItIs) {
    const QString file = ClosedSettingsFile();
    const QByteArray whole = ReadFileBytes(file);
    ASSERT_FALSE(whole.isEmpty());
    const QStringList before = Beside(file);

    // Another program holds the file locked for itself.
    {
        sqlite3* holder = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &holder), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; CREATE TABLE held(x);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(holder);
        const SeedRun run = RunSeed({"--quiet"});
        EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
        EXPECT_TRUE(run.err.startsWith("brelmio-seed: ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("locked")) << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("set aside")) << run.out.toStdString();
        sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    }
    EXPECT_TRUE(Beside(file).filter(".damaged-").isEmpty()) << Beside(file).join(' ').toStdString();
    EXPECT_EQ(ReadFileBytes(file), whole);

    // The file's mode lets nobody read or write it.  The seed is started
    // without the capabilities that let root pass over a file's mode.
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(QFile::setPermissions(file, {}));
    {
        // The mode holds for a program started so.
        QProcess cat;
        StartObeyingFilePermissions(cat);
        cat.start("cat", {file});
        ASSERT_TRUE(cat.waitForFinished(60000));
        ASSERT_NE(cat.exitCode(), 0) << "the file's mode does not hold";
    }
    const SeedRun run = RunSeed({"--quiet"}, StartObeyingFilePermissions);
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith("brelmio-seed: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(file)) << run.err.toStdString();
    // Its cause (the permissions) and what to do.
    EXPECT_TRUE(run.err.contains("权限") && run.err.contains("chmod u+rw " + file)) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("set aside")) << run.out.toStdString();
    EXPECT_EQ(Beside(file), before);
    EXPECT_EQ(ReadFileBytes(file), whole);
    // Readable again, it is the file it was.
    const SeedRun again = RunSeed({"--quiet"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(Beside(file).filter(".damaged-").isEmpty());
}

// The settings file as its owner made it read-only (chmod 444), the seed run
// on it, then the right to write given back (chmod 600) and the seed run
// with --force, as scripts/run.sh runs it: the run on the read-only file
// says so and why, writes nothing and ends well (a version update it was
// asked to mark it cannot mark, and says so); it leaves nothing beside the
// file.  The log and index an older version's reading left beside it with
// the file's mode do not keep the next run out: --force writes the defaults
// back.  The seed is started without the capabilities that let root pass
// over a file's mode.
TEST(SeedProgram, ASettingsFileItCanOnlyReadIsSaidAndLeavesNothingThatStopsLaterRuns) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString file = ClosedSettingsFile();
    ASSERT_EQ(RunSeed({"--quiet"}).exitCode, 0);
    SettingsStore::instance().save(kAppMain, "institution", "QueryFont", "changed by the user");
    SettingsStore::resetInstance();

    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));  // 0444
    const QByteArray bytes = ReadFileBytes(file);
    SeedRun run = RunSeed({"--quiet"}, StartObeyingFilePermissions);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("brelmio-seed: 设置库 " + file + " 只能读取（文件的权限不允许写入），没有检查或写入默认设置"))
        << run.err.toStdString();
    EXPECT_EQ(NamesBeside(file), "settings.sqlite");
    EXPECT_EQ(ReadFileBytes(file), bytes);
    EXPECT_EQ(ModeOf(file), 0400);  // group and others lose their rights, the owner gets none back
    run = RunSeed({"--pending-update"}, StartObeyingFilePermissions);
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("没有记下等待的版本更新")) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("A version update waits")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("complete")) << run.out.toStdString();
    EXPECT_EQ(NamesBeside(file), "settings.sqlite");
    EXPECT_EQ(ReadFileBytes(file), bytes);

    // What an older version's reading of the read-only file left.
    ASSERT_EQ(ReadThroughTheEnginesLocks(file, "setting"), "");
    ASSERT_EQ(NamesBeside(file), "settings.sqlite settings.sqlite-shm settings.sqlite-wal");
    ASSERT_EQ(ModeOf(file + "-shm"), 0400);

    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));  // 0600
    run = RunSeed({"--force", "--quiet"}, StartObeyingFilePermissions);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(NamesBeside(file), "settings.sqlite");
    EXPECT_EQ(SettingsStore::instance().get(kAppMain, "institution", "QueryFont"), QStringLiteral("宋体"));
    EXPECT_EQ(SettingsStore::instance().readOnlyCause(), QString());
}

// The local temporary database as its owner made it read-only (mode 0444,
// the seed run without the capabilities that let root pass over a mode),
// and made immutable (chattr +i): the seed takes the rights of group and
// others only, says what it could not change or write, and ends well, so
// that the start command goes on.  The file keeps its bytes.
TEST(SeedProgram, ALocalDatabaseItCanOnlyReadOrWhoseModeItCannotChangeIsSaidAndTheRunGoesOn) {
    SeedSettings({});
    SettingsStore::resetInstance();
    ASSERT_EQ(RunSeed({"--quiet"}).exitCode, 0);
    const QString path = ProgramFolder() + kLocalDbFile;
    const QByteArray bytes = ReadFileBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    auto chattr = [&](const char* flag) {
        QProcess p;
        p.start("chattr", {flag, path});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    int ran = 0;

    if (FilePermissionsCannotHold().isEmpty()) {
        SCOPED_TRACE("mode 0444");
        ++ran;
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const SeedRun run = RunSeed({"--quiet"}, StartObeyingFilePermissions);
        const QFile::Permissions left = QFile::permissions(path);
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(left & (QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther), QFile::Permissions{});
        EXPECT_TRUE(left & QFile::ReadOwner);
        EXPECT_TRUE(run.err.contains("brelmio-seed: 客户端临时库 " + path + " 只能读取（文件的权限不允许写入）"))
            << run.err.toStdString();
        EXPECT_EQ(ReadFileBytes(path), bytes);
    }

    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    if (chattr("+i")) {
        SCOPED_TRACE("immutable");
        ++ran;
        const SeedRun run = RunSeed({"--quiet"});
        const QFile::Permissions left = QFile::permissions(path);
        ASSERT_TRUE(chattr("-i"));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(left & QFile::ReadGroup);  // as it was: the mode could not change
        EXPECT_TRUE(run.err.contains("brelmio-seed: 无法设置文件权限 " + path)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("只能读取（文件设置了不可更改的属性）")) << run.err.toStdString();
        EXPECT_EQ(ReadFileBytes(path), bytes);
    } else {
        std::cout << "[ SKIPPED  ] immutable: chattr +i cannot be set here" << std::endl;
    }
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    if (ran == 0) GTEST_SKIP() << "neither a mode nor an immutable attribute holds here";
}

// The local temporary database made read-only by its owner, run as
// scripts/run.sh runs the seed (it prints what it did): the seed says it
// could only read it, and says nothing changed in it.  With group and
// others able to read it (0444) it takes their rights away and says just
// that; already private (0400) it says it changed nothing at all.  Never is
// the database called updated.
TEST(SeedProgram, ADatabaseItCanOnlyReadIsNotCalledUpdated) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    SeedSettings({});
    SettingsStore::resetInstance();
    ASSERT_EQ(RunSeed({"--quiet"}).exitCode, 0);
    const QString path = ProgramFolder() + kLocalDbFile;
    const QByteArray bytes = ReadFileBytes(path);
    const struct {
        QFile::Permissions mode;
        bool madePrivate;
    } cases[] = {{QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, true}, {QFile::ReadOwner, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.madePrivate ? "mode 0444" : "mode 0400");
        ASSERT_TRUE(QFile::setPermissions(path, c.mode));
        const SeedRun run = RunSeed({}, StartObeyingFilePermissions);
        const QFile::Permissions left = QFile::permissions(path);
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QFile::Permissions everyone = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                            QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        EXPECT_EQ(left & everyone, QFile::Permissions(QFile::ReadOwner));
        EXPECT_TRUE(run.err.contains("brelmio-seed: 客户端临时库 " + path + " 只能读取（文件的权限不允许写入），没有检查或补全它的表和用户"))
            << run.err.toStdString();
        EXPECT_FALSE(run.out.contains("updated " + path)) << run.out.toStdString();
        const QString madePrivate =
            "made private " + path + " (group and others lost their rights to it; nothing in it changed)\n";
        EXPECT_EQ(run.out.contains(madePrivate), c.madePrivate) << run.out.toStdString();
        EXPECT_EQ(run.out.contains("\nNothing changed.\n"), !c.madePrivate) << run.out.toStdString();
        EXPECT_EQ(ReadFileBytes(path), bytes);
    }
}

}  // namespace
