// The program started on a local temporary database it can only read: the
// file's mode takes the owner's right to write, or the file is immutable.
// The start says so once, with the cause, and the program runs; the file
// keeps its bytes.
#include "probe_start.h"
#include "file_permissions.h"

#include <QFile>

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
        EXPECT_FALSE(out.contains("readonly")) << out.toStdString();
        EXPECT_EQ(ReadFileBytes(path), bytes);
    }
    if (ran == 0) GTEST_SKIP() << "neither a mode nor an immutable attribute holds here";
}

}  // namespace
