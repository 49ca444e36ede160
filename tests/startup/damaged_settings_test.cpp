// The program started on a settings file it cannot read: a damaged one is
// set aside and the program starts on the defaults; any other failure
// before the event loop is said before the program ends, a file out of
// reach by its permissions with its cause and what to do.
#include "probe_start.h"
#include "platform/settings_store.h"
#include "file_permissions.h"
#include "folder_snapshot.h"
#include "settings_damage.h"
#include "wait_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class DamagedSettings : public ProbeStartTest {
protected:
    // The seeded settings file, closed (its journal written back into it).
    QString ClosedSettingsFile() {
        const QString file = SettingsStore::instance().fileName();
        SettingsStore::resetInstance();
        EXPECT_FALSE(QFileInfo::exists(file + "-wal"));
        return file;
    }

    // The damaged files set aside beside `file` (their journals left out).
    static QStringList SetAside(const QString& file) {
        const QFileInfo info(file);
        QStringList out;
        for (const QString& name : QDir(info.path()).entryList({info.fileName() + ".damaged-*"},
                                                                QDir::AllEntries | QDir::System | QDir::Hidden))
            if (!name.endsWith("-wal") && !name.endsWith("-shm")) out << info.path() + "/" + name;
        return out;
    }

    static int Boxes(const QString& out) { return int(out.count("MSGBOX|")); }
};

TEST_F(DamagedSettings, TheFileIsSetAsideAndTheProgramStartsOnTheDefaults) {
    const auto defaults = DefaultSettingsInMemory();
    const QString file = ClosedSettingsFile();
    const QByteArray whole = ReadFileBytes(file);
    ASSERT_FALSE(whole.isEmpty());
    // What a start on the intact file leaves for the seed to write again
    // (the start deletes the passwords no host asked to keep, say).
    int rewrittenAfterAStart = -1;
    {
        auto program = Start();
        const QString out = WaitForLine(*program, "running");
        program->kill();
        program->waitForFinished(10000);
        ASSERT_TRUE(out.contains("running")) << out.toStdString();
        rewrittenAfterAStart = SeedSettings({}).settingsWritten;
        SettingsStore::resetInstance();
    }

    for (const SettingsDamage& c : SettingsDamages()) {
        SCOPED_TRACE(c.name);
        // The case before's files go: the whole file is damaged afresh.
        const QStringList before = SetAside(file) << file << file + "-wal" << file + "-shm";
        for (const QString& path : before) {
            if (QFileInfo(path).isDir()) QDir(path).removeRecursively();
            else QFile::remove(path);
        }
        ASSERT_TRUE(WriteFileBytes(file, whole));
        c.damage(file);
        const QByteArray damaged = c.folder ? QByteArray() : ReadFileBytes(file);

        auto program = Start();
        const QString out = WaitForLine(*program, "running");
        program->kill();
        program->waitForFinished(10000);
        ASSERT_TRUE(out.contains("running")) << out.toStdString() << program->readAllStandardError().toStdString();

        // Set aside beside it, as it was; said once, by its name.
        const QStringList aside = SetAside(file);
        ASSERT_EQ(aside.size(), 1) << out.toStdString();
        if (c.folder) EXPECT_TRUE(QFileInfo::exists(aside[0] + "/inside"));
        else EXPECT_EQ(ReadFileBytes(aside[0]), damaged);
        EXPECT_EQ(Boxes(out), 1) << out.toStdString();
        EXPECT_TRUE(out.contains(aside[0])) << out.toStdString();
        EXPECT_TRUE(out.contains("默认设置")) << out.toStdString();

        // The new file holds every default: the seed finds no more to write
        // than after a start on the intact file.
        SettingsStore::resetInstance();
        ASSERT_TRUE(QFileInfo(file).isFile());
        EXPECT_EQ(SettingsStore::instance().getAll(kAppMain, "Query_Points"),
                  defaults->getAll(kAppMain, "Query_Points"));
        EXPECT_EQ(SeedSettings({}).settingsWritten, rewrittenAfterAStart);
        SettingsStore::resetInstance();
    }

    // The next start reads the new file as it is: no box, nothing set aside.
    auto again = Start();
    const QString againOut = WaitForLine(*again, "running");
    again->kill();
    again->waitForFinished(10000);
    EXPECT_TRUE(againOut.contains("running")) << againOut.toStdString();
    EXPECT_EQ(Boxes(againOut), 0) << againOut.toStdString();
    EXPECT_EQ(SetAside(file).size(), 1);
}

// A settings file that is not damaged but cannot be made (its folder is a
// file): nothing is renamed, the failure is said, and the program ends.
TEST_F(DamagedSettings, AFailureBeforeTheEventLoopIsSaidAndEndsTheProgram) {
    const QString file = ClosedSettingsFile();
    const QString folder = QFileInfo(file).path();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(WriteFileBytes(folder, "a file where the settings folder goes"));

    auto program = Start();
    ASSERT_TRUE(program->waitForFinished(kWaitLimitMs));
    const QString out = QString::fromUtf8(program->readAllStandardOutput());
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << program->readAllStandardError().toStdString();
    EXPECT_EQ(program->exitCode(), 1);
    EXPECT_EQ(Boxes(out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("程序无法继续运行") && out.contains(file)) << out.toStdString();
    EXPECT_FALSE(out.contains("running")) << out.toStdString();
    EXPECT_EQ(ReadFileBytes(folder), "a file where the settings folder goes");
}

// A settings file whose mode lets nobody read or write it (000): the
// program says that it cannot open the file for its permissions and what
// to do, once, and ends; the file stays as it is.  The program is started
// without the capabilities that let root pass over a file's mode.
TEST_F(DamagedSettings, AnUnreadableSettingsFileIsToldItsPermissionsAndWhatToDo) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString file = ClosedSettingsFile();
    const QByteArray whole = ReadFileBytes(file);
    ASSERT_TRUE(QFile::setPermissions(file, {}));
    auto program = Start(QStringLiteral("tests/startup/brelmio-probe"), {}, StartObeyingFilePermissions);
    const bool ended = program->waitForFinished(kWaitLimitMs);
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(ended);
    const QString out = QString::fromUtf8(program->readAllStandardOutput());
    EXPECT_EQ(program->exitCode(), 1);
    EXPECT_EQ(Boxes(out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("程序无法继续运行") && out.contains(file)) << out.toStdString();
    EXPECT_TRUE(out.contains("权限") && out.contains("chmod u+rw " + file)) << out.toStdString();
    EXPECT_FALSE(out.contains("running")) << out.toStdString();
    EXPECT_EQ(ReadFileBytes(file), whole);
    EXPECT_TRUE(SetAside(file).isEmpty());
}

// A settings file its owner made read-only (0444): the program starts, says
// once that the settings can only be read and why, and runs; the start's own
// writes (the passwords no host asked to keep, the update schedule) ask
// nothing more.  The file keeps its bytes and nothing is left beside it.
// Once it can be written again, the next start says nothing of it.
TEST_F(DamagedSettings, ASettingsFileThatCanOnlyBeReadIsSaidOnceWithWhyAndTheProgramRuns) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString file = ClosedSettingsFile();
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray whole = ReadFileBytes(file);
    auto program = Start(QStringLiteral("tests/startup/brelmio-probe"), {}, StartObeyingFilePermissions);
    const QString out = WaitForLine(*program, "running");
    program->kill();
    program->waitForFinished(10000);
    ASSERT_TRUE(out.contains("running")) << out.toStdString() << program->readAllStandardError().toStdString();
    EXPECT_EQ(Boxes(out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("设置库只能读取，不能写入：") + file + QStringLiteral("（文件的权限不允许写入）")))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("只在这次运行中有效"))) << out.toStdString();
    EXPECT_EQ(ReadFileBytes(file), whole);
    // Ended where it ran (killed), the program left nothing beside the file.
    EXPECT_EQ(NamesBeside(file), "settings.sqlite");

    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    auto again = Start(QStringLiteral("tests/startup/brelmio-probe"), {}, StartObeyingFilePermissions);
    const QString againOut = WaitForLine(*again, "running");
    again->kill();
    again->waitForFinished(10000);
    ASSERT_TRUE(againOut.contains("running")) << againOut.toStdString();
    EXPECT_EQ(Boxes(againOut), 0) << againOut.toStdString();
}

}  // namespace
