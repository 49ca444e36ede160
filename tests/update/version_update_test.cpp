// The version update against a loopback FTP server: the list, the staging,
// the move into place, the checks and every way it can fail.
#include "update/version_update.h"

#include "folder_snapshot.h"
#include "ftp_test_server.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "test_env.h"
#include "update/ftp_client.h"
#include "update/staged_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A server folder with the given files (listed path -> bytes) and the list.
struct ServerFiles {
    QString root = TestTempDir() + "/ftp";
    ServerFiles& file(const QString& listed, const QByteArray& bytes) {
        const QString path = root + "/" + EntryRelativePath(listed);
        QDir().mkpath(QFileInfo(path).path());
        WriteFileBytes(path, bytes);
        return *this;
    }
    ServerFiles& list(const QByteArray& text) {
        QDir().mkpath(root);
        WriteFileBytes(root + "/versionnum", text);
        return *this;
    }
};

QByteArray Bytes(int n, char seed) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) b[i] = char(seed + i * 7);
    return b;
}

VersionUpdateConfig Config(int port, const QString& user = "qomb", const QString& password = "qomb") {
    VersionUpdateConfig c;
    c.programFolder = TestHome() + "/";
    c.server.address = "127.0.0.1";
    c.server.port = port;
    c.server.userName = user;
    c.server.password = password;
    c.pauseMs = 0;
    return c;
}

VersionUpdateOutcome RunUpdate(const VersionUpdateConfig& c, QList<int>* percents = nullptr, QList<int>* steps = nullptr) {
    std::atomic<bool> cancel{false};
    VersionUpdateProgress report;
    report.progress = [&](int p) {
        if (percents) percents->append(p);
    };
    report.stepStarted = [&](UpdateStep s) {
        if (steps) steps->append(int(s));
    };
    return RunVersionUpdate(c, cancel, report);
}

bool Executable(const QString& path) {
    return QFileInfo(path).permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
}

TEST(VersionUpdate, InstallsTheListedFiles) {
    // The component is a script that would leave a marker if anything ran it;
    // so is a "regsvr32.exe" on the PATH.
    const QByteArray ocx = "#!/bin/sh\ntouch " + (TestTempDir() + "/ran").toUtf8() + "\n";
    ServerFiles server;
    server.file("a.txt", Bytes(3000, 'a'))
        .file("sub\\comp.ocx", ocx)
        .file("baktemp\\b.dat", Bytes(100, 'b'))
        .list("a.txt\t1\r\nsub\\comp.ocx\tx 1\r\nbaktemp\\b.dat\tx 1\r\na line without a tab\r\n");
    QDir().mkpath(TestTempDir() + "/bin");
    WriteFileBytes(TestTempDir() + "/bin/regsvr32.exe", ocx);
    QFile::setPermissions(TestTempDir() + "/bin/regsvr32.exe", QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    qputenv("PATH", (TestTempDir() + "/bin:").toUtf8() + qgetenv("PATH"));
    // An older a.txt with an execute bit is replaced.
    WriteFileBytes(TestHome() + "/a.txt", "old");
    QFile::setPermissions(TestHome() + "/a.txt", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    QList<int> percents, steps;
    const VersionUpdateOutcome out = RunUpdate(Config(ftp.Port()), &percents, &steps);
    ASSERT_TRUE(out.ok()) << out.reason.toStdString();
    EXPECT_EQ(out.installed, 3);
    EXPECT_EQ(steps, (QList<int>{1, 2, 3}));
    EXPECT_EQ(percents, (QList<int>{33, 66, 100}));
    EXPECT_EQ(ReadFileBytes(TestHome() + "/a.txt"), Bytes(3000, 'a'));
    EXPECT_EQ(ReadFileBytes(TestHome() + "/sub/comp.ocx"), ocx);
    EXPECT_EQ(ReadFileBytes(TestHome() + "/baktemp/b.dat"), Bytes(100, 'b'));
    for (const char* f : {"a.txt", "sub/comp.ocx", "baktemp/b.dat"}) EXPECT_FALSE(Executable(TestHome() + "/" + f)) << f;
    EXPECT_FALSE(QFile::exists(TestTempDir() + "/ran"));
    EXPECT_FALSE(QFile::exists(TestHome() + "/versionnum"));
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/" + kUpdateStagingFolder));
    // The one connection served every transfer, by passive mode and full paths.
    const QString log = ftp.CommandLog();
    EXPECT_TRUE(log.contains("RETR") || log.contains("retr")) << log.toStdString();
    EXPECT_TRUE(log.contains("sub/comp.ocx")) << log.toStdString();
    EXPECT_EQ(log.count("USER '") + log.count("USER qomb"), 1) << log.toStdString();

    // The window's close removes "baktemp".
    ScopedScriptedPrompts prompts;
    EXPECT_EQ(RemoveUpdateFolder(TestHome() + "/"), "临时文件夹已经删除！");
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/baktemp"));
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST(VersionUpdate, OneEntryListInstalls) {
    ServerFiles server;
    server.file("only.dll", Bytes(10, 'o')).list("only.dll\t3.3.9\r\n");
    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    QList<int> percents;
    const VersionUpdateOutcome out = RunUpdate(Config(ftp.Port()), &percents);
    ASSERT_TRUE(out.ok()) << out.reason.toStdString();
    EXPECT_EQ(percents, QList<int>{100});
    EXPECT_EQ(ReadFileBytes(TestHome() + "/only.dll"), Bytes(10, 'o'));
}

TEST(VersionUpdate, EmptyFilesAndRemoteNames) {
    ServerFiles server;
    server.file("zero", "").file("dir with blank\\f 1.txt", "blank").list("zero\t1\r\ndir with blank\\f 1.txt\t1\r\n");
    WriteFileBytes(TestHome() + "/zero", "not empty before");
    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    const VersionUpdateOutcome out = RunUpdate(Config(ftp.Port()));
    ASSERT_TRUE(out.ok()) << out.reason.toStdString();
    EXPECT_TRUE(QFileInfo(TestHome() + "/zero").isFile());
    EXPECT_EQ(QFileInfo(TestHome() + "/zero").size(), 0);
    EXPECT_EQ(ReadFileBytes(TestHome() + "/dir with blank/f 1.txt"), "blank");
    // Remote names go in the system code page, percent-encoded, "/" for "\".
    EXPECT_EQ(FtpClient::RemoteUrlPath(QStringLiteral("模板\\空 1.txt")), "%C4%A3%B0%E5/%BF%D5%201.txt");
    EXPECT_EQ(FtpClient::RemoteUrlPath("a\\b#?.txt"), "a/b%23%3F.txt");
}

TEST(VersionUpdate, AMissingFileLeavesTheFolderAsItWas) {
    ServerFiles server;
    server.file("one.txt", "1").file("two\\2.txt", "2").file("four.txt", "4");
    server.list("one.txt\t1\r\ntwo\\2.txt\t1\r\nthree.txt\t1\r\nfour.txt\t1\r\n");
    WriteFileBytes(TestHome() + "/one.txt", "old one");
    const auto before = FolderSnapshot(TestHome());
    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    QList<int> percents;
    const VersionUpdateOutcome out = RunUpdate(Config(ftp.Port()), &percents);
    EXPECT_EQ(out.failure, UpdateFailure::Download);
    EXPECT_EQ(out.entry, "three.txt");
    EXPECT_EQ(out.code, 550);
    EXPECT_EQ(percents, (QList<int>{25, 50}));
    const QString status = UpdateStatusText(out);
    EXPECT_TRUE(status.startsWith("版本更新失败！")) << status.toStdString();
    EXPECT_TRUE(status.contains("three.txt")) << status.toStdString();
    EXPECT_TRUE(status.contains("550")) << status.toStdString();
    EXPECT_TRUE(UpdateMessageText(out).isEmpty());
    EXPECT_FALSE(UpdateEndsProgram(out));
    EXPECT_EQ(FolderSnapshot(TestHome()), before);
}

TEST(VersionUpdate, UnsafePathsAreRefusedBeforeAnyTransfer) {
    const char* paths[] = {"..\\x", "/etc/x", "C:\\x", "a\\..\\..\\x", "out\\x"};
    QDir(TestTempDir()).mkpath("outside");
    ASSERT_TRUE(QFile::link(TestTempDir() + "/outside", TestHome() + "/out"));
    for (const char* bad : paths) {
        ServerFiles server;
        server.file("fine.txt", "f").list(QByteArray("fine.txt\t1\r\n") + bad + "\t1\r\n");
        const auto before = FolderSnapshot(TestHome());
        FtpTestServer ftp(server.root);
        ASSERT_TRUE(ftp.Started());
        const VersionUpdateOutcome out = RunUpdate(Config(ftp.Port()));
        EXPECT_EQ(out.failure, UpdateFailure::UnsafePath) << bad;
        EXPECT_EQ(out.entry, QString::fromLatin1(bad));
        EXPECT_TRUE(UpdateStatusText(out).startsWith("版本更新失败！不安全的文件路径")) << bad;
        EXPECT_TRUE(UpdateStatusText(out).contains(QString::fromLatin1(bad))) << bad;
        EXPECT_FALSE(ftp.CommandLog().contains("fine.txt")) << bad;
        EXPECT_EQ(FolderSnapshot(TestHome()), before) << bad;
        EXPECT_TRUE(QDir(TestTempDir() + "/outside").isEmpty());
    }
}

TEST(VersionUpdate, AFailedMovePutsTheReplacedFilesBack) {
    struct Case {
        const char* name;
        QList<QPair<QString, QByteArray>> files;  // listed in this order
        std::function<void()> prepare;
    } cases[] = {
        // A folder to make where a file is.
        {"folder over a file",
         {{"a.txt", "new a"}, {"b.txt", "new b"}, {"clash\\c.txt", "c"}},
         [] { WriteFileBytes(TestHome() + "/clash", "a file"); }},
        // A file to put where a folder is.
        {"file over a folder",
         {{"a.txt", "new a"}, {"new\\deep\\d.txt", "d"}, {"b.txt", "new b"}, {"clash", "c"}},
         [] { QDir(TestHome()).mkpath("clash/inner"); }},
    };
    for (const Case& c : cases) {
        QDir(TestHome()).removeRecursively();
        QDir().mkpath(TestHome());
        ServerFiles server;
        QDir(server.root).removeRecursively();
        QByteArray list;
        for (const auto& f : c.files) {
            server.file(f.first, f.second);
            list += f.first.toLatin1() + "\t1\r\n";
        }
        server.list(list);
        WriteFileBytes(TestHome() + "/a.txt", "old a");
        c.prepare();
        const auto before = FolderSnapshot(TestHome());
        FtpTestServer ftp(server.root);
        ASSERT_TRUE(ftp.Started());
        const VersionUpdateOutcome out = RunUpdate(Config(ftp.Port()));
        EXPECT_EQ(out.failure, UpdateFailure::Install) << c.name;
        EXPECT_TRUE(out.entry.startsWith("clash")) << c.name;
        EXPECT_TRUE(UpdateStatusText(out).contains("原有文件已恢复")) << c.name;
        EXPECT_EQ(FolderSnapshot(TestHome()), before) << c.name;
        EXPECT_EQ(ReadFileBytes(TestHome() + "/a.txt"), "old a") << c.name;
    }
}

TEST(VersionUpdate, FailuresBeforeTheListEndTheProgram) {
    ServerFiles server;
    server.file("a.txt", "a").list("a.txt\t1\r\n");
    FtpTestServer ftp(server.root, "qomb", "S3cret-word");
    ASSERT_TRUE(ftp.Started());

    // A wrong password.
    VersionUpdateOutcome out = RunUpdate(Config(ftp.Port(), "qomb", "wrong-Pa55"));
    EXPECT_EQ(out.failure, UpdateFailure::Connect);
    EXPECT_EQ(UpdateMessageText(out), "网络连接异常，请检查是否能正确访问VESKA服务！");
    EXPECT_TRUE(UpdateEndsProgram(out));
    for (const QString& text : {UpdateMessageText(out), UpdateStatusText(out), out.reason})
        EXPECT_FALSE(text.contains("wrong-Pa55") || text.contains("S3cret-word")) << text.toStdString();

    // The right one works.
    out = RunUpdate(Config(ftp.Port(), "qomb", "S3cret-word"));
    EXPECT_TRUE(out.ok()) << out.reason.toStdString();

    // No list on the server.
    QFile::remove(server.root + "/versionnum");
    out = RunUpdate(Config(ftp.Port(), "qomb", "S3cret-word"));
    EXPECT_EQ(out.failure, UpdateFailure::ListDownload);
    EXPECT_EQ(UpdateMessageText(out), "网络连接异常，请检查是否能正确访问VESKA服务！");
    EXPECT_TRUE(UpdateEndsProgram(out));

    // Nobody listening.
    int freePort = 0;
    {
        FtpTestServer gone(server.root);
        freePort = gone.Port();
    }
    out = RunUpdate(Config(freePort));
    EXPECT_EQ(out.failure, UpdateFailure::Connect);
    EXPECT_TRUE(UpdateEndsProgram(out));
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/" + kUpdateStagingFolder));
}

TEST(VersionUpdate, AListWithoutEntriesFailsQuietly) {
    ServerFiles server;
    server.list("only lines\r\nwithout tabs\r\n");
    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    const VersionUpdateOutcome out = RunUpdate(Config(ftp.Port()));
    EXPECT_EQ(out.failure, UpdateFailure::NoEntries);
    EXPECT_TRUE(UpdateStatusText(out).startsWith("版本更新失败！"));
    EXPECT_TRUE(UpdateMessageText(out).isEmpty());
    EXPECT_FALSE(UpdateEndsProgram(out));
}

TEST(VersionUpdate, CancelLeavesTheFolderAsItWas) {
    ServerFiles server;
    QByteArray list;
    for (int i = 0; i < 20; ++i) {
        server.file(QString("f%1.bin").arg(i), Bytes(1000, char(i)));
        list += QString("f%1.bin\t1\r\n").arg(i).toLatin1();
    }
    server.list(list);
    WriteFileBytes(TestHome() + "/f0.bin", "old");
    const auto before = FolderSnapshot(TestHome());
    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    std::atomic<bool> cancel{false};
    VersionUpdateProgress report;
    report.progress = [&](int p) {
        if (p >= 20) cancel.store(true);
    };
    const VersionUpdateOutcome out = RunVersionUpdate(Config(ftp.Port()), cancel, report);
    EXPECT_EQ(out.failure, UpdateFailure::Cancelled);
    EXPECT_TRUE(UpdateStatusText(out).isEmpty());
    EXPECT_EQ(FolderSnapshot(TestHome()), before);
}

TEST(VersionUpdate, ALeftoverStagingFolderGoesFirst) {
    QDir(TestHome()).mkpath(kUpdateStagingFolder + "/new/stale");
    WriteFileBytes(TestHome() + "/" + kUpdateStagingFolder + "/new/stale/x", "x");
    ServerFiles server;
    server.file("a.txt", "a").list("a.txt\t1\r\n");
    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    EXPECT_TRUE(RunUpdate(Config(ftp.Port())).ok());
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/" + kUpdateStagingFolder));
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/stale"));
}

TEST(VersionUpdate, TheServerComesFromTheSettings) {
    struct Case {
        QStringList values;  // Address, Port, UserName, Password ("-" = not written)
        QString address;
        int port;
        QString user;
        QString password;
    } cases[] = {
        {{"-", "-", "-", "-"}, "127.0.0.1", 10021, "qomb", "qomb"},
        {{"10.1.2.3", "2121", "u", "p"}, "10.1.2.3", 2121, "u", "p"},
        {{"", "", "", ""}, "127.0.0.1", 10021, "qomb", "qomb"},
        {{"h", "70000", "-", "-"}, "h", 10021, "qomb", "qomb"},
        {{"h", "abc", "-", "-"}, "h", 10021, "qomb", "qomb"},
    };
    const QStringList keys = {"Address", "Port", "UserName", "Password"};
    for (const Case& c : cases) {
        DeleteSetting(kAppMain, kVersionServerSection);
        for (int i = 0; i < 4; ++i)
            if (c.values[i] != "-") SaveSetting(kAppMain, kVersionServerSection, keys[i], c.values[i]);
        const VersionServer s = ReadVersionServer();
        EXPECT_EQ(s.address, c.address);
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.userName, c.user);
        EXPECT_EQ(s.password, c.password);
    }
}

}  // namespace

namespace {

// A server that gives no length for its files (SIZE answered 502) and may
// send half a file followed by 226, as for a whole one.
TEST(VersionUpdate, AFileOfUnknownLengthIsCheckedAndAShortOneInstallsNothing) {
    struct Case {
        const char* mode;
        bool ok;
        const char* entry;   // the file the failure names
        const char* reason;  // in the status line
    } cases[] = {
        // The length comes from MLST instead: a whole file installs, a
        // short one fails the update.
        {"no-size", true, "", ""},
        {"no-size,half:b.txt", false, "b.txt", "收到 1500 字节，服务器上的文件有 3000 字节"},
        // Nothing says how long any file is: the list itself is not taken.
        {"no-size,no-mlst", false, "versionnum", "服务器没有告知文件的长度"},
        {"no-size,no-mlst,half:b.txt", false, "versionnum", "服务器没有告知文件的长度"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        QDir(TestHome()).removeRecursively();
        QDir().mkpath(TestHome());
        WriteFileBytes(TestHome() + "/b.txt", "a working old b");
        const auto before = FolderSnapshot(TestHome());
        ServerFiles server;
        server.file("a.txt", Bytes(2000, 'a')).file("b.txt", Bytes(3000, 'b')).list("a.txt\t1\r\nb.txt\t1\r\n");
        FtpTestServer ftp(server.root, "qomb", "qomb", 0, QString::fromLatin1(c.mode));
        ASSERT_TRUE(ftp.Started());
        const VersionUpdateOutcome out = RunUpdate(Config(ftp.Port()));
        EXPECT_EQ(out.ok(), c.ok) << UpdateStatusText(out).toStdString();
        if (c.ok) {
            // Every length came from MLST: SIZE said nothing.
            EXPECT_EQ(ReadFileBytes(TestHome() + "/b.txt"), Bytes(3000, 'b'));
            continue;
        }
        EXPECT_EQ(out.failure, UpdateFailure::Incomplete);
        EXPECT_EQ(out.entry, QString::fromLatin1(c.entry));
        const QString status = UpdateStatusText(out);
        EXPECT_TRUE(status.startsWith("版本更新失败！下载的文件“" + QString::fromLatin1(c.entry) + "”不完整"))
            << status.toStdString();
        EXPECT_TRUE(status.contains(QString::fromUtf8(c.reason))) << status.toStdString();
        EXPECT_FALSE(UpdateEndsProgram(out));
        EXPECT_EQ(FolderSnapshot(TestHome()), before);
        EXPECT_EQ(ReadFileBytes(TestHome() + "/b.txt"), "a working old b");
    }
    // A server that says the length and then sends half: libcurl's own check.
    ServerFiles server;
    server.file("b.txt", Bytes(3000, 'b')).list("b.txt\t1\r\n");
    FtpTestServer ftp(server.root, "qomb", "qomb", 0, QStringLiteral("half:b.txt"));
    ASSERT_TRUE(ftp.Started());
    const VersionUpdateOutcome out = RunUpdate(Config(ftp.Port()));
    EXPECT_EQ(out.failure, UpdateFailure::Download);
    EXPECT_EQ(out.entry, "b.txt");
    EXPECT_EQ(ReadFileBytes(TestHome() + "/b.txt"), "a working old b");
}

// What the next start finds of an install: the journal decides, and the
// staging folder stays while it holds something still needed.
TEST(VersionUpdate, TheNextStartSettlesWhatAnInstallLeft) {
    const QString staging = TestHome() + "/" + kUpdateStagingFolder;
    auto journalOf = [](bool installed) {
        UpdateJournal j;
        j.installed = installed;
        j.folders = {"made"};
        j.files = {{"kept.txt", true}, {"made/added.txt", false}};
        return WriteUpdateJournal(j);
    };
    // Killed half-way: kept.txt moved aside, its new version in place, the
    // added file not yet moved.
    QDir().mkpath(staging + "/old");
    QDir().mkpath(staging + "/new/made");
    QDir().mkpath(TestHome() + "/made");
    WriteFileBytes(staging + "/old/kept.txt", "old kept");
    WriteFileBytes(TestHome() + "/kept.txt", "new kept");
    WriteFileBytes(staging + "/new/made/added.txt", "new added");
    WriteFileBytes(staging + "/journal", journalOf(false));
    EXPECT_EQ(SettleUpdateStaging(TestHome()), QString());
    EXPECT_EQ(ReadFileBytes(TestHome() + "/kept.txt"), "old kept");
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/made"));
    EXPECT_FALSE(QFileInfo::exists(staging));

    // Killed after the last move: the new files stay.
    QDir().mkpath(staging + "/old");
    QDir().mkpath(TestHome() + "/made");
    WriteFileBytes(staging + "/old/kept.txt", "old kept");
    WriteFileBytes(TestHome() + "/kept.txt", "new kept");
    WriteFileBytes(TestHome() + "/made/added.txt", "new added");
    WriteFileBytes(staging + "/journal", journalOf(true));
    EXPECT_EQ(SettleUpdateStaging(TestHome()), QString());
    EXPECT_EQ(ReadFileBytes(TestHome() + "/kept.txt"), "new kept");
    EXPECT_EQ(ReadFileBytes(TestHome() + "/made/added.txt"), "new added");
    EXPECT_FALSE(QFileInfo::exists(staging));

    // A journal that cannot be read, or that names a path out of the
    // program folder: nothing is touched and the old files stay kept.
    const QByteArray bad[] = {
        "brelmio update journal 1\nstate installing\nreplace ../outside.txt\n",
        "brelmio update journal 1\nstate installing\nreplace /etc/passwd\n",
        "brelmio update journal 1\nstate installing\nreplace kept.txt",  // cut short
        "brelmio update journal 1\nstate half\n",
        "something else\n",
    };
    for (const QByteArray& journal : bad) {
        SCOPED_TRACE(journal.toStdString());
        QDir().mkpath(staging + "/old");
        WriteFileBytes(staging + "/old/kept.txt", "old kept");
        WriteFileBytes(staging + "/journal", journal);
        EXPECT_TRUE(SettleUpdateStaging(TestHome()).contains("更新日志")) << SettleUpdateStaging(TestHome()).toStdString();
        EXPECT_EQ(ReadFileBytes(staging + "/old/kept.txt"), "old kept");
        EXPECT_FALSE(ReadUpdateJournal(journal).has_value());
    }
    // A path through a link out of the program folder is refused too.
    QDir(TestTempDir()).mkpath("outside");
    WriteFileBytes(TestTempDir() + "/outside/victim.txt", "not ours");
    ASSERT_TRUE(QFile::link(TestTempDir() + "/outside", TestHome() + "/out"));
    {
        UpdateJournal outward;
        outward.files = {{"out/victim.txt", false}};
        WriteFileBytes(staging + "/journal", WriteUpdateJournal(outward));
    }
    EXPECT_TRUE(SettleUpdateStaging(TestHome()).contains("程序文件夹之外"));
    EXPECT_EQ(ReadFileBytes(TestTempDir() + "/outside/victim.txt"), "not ours");

    // A journal reads back as written.
    UpdateJournal j;
    j.installed = true;
    j.folders = {"模板", "模板/子"};
    j.files = {{"模板/子/a b.txt", false}, {"x.dll", true}};
    const std::optional<UpdateJournal> back = ReadUpdateJournal(WriteUpdateJournal(j));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(back->installed);
    EXPECT_EQ(back->folders, j.folders);
    ASSERT_EQ(back->files.size(), 2);
    EXPECT_EQ(back->files[0].path, j.files[0].path);
    EXPECT_FALSE(back->files[0].hadOriginal);
    EXPECT_TRUE(back->files[1].hadOriginal);
}

}  // namespace

namespace {

// An install of six files killed half-way: three replaced files moved aside
// (two of them with their new version in place), three added files, one of
// them still in new/.
struct HalfInstall {
    QString staging = TestHome() + "/" + kUpdateStagingFolder;
    UpdateJournal journal;
    HalfInstall() {
        QDir(TestHome()).removeRecursively();
        QDir().mkpath(staging + "/old/lib");
        QDir().mkpath(staging + "/new/lib");
        QDir().mkpath(TestHome() + "/lib");
        journal.folders = {"lib"};
        for (const char* name : {"a.txt", "b.txt", "lib/c.txt"}) {
            journal.files.append({name, true});
            WriteFileBytes(staging + "/old/" + name, QByteArray("old ") + name);
            WriteFileBytes(TestHome() + "/" + name, QByteArray("new ") + name);
        }
        for (const char* name : {"d.txt", "lib/e.txt", "lib/f.txt"}) {
            journal.files.append({name, false});
            WriteFileBytes(TestHome() + "/" + name, QByteArray("new ") + name);
        }
        // The last one has not left new/ yet.
        QFile::rename(TestHome() + "/lib/f.txt", staging + "/new/lib/f.txt");
    }
};

}  // namespace

// A journal that does not say it is whole (cut at a line end or inside a
// line, a line taken out) is refused and nothing is touched; whole, the same
// state rolls back.
TEST(VersionUpdate, AJournalCutAnywhereIsRefusedAndNothingMoves) {
    const QByteArray whole = WriteUpdateJournal(HalfInstall().journal);
    QList<qsizetype> cuts;
    for (qsizetype n = 0; n < whole.size(); ++n) {
        if (n > 0 && whole[n - 1] == '\n') cuts << n;      // at each line end
        else if (n > 0 && whole[n] == '\n') cuts << n - 1;  // inside each line
    }
    ASSERT_GE(cuts.size(), 2 * 8);
    auto refusedUntouched = [](const QByteArray& journal) {
        HalfInstall half;
        WriteFileBytes(half.staging + "/journal", journal);
        const auto before = FolderSnapshot(TestHome());
        EXPECT_FALSE(ReadUpdateJournal(journal).has_value());
        EXPECT_TRUE(SettleUpdateStaging(TestHome()).contains("更新日志"));
        EXPECT_EQ(FolderSnapshot(TestHome()), before);
    };
    for (const qsizetype n : cuts) {
        SCOPED_TRACE(whole.left(n).toStdString());
        refusedUntouched(whole.left(n));
    }
    // Whole lines taken out of the middle.
    QList<QByteArray> lines = whole.split('\n');
    for (qsizetype i = 2; i + 2 < lines.size(); ++i) {
        QList<QByteArray> fewer = lines;
        fewer.removeAt(i);
        SCOPED_TRACE(fewer.join('\n').toStdString());
        refusedUntouched(fewer.join('\n'));
    }
    // A journal of an earlier version says nothing of its end: refused while
    // files are still to be moved back.
    refusedUntouched("brelmio update journal 1\nstate installing\nreplace a.txt\nreplace b.txt\n");

    // Whole, the same state rolls back: every replaced file comes back,
    // every added one goes.
    HalfInstall half;
    WriteFileBytes(half.staging + "/journal", whole);
    EXPECT_EQ(SettleUpdateStaging(TestHome()), QString());
    EXPECT_EQ(ReadFileBytes(TestHome() + "/a.txt"), "old a.txt");
    EXPECT_EQ(ReadFileBytes(TestHome() + "/b.txt"), "old b.txt");
    EXPECT_EQ(ReadFileBytes(TestHome() + "/lib/c.txt"), "old lib/c.txt");
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/d.txt"));
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/lib/e.txt"));
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/lib/f.txt"));
    EXPECT_FALSE(QFileInfo::exists(half.staging));
    // An earlier version's journal of an install that ended asks only for
    // the clean-up, which needs none of its entries.
    HalfInstall ended;
    WriteFileBytes(ended.staging + "/journal", "brelmio update journal 1\nstate installed\nreplace a.txt\n");
    EXPECT_EQ(SettleUpdateStaging(TestHome()), QString());
    EXPECT_EQ(ReadFileBytes(TestHome() + "/a.txt"), "new a.txt");
    EXPECT_FALSE(QFileInfo::exists(ended.staging));
}

// A link anywhere in the staging folder (the folder itself, old/, a file
// in old/, new/) leads out of the program folder: the staging is refused
// as a damaged journal is, and nothing inside or outside is touched.  A
// link the install itself moved aside, leading inside, comes back.
TEST(VersionUpdate, LinksInTheStagingFolderAreNeverFollowed) {
    const QString staging = TestHome() + "/" + kUpdateStagingFolder;
    const QString outside = TestTempDir() + "/outside";
    UpdateJournal journal;
    journal.files = {{"a.txt", true}, {"d.txt", false}};
    const QByteArray journalBytes = WriteUpdateJournal(journal);
    // old/a.txt a link to `target`, with the program folder's "sub" a link
    // to a folder outside.
    auto throughFolderLink = [&](const QString& target) {
        return [&, target] {
            QDir().mkpath(staging + "/old");
            QDir().mkpath(outside + "/deep");
            WriteFileBytes(staging + "/journal", journalBytes);
            WriteFileBytes(outside + "/secret.txt", "outside a");
            ASSERT_TRUE(QFile::link(outside + "/deep", TestHome() + "/sub"));
            ASSERT_TRUE(QFile::link(target, staging + "/old/a.txt"));
        };
    };
    struct Case {
        const char* name;
        std::function<void()> plant;  // makes the staging with its link
    } cases[] = {
        {"the staging folder a link",
         [&] {
             QDir().mkpath(outside + "/old");
             WriteFileBytes(outside + "/journal", journalBytes);
             WriteFileBytes(outside + "/old/a.txt", "outside a");
             ASSERT_TRUE(QFile::link(outside, staging));
         }},
        {"old/ a link",
         [&] {
             QDir().mkpath(staging);
             WriteFileBytes(staging + "/journal", journalBytes);
             WriteFileBytes(outside + "/a.txt", "outside a");
             ASSERT_TRUE(QFile::link(outside, staging + "/old"));
         }},
        {"a file in old/ a link",
         [&] {
             QDir().mkpath(staging + "/old");
             WriteFileBytes(staging + "/journal", journalBytes);
             WriteFileBytes(outside + "/secret.txt", "outside a");
             ASSERT_TRUE(QFile::link(outside + "/secret.txt", staging + "/old/a.txt"));
         }},
        // The link's text stays inside; the kernel takes "sub" to the
        // outside folder first, and ".." from there.
        {"a file in old/ a link out through a folder link inside, relative", throughFolderLink("sub/../secret.txt")},
        {"a file in old/ a link out through a folder link inside, absolute",
         throughFolderLink(TestHome() + "/sub/../secret.txt")},
        {"new/ a link",
         [&] {
             QDir().mkpath(staging + "/old");
             WriteFileBytes(staging + "/journal", journalBytes);
             WriteFileBytes(staging + "/old/a.txt", "old a");
             WriteFileBytes(outside + "/d.txt", "outside d");
             ASSERT_TRUE(QFile::link(outside, staging + "/new"));
         }},
        {"the journal a link",
         [&] {
             QDir().mkpath(staging + "/old");
             WriteFileBytes(staging + "/old/a.txt", "old a");
             WriteFileBytes(outside + "/journal", journalBytes);
             ASSERT_TRUE(QFile::link(outside + "/journal", staging + "/journal"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(TestHome()).removeRecursively();
        QDir(outside).removeRecursively();
        QDir().mkpath(TestHome());
        QDir().mkpath(outside);
        WriteFileBytes(TestHome() + "/a.txt", "new a");
        WriteFileBytes(TestHome() + "/d.txt", "new d");
        c.plant();
        const auto inside = FolderSnapshot(TestHome());
        const auto beyond = FolderSnapshot(outside);
        const QString why = SettleUpdateStaging(TestHome());
        EXPECT_TRUE(why.contains("已损坏")) << why.toStdString();
        EXPECT_EQ(FolderSnapshot(TestHome()), inside);
        EXPECT_EQ(FolderSnapshot(outside), beyond);
        // Asked again, the same answer: the refusal holds at every start.
        EXPECT_EQ(SettleUpdateStaging(TestHome()), why);
    }

    // The program folder had a relative link that the install moved aside:
    // it comes back as it was.
    QDir(TestHome()).removeRecursively();
    QDir().mkpath(staging + "/old");
    WriteFileBytes(TestHome() + "/lib.so.1", "library");
    WriteFileBytes(TestHome() + "/lib.so", "new library");
    ASSERT_TRUE(QFile::link("lib.so.1", staging + "/old/lib.so"));
    UpdateJournal linked;
    linked.files = {{"lib.so", true}};
    WriteFileBytes(staging + "/journal", WriteUpdateJournal(linked));
    EXPECT_EQ(SettleUpdateStaging(TestHome()), QString());
    EXPECT_EQ(QFileInfo(TestHome() + "/lib.so").symLinkTarget(), QFileInfo(TestHome() + "/lib.so.1").absoluteFilePath());
    EXPECT_EQ(ReadFileBytes(TestHome() + "/lib.so"), "library");
    EXPECT_FALSE(QFileInfo::exists(staging));

    // One that reaches its file through a folder link of the program folder
    // and stays inside comes back too.
    QDir().mkpath(staging + "/old");
    QDir().mkpath(TestHome() + "/lib");
    ASSERT_TRUE(QFile::link("lib", TestHome() + "/libs"));
    ASSERT_TRUE(QFile::remove(TestHome() + "/lib.so"));  // the link restored above
    WriteFileBytes(TestHome() + "/lib.so", "new library");
    ASSERT_TRUE(QFile::link("libs/../lib.so.1", staging + "/old/lib.so"));
    WriteFileBytes(staging + "/journal", WriteUpdateJournal(linked));
    EXPECT_EQ(SettleUpdateStaging(TestHome()), QString());
    EXPECT_EQ(ReadFileBytes(TestHome() + "/lib.so"), "library");
    EXPECT_FALSE(QFileInfo::exists(staging));
}
