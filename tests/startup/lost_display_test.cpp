// The program on a display of its own that goes away under it: the program
// ends (the windowing library ends it with exit()), without a crash, and
// closes its databases first.
#include "probe_start.h"
#include "platform/settings_store.h"
#include "test_desktop.h"
#include "wait_limits.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace {

class LostDisplay : public ProbeStartTest {
protected:
    // Whether a window captioned with `caption` is on the display.
    static bool WindowShown(const QString& display, const QString& caption) {
        QProcess info;
        info.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), display, QStringLiteral("-root"),
                                                QStringLiteral("-tree")});
        return info.waitForFinished(kWaitLimitMs) && QString::fromUtf8(info.readAllStandardOutput()).contains(caption);
    }

    // The journal files SQLite keeps beside an open database in WAL mode:
    // deleted when its last connection closes cleanly.
    static QStringList Journals(const QString& database) {
        QStringList out;
        for (const char* suffix : {"-wal", "-shm"})
            if (QFileInfo::exists(database + suffix)) out << database + suffix;
        return out;
    }
};

TEST_F(LostDisplay, TheProgramEndsWithoutACrashAndWithItsDatabasesClosed) {
    SettingsStore::resetInstance();  // the program is the settings' only user
    TestDesktop desktop;
    QString why;
    ASSERT_TRUE(desktop.Start(&why)) << why.toStdString();
    QProcessEnvironment onDisplay;
    onDisplay.insert("DISPLAY", desktop.Display());
    onDisplay.insert("QT_QPA_PLATFORM", "xcb");
    onDisplay.insert("QT_XCB_GL_INTEGRATION", "none");
    auto program = Start(QStringLiteral("brelmio"), onDisplay);

    // The frame is up, on the local database.
    const QString database = ProgramFolder() + kLocalDbFile;
    QDeadlineTimer deadline(kWaitLimitMs);
    while (!(WindowShown(desktop.Display(), QStringLiteral("Brelmio V")) && !Journals(database).isEmpty())) {
        ASSERT_EQ(program->state(), QProcess::Running) << program->readAllStandardError().toStdString();
        ASSERT_FALSE(deadline.hasExpired()) << "no frame on the display";
        // Polls: the program gives no other sign of its frame.
        QThread::msleep(100);
    }
    ASSERT_FALSE(Journals(SettingsStore::DefaultPath()).isEmpty()) << "the settings are open";

    desktop.KillXServer();
    ASSERT_TRUE(program->waitForFinished(kWaitLimitMs));
    const QString errors = QString::fromLocal8Bit(program->readAllStandardError());
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(program->exitCode(), 1) << errors.toStdString();
    EXPECT_FALSE(errors.contains("Sanitizer")) << errors.toStdString();
    // Closed cleanly: the journals were written back and deleted.
    EXPECT_EQ(Journals(database), QStringList());
    EXPECT_EQ(Journals(SettingsStore::DefaultPath()), QStringList());
}

}  // namespace
