// The windows under a real window manager: a child window opened
// maximized fills the frame's client area, and the editor's field tree is
// at least its default width.  The offscreen platform hides what a window
// manager does, so the test starts an X server (Xvfb) with a small window
// manager (openbox), both Debian packages of scripts/deps.sh, and runs its
// checks in this program again on that display.  It skips when either is
// missing.
#include "editorwindow/ui/Formbm.h"
#include "platform/twips.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QSplitter>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTreeView>

namespace {

const char* const kChildFlag = "BRELMIO_WM_CHILD";

// Lets the window manager and the X server answer for `ms`.
void Settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(20);
    }
}

struct XServer {
    QProcess xvfb, wm;
    QString display;
    ~XServer() {
        for (QProcess* p : {&wm, &xvfb}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished(3000);
        }
    }
    bool start(QString* why) {
        const QString xvfbPath = QStandardPaths::findExecutable("Xvfb");
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (xvfbPath.isEmpty() || openbox.isEmpty()) {
            *why = "Xvfb or openbox is not installed (scripts/deps.sh installs both)";
            return false;
        }
        // Xvfb picks a free display and writes its number on fd 1.
        xvfb.start(xvfbPath, {"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
        if (!xvfb.waitForStarted(5000)) {
            *why = "Xvfb did not start";
            return false;
        }
        QDeadlineTimer deadline(10000);
        QByteArray out;
        while (!out.contains('\n') && !deadline.hasExpired()) {
            xvfb.waitForReadyRead(200);
            out += xvfb.readAllStandardOutput();
        }
        if (!out.contains('\n')) {
            *why = "Xvfb gave no display";
            return false;
        }
        display = ":" + QString::fromLatin1(out.trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        wm.setProcessEnvironment(env);
        wm.start(openbox, {"--sm-disable"});
        if (!wm.waitForStarted(5000)) {
            *why = "openbox did not start";
            return false;
        }
        QThread::msleep(800);
        return true;
    }
};

TEST(WindowManager, MaximizedChildWindowsFillTheFrameUnderOpenbox) {
    if (qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "the run on the X display itself";
    XServer x;
    QString why;
    if (!x.start(&why)) GTEST_SKIP() << why.toStdString();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kChildFlag, "1");
    // The X platform's D-Bus library keeps a buffer to the end, which the
    // leak checker of a sanitizer build would count against the run.
    env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + (env.contains("ASAN_OPTIONS") ? ":" : "") +
                                   "detect_leaks=0");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=WindowManagerChild.*", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// Runs only on the display the test above started.
TEST(WindowManagerChild, MaximizedEditorFillsTheClientAreaWithItsTree) {
    if (!qEnvironmentVariableIsSet(kChildFlag)) GTEST_SKIP() << "runs under the window manager only";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    SeedDefaults();
    MDIMainForm frame;
    frame.showMaximized();
    ASSERT_TRUE(frame.Load());
    Settle(1500);
    QMdiArea* area = frame.mdiArea();
    // The first child maximized, as a cataloguer works; the next ones open
    // maximized after it.
    if (QMdiSubWindow* first = area->currentSubWindow()) first->showMaximized();
    Settle(500);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        Formbm* w = OpenEditorWindow(EditorOpenRequest::Starting(EditorOpenRequest::Start::DefaultTemplate));
        ASSERT_TRUE(w);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(sub);
        if (!sub->isMaximized()) sub->showMaximized();
        Settle(1500);
        EXPECT_TRUE(sub->isMaximized());
        const QRect client = area->viewport()->rect();
        EXPECT_EQ(sub->geometry().size(), client.size())
            << "sub-window " << sub->width() << "x" << sub->height() << ", client area " << client.width() << "x"
            << client.height();
        EXPECT_GE(w->width(), client.width() - 16);
        EXPECT_GE(w->height(), client.height() - 60);
        EXPECT_GE(w->tvwdb->width(), TwipsToPixels(Formbm::DefaultTreeWidthTwips()) - 1);
        EXPECT_TRUE(w->tvwdb->isVisible());
    }
}

}  // namespace
