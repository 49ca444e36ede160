// The program started on a local temporary database it can only read: the
// file's mode takes the owner's right to write, or the file is immutable.
// The start says so once, with the cause, and the program runs; the file
// keeps its bytes and nothing is left beside it.  brelmio-seed run on such a
// file, as scripts/run.sh runs it before the program, leaves nothing that
// stops a later seed run or start once the file can be written again.
#include "probe_start.h"
#include "file_permissions.h"
#include "folder_snapshot.h"
#include "seed_program.h"

#include <QFile>
#include <QFileInfo>


#include <iostream>

namespace {

class ReadOnlyDatabase : public ProbeStartTest {
protected:
    static int Boxes(const QString& out) { return int(out.count("MSGBOX|")); }
};

// Whether `chattr` could set (`on`) or clear the immutable attribute of
// `path` (a file system or sandbox without it refuses).
bool SetImmutable(const QString& path, bool on) {
    QProcess p;
    p.start(QStringLiteral("chattr"), {on ? QStringLiteral("+i") : QStringLiteral("-i"), path});
    return p.waitForFinished(kWaitLimitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

TEST_F(ReadOnlyDatabase, TheStartSaysOnceThatTheLocalDatabaseCanOnlyBeReadAndWhy) {
    const QString path = ProgramFolder() + kLocalDbFile;
    const QByteArray bytes = ReadFileBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    const struct Case {
        const char* name;
        std::function<QString()> make;  // "" when made, else why the case cannot run here
        std::function<void()> undo;
        std::function<void(QProcess&)> prepare;
        QString cause;
    } cases[] = {
        {"mode 0400",
         [&] {
             if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) return why;
             return QFile::setPermissions(path, QFile::ReadOwner) ? QString() : QStringLiteral("chmod failed");
         },
         [&] { QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner); }, StartObeyingFilePermissions,
         QStringLiteral("文件的权限不允许写入")},
        {"immutable",
         [&] { return SetImmutable(path, true) ? QString() : QStringLiteral("chattr +i cannot be set here"); },
         [&] { SetImmutable(path, false); }, {}, QStringLiteral("文件设置了不可更改的属性")},
    };
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (const QString why = c.make(); !why.isEmpty()) {
            std::cout << "[ SKIPPED  ] " << c.name << ": " << why.toStdString() << std::endl;
            continue;
        }
        ++ran;
        auto program = Start(QStringLiteral("tests/startup/brelmio-probe"), {}, c.prepare);
        const QString out = WaitForLine(*program, "running");
        program->kill();
        program->waitForFinished(10000);
        c.undo();
        ASSERT_TRUE(out.contains("running")) << out.toStdString() << program->readAllStandardError().toStdString();
        EXPECT_EQ(Boxes(out), 1) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("客户端临时库只能读取，不能写入：") + path)) << out.toStdString();
        EXPECT_TRUE(out.contains(c.cause)) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("只记在这次运行中"))) << out.toStdString();
        EXPECT_FALSE(out.contains("readonly")) << out.toStdString();
        EXPECT_EQ(ReadFileBytes(path), bytes);
        // Ended where it ran (killed), the program left nothing beside the file.
        EXPECT_EQ(NamesBeside(path), "ravodad.mdb");
    }
    if (ran == 0) GTEST_SKIP() << "neither a mode nor an immutable attribute holds here";
}

// The seed run twice around a chmod that takes the owner's right to write,
// then the right given back: the seed that could only read the file says
// so and ends well, and leaves nothing beside the file; the next seed run
// and the program's start find a file they can write, and say nothing of it.
TEST_F(ReadOnlyDatabase, ASeedRunOnAFileThatCanOnlyBeReadLeavesNothingThatStopsLaterRuns) {
    if (const QString why = FilePermissionsCannotHold(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QString path = ProgramFolder() + kLocalDbFile;
    SeedRun run = RunSeed({QStringLiteral("--quiet")}, StartObeyingFilePermissions);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(NamesBeside(path), "ravodad.mdb");

    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));  // 0444
    run = RunSeed({QStringLiteral("--quiet")}, StartObeyingFilePermissions);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("只能读取"))) << run.err.toStdString();
    EXPECT_EQ(ModeOf(path), 0400);
    EXPECT_EQ(NamesBeside(path), "ravodad.mdb");

    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::ReadOther));  // 0644
    run = RunSeed({QStringLiteral("--quiet")}, StartObeyingFilePermissions);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(NamesBeside(path), "ravodad.mdb");

    auto program = Start(QStringLiteral("tests/startup/brelmio-probe"), {}, StartObeyingFilePermissions);
    const QString out = WaitForLine(*program, "running");
    program->kill();
    program->waitForFinished(10000);
    ASSERT_TRUE(out.contains("running")) << out.toStdString() << program->readAllStandardError().toStdString();
    EXPECT_EQ(Boxes(out), 0) << out.toStdString();
    ThreadObeysFilePermissions obey;
    EXPECT_TRUE(Database::Open(path)->Writable());
}

}  // namespace
