// The update window against a loopback FTP server: start-up with a pending
// update, a failed update, a wrong password, 取消 in the middle of a
// transfer, the window painting while the files come, and its pictures.
#include "update/ui/frmftp.h"
#include "ui_input.h"

#include "folder_snapshot.h"
#include "ftp_test_server.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "shell/program_end.h"
#include "shell/startup.h"
#include "test_env.h"
#include "update/program_launch.h"
#include "update/update_window.h"
#include "wait_limits.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

const QString kVersion = "ConOnline\\Version";

// The update runs on a thread of its own and the window follows it from its
// event loop: the tests wait, with a deadline, for the state they check
// (QTest::qWaitFor), never for a fixed time.

struct ServerFiles {
    QString root = TestTempDir() + "/ftp";
    ServerFiles& file(const QString& listed, const QByteArray& bytes) {
        const QString path = root + "/" + QString(listed).replace('\\', '/');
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

VersionUpdateConfig Config(int port, const QString& password = "qomb") {
    VersionUpdateConfig c;
    c.programFolder = TestHome() + "/";
    c.server.address = "127.0.0.1";
    c.server.port = port;
    c.server.password = password;
    c.pauseMs = 0;
    return c;
}

QString ScreenshotDir() {
    const QString dir = qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR");
    return dir.isEmpty() ? TestTempDir() : dir;
}

void Snap(QWidget& w, const QString& name) {
    QApplication::processEvents();
    const QImage image = w.grab().toImage();
    ASSERT_FALSE(image.isNull());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 4);
    ASSERT_TRUE(image.save(QDir(ScreenshotDir()).filePath(name)));
}

class FrmftpTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QFontDatabase::families().contains("WenQuanYi Micro Hei")) QApplication::setFont(QFont("WenQuanYi Micro Hei", 9));
        SaveSetting(kAppMain, kVersion, "append", "T");
    }
    void TearDown() override { QApplication::setFont(m_font); }
    QFont m_font = QApplication::font();
};

bool Blue(QLabel* label) { return label->styleSheet().contains("rgb(0, 0, 255)"); }

TEST_F(FrmftpTest, StartUpInstallsThePendingUpdateAndGoesOn) {
    ServerFiles server;
    server.file("a.txt", "new a").file("sub\\comp.ocx", "ocx").file("baktemp\\b.dat", "b");
    server.list("a.txt\t1\r\nsub\\comp.ocx\tx 1\r\nbaktemp\\b.dat\tx 1\r\nno tab\r\n");
    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    SaveSetting(kAppMain, kVersionServerSection, "Port", QString::number(ftp.Port()));
    ScopedScriptedPrompts prompts;
    auto previous = SetUpdateWindowFactory(&MakeUpdateWindow);
    EXPECT_TRUE(RunPendingUpdate());  // the frame loads next
    SetUpdateWindowFactory(previous);
    EXPECT_EQ(prompts.messages(), QStringList{"系统更新完毕！谢谢使用！"});
    EXPECT_EQ(prompts.asked().value(0).title, ProductTitle());
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, kVersion, "append"));
    EXPECT_EQ(ReadFileBytes(TestHome() + "/a.txt"), "new a");
    EXPECT_EQ(ReadFileBytes(TestHome() + "/sub/comp.ocx"), "ocx");
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/baktemp"));
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/versionnum"));
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/" + kUpdateStagingFolder));
    EXPECT_FALSE(ProgramEndRequested());
}

TEST_F(FrmftpTest, AFailedUpdateStaysOpenAndCancelEndsTheProgram) {
    ServerFiles server;
    server.file("one.txt", "1").file("two.txt", "2").file("four.txt", "4");
    server.list("one.txt\t1\r\ntwo.txt\t1\r\nthree.txt\t1\r\nfour.txt\t1\r\n");
    WriteFileBytes(TestHome() + "/one.txt", "old");
    const auto before = FolderSnapshot(TestHome());
    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    ScopedScriptedPrompts prompts;
    frmftp w;
    w.SetConfig(Config(ftp.Port()));
    w.show();
    EXPECT_EQ(w.windowTitle(), "版本初始化");
    EXPECT_FALSE(w.ProgressBar->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Outcome().failure == UpdateFailure::Download; }, kWaitLimitMs));
    const QString status = w.lblstas->text();
    EXPECT_TRUE(status.startsWith("版本更新失败！")) << status.toStdString();
    EXPECT_TRUE(status.contains("three.txt") && status.contains("550")) << status.toStdString();
    EXPECT_TRUE(prompts.messages().isEmpty());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(Blue(w.lbla) && Blue(w.lblb) && Blue(w.lblc));
    EXPECT_EQ(GetSetting(kAppMain, kVersion, "append"), "T");
    EXPECT_EQ(FolderSnapshot(TestHome()), before);
    Snap(w, "update-frmftp-failed.png");

    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_FALSE(w.isVisible());
}

// A failed update leaves "baktemp" while the window stays; closing the
// window by 取消 or by Esc deletes it.
TEST_F(FrmftpTest, BaktempGoesWhenAFailedUpdatesWindowCloses) {
    ServerFiles server;
    server.file("one.txt", "1");
    server.list("one.txt\t1\r\nmissing.txt\t1\r\n");
    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    const std::function<void(frmftp&)> ends[] = {
        [](frmftp& w) { QTest::mouseClick(w.cmdCancel, Qt::LeftButton); },
        [](frmftp& w) { PressKey(&w, Qt::Key_Escape); },
    };
    for (const auto& end : ends) {
        SaveSetting(kAppMain, kVersion, "append", "T");
        const QString folder = TestHome() + "/baktemp";
        QDir().mkpath(folder + "/old");
        WriteFileBytes(folder + "/old/left.dat", "left over");
        ScopedScriptedPrompts prompts;
        frmftp w;
        w.SetConfig(Config(ftp.Port()));
        w.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.Outcome().failure == UpdateFailure::Download; }, kWaitLimitMs));
        EXPECT_TRUE(QFileInfo::exists(folder + "/old/left.dat"));
        w.activateWindow();
        w.setFocus();
        end(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, kWaitLimitMs));
        EXPECT_FALSE(QFileInfo::exists(folder));
        EXPECT_EQ(w.lblstas->text(), "临时文件夹已经删除！");
        EXPECT_FALSE(w.Succeeded());
    }
}

TEST_F(FrmftpTest, AWrongPasswordEndsTheProgram) {
    ServerFiles server;
    server.file("a.txt", "a").list("a.txt\t1\r\n");
    FtpTestServer ftp(server.root, "qomb", "right");
    ASSERT_TRUE(ftp.Started());
    ScopedScriptedPrompts prompts;
    frmftp w;
    w.SetConfig(Config(ftp.Port(), "wrong"));
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, kWaitLimitMs));
    EXPECT_EQ(prompts.messages(), QStringList{"网络连接异常，请检查是否能正确访问VESKA服务！"});
    EXPECT_EQ(prompts.asked().value(0).title, "版本初始化");
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/a.txt"));
    EXPECT_EQ(GetSetting(kAppMain, kVersion, "append"), "T");
}

TEST_F(FrmftpTest, CancelDuringATransferPutsTheFolderBackAndEnds) {
    // The second file comes at 1 KB a second: its 200 KB take over three
    // minutes, so the window closes while it is still coming unless the
    // cancel waits for it.
    ServerFiles server;
    server.file("first.txt", "first").file("big.bin", QByteArray(200 * 1024, 'x')).file("last.txt", "l");
    server.list("first.txt\t1\r\nbig.bin\t1\r\nlast.txt\t1\r\n");
    WriteFileBytes(TestHome() + "/first.txt", "old first");
    const auto before = FolderSnapshot(TestHome());
    FtpTestServer ftp(server.root, "qomb", "qomb", 1024);
    ASSERT_TRUE(ftp.Started());
    ScopedScriptedPrompts prompts;
    frmftp w;
    w.SetConfig(Config(ftp.Port()));
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.ProgressBar->value() > 0; }, kWaitLimitMs));
    EXPECT_TRUE(w.IsUpdating());
    EXPECT_TRUE(w.ProgressBar->isVisible());
    EXPECT_EQ(w.ProgressBar->value(), 33);
    Snap(w, "update-frmftp-running.png");
    QTest::mouseClick(w.cmdCancel, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, kWaitLimitMs)) << "the window did not close after 取消";
    // It closed while big.bin was still coming, and asked for nothing after it.
    const QString log = ftp.CommandLog();
    EXPECT_FALSE(log.contains("big.bin completed=1")) << log.toStdString();
    EXPECT_FALSE(log.contains("last.txt")) << log.toStdString();
    EXPECT_TRUE(ProgramEndRequested());
    EXPECT_EQ(w.Outcome().failure, UpdateFailure::Cancelled);
    EXPECT_EQ(FolderSnapshot(TestHome()), before);
    EXPECT_EQ(GetSetting(kAppMain, kVersion, "append"), "T");
    EXPECT_TRUE(prompts.messages().isEmpty());
}

TEST_F(FrmftpTest, TheCloseBoxDuringATransferStopsWithoutEnding) {
    ServerFiles server;
    server.file("big.bin", QByteArray(200 * 1024, 'x')).list("big.bin\t1\r\n");
    FtpTestServer ftp(server.root, "qomb", "qomb", 50 * 1024);
    ASSERT_TRUE(ftp.Started());
    ScopedScriptedPrompts prompts;
    frmftp w;
    w.SetConfig(Config(ftp.Port()));
    w.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Blue(w.lblc); }, kWaitLimitMs));
    w.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, kWaitLimitMs));
    EXPECT_FALSE(ProgramEndRequested());  // start-up finds "append" still "T" and ends it
    EXPECT_EQ(GetSetting(kAppMain, kVersion, "append"), "T");
    EXPECT_FALSE(QFileInfo::exists(TestHome() + "/big.bin"));
}

TEST_F(FrmftpTest, TheWindowKeepsPaintingWhileFilesCome) {
    ServerFiles server;
    QByteArray list;
    for (int i = 0; i < 300; ++i) {
        server.file(QString("f%1.dat").arg(i), QByteArray(20 * 1024, char('a' + i % 26)));
        list += QString("f%1.dat\t1\r\n").arg(i).toLatin1();
    }
    server.list(list);
    FtpTestServer ftp(server.root);
    ASSERT_TRUE(ftp.Started());
    ScopedScriptedPrompts prompts;
    frmftp w;
    w.SetConfig(Config(ftp.Port()));
    w.show();
    // A 5 ms timer on the window's thread notes the progress bar each time
    // the window's event loop turns while the files come.  The window keeps
    // painting when the loop turns between the files: the bar is seen at
    // many values on the way.  Fetching the 300 files in one go on the
    // window's thread would let it see the bar only before and after.
    QList<int> seen;
    int ticks = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (!w.IsUpdating()) return;
        ++ticks;
        const int value = w.ProgressBar->value();
        if (seen.isEmpty() || seen.last() != value) seen << value;
    });
    probe.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isVisible(); }, kWaitLimitMs));
    EXPECT_TRUE(w.Succeeded());
    EXPECT_GT(ticks, 5);
    int between = 0;  // values seen strictly between the start and the end
    QStringList shown;
    for (int v : seen) {
        if (v > 0 && v < 100) ++between;
        shown << QString::number(v);
    }
    EXPECT_GE(between, 5) << "the bar was seen at " << shown.join(',').toStdString();
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << shown.join(',').toStdString();
    EXPECT_EQ(ReadFileBytes(TestHome() + "/f299.dat"), QByteArray(20 * 1024, char('a' + 299 % 26)));
}

TEST_F(FrmftpTest, TheButtons) {
    ScopedScriptedPrompts prompts;
    frmftp w;
    w.Timer1->stop();
    EXPECT_EQ(w.cmdCancel->text(), "取  消");
    QTest::mouseClick(w.cmdUpload, Qt::LeftButton);
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains("下载"));
    // No "UndoVersion.exe": the message; a plain program of the folder starts.
    QTest::mouseClick(w.cmdReturn, Qt::LeftButton);
    EXPECT_EQ(prompts.messages().value(1), ProgramStartErrorText(TestHome(), "UndoVersion.exe", "程序不存在"));
    const QString marker = TestTempDir() + "/undo.ran";
    WriteFileBytes(TestHome() + "/UndoVersion.exe", "#!/bin/sh\necho undo > '" + marker.toUtf8() + "'\n");
    QFile::setPermissions(TestHome() + "/UndoVersion.exe", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QTest::mouseClick(w.cmdReturn, Qt::LeftButton);
    EXPECT_EQ(prompts.messages().size(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(marker).size() > 0; }, kWaitLimitMs));
}

}  // namespace
