// A login dialog's answer is its own showing's.  校对临时库记录 for a user
// without the right asks for a new login; that dialog closed by its close
// box asks "暂放弃登录？", never taking the answer an earlier login (local
// or remote, in the same search window) left, and the proof-reading list
// opens only for a user who has the right.  A host that asks for a login
// connects nothing when its dialog is closed by its close box after an
// earlier remote login was confirmed.
#include "local_ui_fixture.h"

#include "../searchwindow_ui/menu_input.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "wait_limits.h"

#include <QMdiArea>
#include <QToolBar>
#include <QToolButton>
#include <QTest>

namespace {

using namespace lltest;

class LoginAnswerTest : public LocalUiTest {
protected:
    // Types into the shown dialog's boxes and clicks 确认.
    static void TypeAndConfirm(frmLogin& dlg, const QString& name, const QString& password) {
        dlg.txtUserName()->clear();
        QTest::keyClicks(dlg.txtUserName(), name);
        QTest::keyClicks(dlg.txtPassword(), password);
        if (dlg.txtPassword2->isVisible()) QTest::keyClicks(dlg.txtPassword2, password);
        QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    }
    // A click on search window 1's toolbar key `key` (登录远程服务器 is a
    // toolbar key only: its menu item is hidden).
    void ClickKey(const char* key) {
        frmqueryresult* w1 = Window1();
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w1->parentWidget()));
        QAction* a = w1->Button(QLatin1String(key));
        ASSERT_TRUE(a);
        for (QToolBar* bar : w1->findChildren<QToolBar*>())
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)); button && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                QApplication::processEvents();
                return;
            }
        FAIL() << "no toolbar key " << key;
    }
    void Choose(QAction* item) {
        frmqueryresult* w1 = Window1();
        frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w1->parentWidget()));
        ASSERT_TRUE(menutest::ClickMenuItem(frame->menuBar(), item));
    }
};

TEST_F(LoginAnswerTest, TheCloseBoxOfTheProofReadingLoginIsAskedAboutAfterAnEarlierLogin) {
    // C has a finished record waiting for proof-reading: a list would open.
    AddRecord(userC, QStringLiteral("Waiting"), 2);
    struct Case {
        const char* name;
        std::function<void()> login;
    };
    const Case cases[] = {
        {"after a local login as A (right 1)", [this] { Choose(Window1()->mnuloglocale); }},
        {"after a confirmed remote login", [this] { ClickKey("login"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogIn(userA, 1);
        AppState().str_username = QStringLiteral("usera");
        frmqueryresult* w1 = Window1();
        ASSERT_TRUE(w1);
        AnswerModal<frmLogin>([](frmLogin& dlg) {
            if (dlg.LocalMode()) TypeAndConfirm(dlg, QStringLiteral("usera"), QStringLiteral("pa"));
            else TypeAndConfirm(dlg, QStringLiteral("remote"), QStringLiteral("secret"));
        });
        c.login();
        ASSERT_EQ(AppState().n_userid, userA);

        // 校对临时库记录: Yes to a new login, then the login dialog's close
        // box, and Yes to giving the login up.
        const int windows = frame->frm_querywin.size();
        prompts.clear();
        prompts.answer(vbYes).answer(vbYes);
        bool shown = false;
        AnswerModal<frmLogin>([&shown](frmLogin& dlg) {
            shown = dlg.isVisible() && dlg.windowTitle() == QStringLiteral("登录客户端临时库");
            dlg.close();
        });
        Choose(w1->mnuCheckData);
        EXPECT_TRUE(shown);
        EXPECT_EQ(prompts.messages(),
                  (QStringList{QStringLiteral("权限不够，是否重新登录？"), QStringLiteral("暂放弃登录？")}));
        EXPECT_EQ(frame->frm_querywin.size(), windows);  // no proof-reading list opened
        EXPECT_EQ(AppState().n_userid, userA);
        EXPECT_EQ(AppState().n_userright, 1);
    }
}

// A proof-reading login dialog closed with No to "暂放弃登录？" stays open;
// a right-2 user typed in then gets the list, and the list is that user's.
TEST_F(LoginAnswerTest, TheListOpensForTheUserWhoLoggedInWithTheRight) {
    AddRecord(userC, QStringLiteral("Waiting"), 2);
    LogIn(userA, 1);
    frmqueryresult* w1 = Window1();
    ASSERT_TRUE(w1);
    prompts.answer(vbYes).answer(vbNo);
    AnswerModal<frmLogin>([](frmLogin& dlg) {
        dlg.close();
        if (!dlg.isVisible()) return;  // the answer No kept it open
        TypeAndConfirm(dlg, QStringLiteral("userb"), QStringLiteral("pb"));
    });
    const int windows = frame->frm_querywin.size();
    Choose(w1->mnuCheckData);
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("权限不够，是否重新登录？"), QStringLiteral("暂放弃登录？")}));
    ASSERT_EQ(frame->frm_querywin.size(), windows + 1);
    EXPECT_EQ(AppState().n_userid, userB);
    EXPECT_EQ(SearchWindowAt(frame->frm_querywin.size() - 1)->flag_ownrecords, 0);
}

TEST_F(LoginAnswerTest, TheCloseBoxOfAHostsLoginDialogConnectsNothingAfterAnEarlierLogin) {
    ForgetRunLogins();
    // UnionCN asks for a login; the server knows demo/demo.
    ztest::TestServer server;
    ASSERT_TRUE(stest::StartUnionCN(server, QStringLiteral("alpha"), 3,
                                    {QStringLiteral("--user"), QStringLiteral("demo:demo:cataloger 2")},
                                    {{QStringLiteral("checkuser"), QStringLiteral("False")}}));
    frmqueryresult* w1 = Window1();
    ASSERT_TRUE(w1);
    auto inits = [&server] {
        QStringList out;
        for (const QString& l : server.log())
            if (l.startsWith(QLatin1String("init "))) out << l.section(QLatin1Char(' '), 0, 1);
        return out;
    };

    // An earlier remote login, confirmed.
    AnswerModal<frmLogin>([](frmLogin& dlg) { TypeAndConfirm(dlg, QStringLiteral("earlier"), QStringLiteral("pw")); });
    ClickKey("login");
    ASSERT_EQ(AppState().str_remoteuser, QStringLiteral("earlier"));

    // 连接 › 缺省连接: the host's login dialog, closed by its close box.
    QString caption;
    AnswerModal<frmLogin>([&caption](frmLogin& dlg) {
        caption = dlg.Label1()->text();
        dlg.close();
    });
    Choose(w1->mnucondefault);
    EXPECT_EQ(caption, QStringLiteral("请输入UnionCN的用户名和口令:"));
    EXPECT_EQ(w1->session().Connection(0).Client()->Tag(), ConnState::LoginCancelled);

    // The next connection, confirmed as demo, is the first the server sees.
    AnswerModal<frmLogin>([](frmLogin& dlg) { TypeAndConfirm(dlg, QStringLiteral("demo"), QStringLiteral("demo")); });
    Choose(w1->mnucondefault);
    ASSERT_FALSE(server.waitForLine(QStringLiteral("init user=demo"), kWaitLimitMs).isEmpty()) << server.log().join('\n').toStdString();
    EXPECT_EQ(inits(), QStringList{QStringLiteral("init user=demo")});
    ForgetRunLogins();
}

}  // namespace
