// The Explain window, opened from the host dialog's "主机信息" against the
// test union catalogue server, and its screenshot.
#include "../config/config_fixtures.h"
#include "../config_ui/ui_helpers.h"
#include "../search/z_test_support.h"
#include "config/ui/frmconnect.h"
#include "platform/user_prompts.h"
#include "searchwindow/ui/frmExplain.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTcpServer>

using namespace uitest;
using namespace ztest;

namespace {

// The port is an argument because it is known only once the server listens, so start the server
// first and open the window afterwards.
void WriteUnionCN(int port) {
    fixtures::WriteHost("UnionCN", {{"name", "UnionCN"}, {"URL", "127.0.0.1"}, {"port", QString::number(port)},
                                    {"language", "GBK"}, {"version", "3"}, {"checkuser", "False"},
                                    {"checkpasswd", "False"}, {"database", "demo_cn"}});
}

// Looks only at the direct children of the first top-level item, by exact text in column 0. An
// empty tree or an unknown name gives null, which callers must check.
QTreeWidgetItem* FindHost(frmconnect& dlg, const QString& name) {
    QTreeWidgetItem* root = dlg.trehost1->topLevelItem(0);
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->text(0) == name) return root->child(i);
    return nullptr;
}

TEST(frmExplainUi, HostDialogShowsTheFirstDescriptionAndPagesToTheEnd) {
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    WriteUnionCN(server.port());
    ScopedScriptedPrompts prompts;

    QString first, status;
    QStringList seen;
    bool nextEnabled = false;
    frmconnect dlg(nullptr, ExplainOpenerWith({}));
    // Registered before exec(), which blocks until the dialog closes. The inner handler is
    // likewise set before the click that opens the second window.
    WhenModal<frmconnect>([&](frmconnect* d) {
        QTreeWidgetItem* host = FindHost(*d, "UnionCN");
        if (host) ClickItem(d->trehost1, host);
        EXPECT_TRUE(d->cmdexplain->isEnabled());
        WhenModal<frmExplain>([&](frmExplain* e) {
            EXPECT_EQ(e->windowTitle(), "explain");
            WaitFor([&] { return !e->Label1->text().isEmpty(); });
            // Kept in locals of the test because the expectations on them run after both dialogs
            // have closed.
            first = e->Label1->text();
            status = e->staexplain->currentMessage();
            nextEnabled = e->cmdnext->isEnabled();
            seen << first;
            // Pages until the end message arrives; the limit of 10 clicks stops the loop if it
            // never does. The click that raises the message adds nothing to the list, so three
            // descriptions give three entries from three clicks.
            for (int i = 0; i < 10 && prompts.messages().isEmpty(); ++i) {
                QTest::mouseClick(e->cmdnext, Qt::LeftButton);
                if (prompts.messages().isEmpty()) seen << e->Label1->text();
            }
            QTest::mouseClick(e->cmdback, Qt::LeftButton);
        });
        QTest::mouseClick(d->cmdexplain, Qt::LeftButton);
        // Ends dlg.exec(), without which the test would hang.
        d->reject();
    });
    dlg.exec();

    EXPECT_TRUE(first.contains("demo_cn")) << first.toStdString();
    EXPECT_EQ(status, "");
    EXPECT_TRUE(nextEnabled);
    EXPECT_GE(seen.size(), 3);
    // Compares the whole list, so a second message, even one raised by the cmdback click, fails
    // too.
    EXPECT_EQ(prompts.messages(), QStringList{"无下一条记录"});
    // Each step showed another description.
    EXPECT_EQ(seen.removeDuplicates(), 0);
}

TEST(frmExplainUi, SilentHostEndsWithConnectionBroken) {
    // Listens but never reads or writes, so a client can connect yet gets no answer. Port 0 lets
    // the system pick a free port.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    WriteUnionCN(silent.serverPort());
    frmExplain w("UnionCN", nullptr, 150);
    w.show();
    // Checked before any event loop runs, so the waiting text must already be set when show()
    // returns.
    EXPECT_EQ(w.staexplain->currentMessage(), "正在返回数据,请等侯.....");
    EXPECT_FALSE(w.cmdnext->isEnabled());
    EXPECT_FALSE(w.cmdup->isEnabled());
    ASSERT_TRUE(WaitFor([&] { return w.staexplain->currentMessage() == "连接中断"; }, kWaitLimitMs));
    EXPECT_FALSE(w.cmdnext->isEnabled());
    EXPECT_EQ(w.Label1->text(), "");
}

// The picture of the window showing a description.
TEST(SearchScreenshots, Explain) {
    ASSERT_TRUE(QFontDatabase::families().contains("WenQuanYi Micro Hei")) << "fonts-wqy-microhei is not installed";
    UseChineseFont();
    TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    WriteUnionCN(server.port());
    frmExplain w("UnionCN");
    w.resize(520, 340);
    w.show();
    ASSERT_TRUE(WaitFor([&] { return !w.Label1->text().isEmpty(); }));
    // Lets pending layout and paint events run, so the grab includes the text that has just
    // arrived.
    QApplication::processEvents();
    const QImage shot = w.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    QStringList dirs{BuildPath("screenshots")};
    const QString extra = qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR");
    // An unset variable reads as empty, leaving just the build folder.
    if (!extra.isEmpty()) dirs << extra;
    for (const QString& dir : dirs) {
        // The result is not checked here; a folder that could not be made shows up as a failed
        // save, and the remaining folders are still tried.
        QDir().mkpath(dir);
        EXPECT_TRUE(shot.save(dir + "/search-explain.png")) << dir.toStdString();
    }
}

}  // namespace
