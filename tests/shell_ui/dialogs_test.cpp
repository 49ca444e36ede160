// The login dialog, the colour settings and the About box, driven through
// their widgets.
#include "localdb/local_schema.h"
#include "localdb/password_hash.h"
#include "platform/database.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "shell/ui/frmAbout.h"
#include "shell/ui/frmImage.h"
#include "shell/ui/frmLogin.h"
#include "shell/ui/frmcolor.h"
#include "test_env.h"
#include "ui_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace {

// ---- Login -----------------------------------------------------------------

class Login : public testing::Test {
protected:
    // Each test gets a newly created schema with two accounts: the administrator, and "editor"
    // with id 7 and right 0, the values LocalRightsAndRefusals expects back. The schema has to
    // exist before either row goes in. The low count of 10 keeps the hashing short.
    void SetUp() override {
        auto db = Database::Create(ProgramFolder() + kLocalDbFile);
        CreateLocalDatabaseSchema(*db);
        EnsureLocalAdministrator(*db, LocalAdminName(), LocalAdminPassword(), 10);
        db->Execute("insert into table_user (userid, username, password, userright) values (7, 'editor', ?, 0)",
                    {HashPassword("pw", 10)});
        // The dialog is given no database by its callers, so the process state is how this one
        // reaches it.
        AppState().db_local = db;
    }
    // The dialog is a shared instance, so without the reset its texts and flags would carry over
    // into the next test.
    void TearDown() override { frmLogin::ResetInstance(); }

    // Shows the dialog modally in `mode`; `drive` runs inside its event loop.
    static void ShowWith(frmLogin& dlg, LoginMode mode, std::function<void()> drive) {
        // The timer is queued before ShowModal blocks, so it fires once the dialog's own event
        // loop runs. Capturing by reference works because this frame stays alive until ShowModal
        // returns.
        QTimer::singleShot(0, [&] {
            drive();
            // Ends the loop when `drive` left the dialog open, for instance after a failed
            // expectation; otherwise ShowModal would not return and the test would hang.
            if (dlg.isVisible()) dlg.done(QDialog::Rejected);
        });
        dlg.ShowModal(mode);
    }
};

TEST_F(Login, LocalModeOpensWithTheAdministratorNameAndNoPassword) {
    ProcessState& s = AppState();
    frmLogin& dlg = frmLogin::Instance();
    ShowWith(dlg, LoginMode::LocalEditing, [&] {
        EXPECT_EQ(dlg.windowTitle(), "登录客户端临时库");
        EXPECT_EQ(dlg.m_txtUserName->text(), LocalAdminName());
        EXPECT_TRUE(dlg.m_txtPassword->text().isEmpty());
        EXPECT_TRUE(dlg.txtPassword2->text().isEmpty());
        // A child widget counts as visible only while its window is shown, so the visibility
        // checks have to run inside the modal loop.
        EXPECT_FALSE(dlg.m_Label1->isVisible());
        EXPECT_FALSE(dlg.txtPassword2->isVisible());
        EXPECT_EQ(dlg.lblusername->text(), "用户姓名：");
        EXPECT_EQ(dlg.lblpassword->text(), "口令：");
        EXPECT_EQ(dlg.m_txtPassword->echoMode(), QLineEdit::Password);
        // Enter presses 确认.
        QTest::keyClicks(dlg.m_txtPassword, LocalAdminPassword());
        PressKey(dlg.m_txtPassword, Qt::Key_Return);
    });
    // okflag is text, not a bool: "True" after a login, "False" after giving up, and empty only
    // where a test clears it.
    EXPECT_EQ(dlg.okflag, "True");
    EXPECT_FALSE(dlg.IsLoaded());
    EXPECT_EQ(s.str_username, LocalAdminName());
    EXPECT_EQ(s.n_userid, 1);
    EXPECT_EQ(s.n_userright, 2);
}

// Each case runs the click handler directly on a loaded dialog, without a modal loop. The first
// two differ only in the mode: right 0 is enough for local editing but is refused for local
// proofreading, although name and password are correct.
TEST_F(Login, LocalRightsAndRefusals) {
    ProcessState& s = AppState();
    struct Case {
        // -1 loads the dialog for local editing, 0 for local proofreading.
        int localedit;
        const char* name;
        const char* password;
        const char* message;  // nullptr: success
    } cases[] = {
        {-1, "editor", "pw", nullptr},
        {0, "editor", "pw", "权限不够"},
        {-1, "editor", "wrong", "错误的用户名或口令"},
        {-1, "", "pw", "请填写用户名和口令"},
        {0, "admin", "", "请填写用户名和口令"},
    };
    for (const auto& c : cases) {
        frmLogin& dlg = frmLogin::Instance();
        dlg.Load(c.localedit == -1 ? LoginMode::LocalEditing : LoginMode::LocalProofreading);
        // Cleared after Load, so that an empty value later shows that the refused click set
        // nothing.
        dlg.okflag.clear();
        ScopedScriptedPrompts prompts;
        dlg.txtUserName()->setText(c.name);
        dlg.txtPassword()->setText(c.password);
        dlg.cmdOK_Click();
        if (c.message) {
            EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf8(c.message)}) << c.name << c.localedit;
            EXPECT_TRUE(dlg.okflag.isEmpty());
            EXPECT_TRUE(dlg.IsLoaded());  // stays open
        } else {
            EXPECT_TRUE(prompts.messages().isEmpty());
            EXPECT_EQ(dlg.okflag, "True");
            EXPECT_EQ(s.n_userid, 7);
            EXPECT_EQ(s.n_userright, 0);
        }
        // Starts the next case with a new dialog, free of the texts and failed tries of this one.
        frmLogin::ResetInstance();
    }
}

TEST_F(Login, LocalCloseBoxAsksWhetherToGiveUp) {
    frmLogin& dlg = frmLogin::Instance();
    dlg.okflag.clear();
    ScopedScriptedPrompts prompts;
    // The answers are used up in order: the first close is answered No and keeps the dialog open,
    // the second is answered Yes and ends it.
    prompts.answer(vbNo).answer(vbYes);
    ShowWith(dlg, LoginMode::LocalProofreading, [&] {
        // close() returns only after the question has been answered, so visibility can be checked
        // on the next line.
        dlg.close();
        EXPECT_TRUE(dlg.isVisible());
        dlg.close();
        EXPECT_FALSE(dlg.isVisible());
    });
    EXPECT_EQ(prompts.messages(), (QStringList{"暂放弃登录？", "暂放弃登录？"}));
    EXPECT_EQ(prompts.asked()[0].style, vbYesNo);
    EXPECT_EQ(dlg.okflag, "False");
}

TEST_F(Login, CancelEmptiesTheRemoteCredentials) {
    ProcessState& s = AppState();
    s.str_remoteuser = "u";
    s.str_remotepassword = "p";
    frmLogin& dlg = frmLogin::Instance();
    // Set beforehand, together with the two credentials, so that the test can see the cancel reset
    // all three, even though the dialog is shown in a local mode.
    dlg.connectflag = true;
    ShowWith(dlg, LoginMode::LocalProofreading, [&] { PressKey(&dlg, Qt::Key_Escape); });
    EXPECT_EQ(dlg.okflag, "False");
    EXPECT_FALSE(dlg.connectflag);
    EXPECT_TRUE(s.str_remoteuser.isEmpty());
    EXPECT_TRUE(s.str_remotepassword.isEmpty());
}

TEST_F(Login, RemoteModeCollectsConfirmedCredentials) {
    ProcessState& s = AppState();
    frmLogin& dlg = frmLogin::Instance();
    // The caller fills the boxes first; touching them loads the dialog (in
    // the remote mode).
    dlg.connectflag = false;
    dlg.txtUserName()->setText("cataloguer");
    dlg.txtPassword()->clear();
    dlg.Label1()->setText("请输入demo的用户名和口令:");
    ScopedScriptedPrompts prompts;
    ShowWith(dlg, LoginMode::Remote, [&] {
        EXPECT_EQ(dlg.windowTitle(), "登录远程服务器");
        EXPECT_EQ(dlg.m_txtUserName->text(), "cataloguer");
        EXPECT_EQ(dlg.m_Label1->text(), "请输入demo的用户名和口令:");
        EXPECT_TRUE(dlg.txtPassword2->isVisible());
        EXPECT_EQ(dlg.okflag, "False");
        QTest::keyClicks(dlg.m_txtPassword, "secret");
        // Differs from the first entry only in the case of the last letter, so the comparison has
        // to be case-sensitive for this click to be refused.
        QTest::keyClicks(dlg.txtPassword2, "secreT");
        dlg.cmdOK->click();
        EXPECT_TRUE(dlg.isVisible());
        // setText replaces the wrong entry, where keyClicks would have added to it.
        dlg.txtPassword2->setText("secret");
        dlg.cmdOK->click();
    });
    // Two different passwords give the same message as an empty box. The single entry also shows
    // that the second, successful click asked nothing.
    EXPECT_EQ(prompts.messages(), QStringList{"请填写用户名和口令"});
    EXPECT_EQ(dlg.okflag, "True");
    EXPECT_TRUE(dlg.connectflag);
    EXPECT_EQ(s.str_remoteuser, "cataloguer");
    EXPECT_EQ(s.str_remotepassword, "secret");
}

TEST_F(Login, RemoteThirdMismatchClosesUnconfirmed) {
    frmLogin& dlg = frmLogin::Instance();
    dlg.connectflag = false;
    ScopedScriptedPrompts prompts;
    ShowWith(dlg, LoginMode::Remote, [&] {
        dlg.m_txtUserName->setText("u");
        dlg.m_txtPassword->setText("p");
        dlg.txtPassword2->setText("q");
        // The mismatch is left in place, so each click counts as one more failed try and the third
        // closes the dialog by itself.
        for (int i = 0; i < 3; ++i) dlg.cmdOK->click();
        EXPECT_FALSE(dlg.isVisible());
    });
    // Only the last message is compared, since the earlier tries leave messages of their own in
    // the list.
    EXPECT_EQ(prompts.messages().last(), "你已经3次将用户名和口令输入错误，欢迎你下次登录!");
    EXPECT_EQ(dlg.okflag, "False");
    EXPECT_FALSE(dlg.connectflag);
    // The next showing counts from 0 again; its close box asks nothing.
    prompts.clear();
    ShowWith(dlg, LoginMode::Remote, [&] {
        dlg.m_txtUserName->setText("u");
        dlg.m_txtPassword->setText("p");
        dlg.txtPassword2->setText("q");
        dlg.cmdOK->click();
        EXPECT_TRUE(dlg.isVisible());
        dlg.close();
        EXPECT_FALSE(dlg.isVisible());
    });
    EXPECT_EQ(prompts.messages(), QStringList{"请填写用户名和口令"});
    EXPECT_FALSE(dlg.connectflag);
}

// ---- Colours -------------------------------------------------------------------

TEST(Colours, ChangeIsStoredAndUsedByTheNextWindow) {
    LoadColourSettings();
    frmcolor dlg;
    // Fatal, because the checks below dereference the items of row 8.
    ASSERT_EQ(dlg.fg3->rowCount(), 9);
    EXPECT_EQ(dlg.windowTitle(), "颜色设置窗体");
    EXPECT_EQ(dlg.fg3->horizontalHeaderItem(0)->text(), "特性");
    EXPECT_EQ(dlg.fg3->item(0, 0)->text(), "必备简编字段背景色");
    EXPECT_EQ(dlg.fg3->item(8, 0)->text(), "警告行背景色");
    EXPECT_EQ(dlg.fg3->item(0, 1)->background().color(), QColor(0xBB, 0xC7, 0xFD));
    // Right after loading the current row is the warning colour.
    ScopedScriptedPrompts prompts;
    prompts.answerColour(0x0000FF);  // red
    dlg.OKButton->click();
    // Colours are kept with red in the lowest byte, so 0x0000FF is QColor(255, 0, 0), and the
    // setting holds the same number as decimal text, "255".
    EXPECT_EQ(AppState().n_warncolor, 0x0000FFu);
    EXPECT_EQ(GetSetting(kAppMy, "colorset", "warncolor"), "255");
    EXPECT_EQ(dlg.fg3->item(8, 1)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(prompts.asked()[0].kind, AskedPrompt::Colour);

    // Another row; a cancelled colour dialog changes nothing.
    dlg.fg3->setCurrentCell(6, 0);
    prompts.answerCancel();
    dlg.OKButton->click();
    // Still the value from before the cancelled dialog; the next answer then changes the same row
    // to green.
    EXPECT_EQ(AppState().n_selbackcolor, 0xFFFF00u);
    prompts.answerColour(0x00FF00);
    dlg.OKButton->click();
    EXPECT_EQ(AppState().n_selbackcolor, 0x00FF00u);
    // OKButton stores each colour at once, so leaving through CancelButton takes nothing back, as
    // the new window below shows.
    dlg.CancelButton->click();

    // The next window, and the next start, read the new values.
    frmcolor next;
    EXPECT_EQ(next.fg3->item(6, 1)->background().color(), QColor(0, 255, 0));
    // Drops the values in memory, so that the ones compared below can only have come from the
    // settings store.
    ResetAppState();
    LoadColourSettings();
    EXPECT_EQ(AppState().n_warncolor, 0x0000FFu);
    EXPECT_EQ(AppState().n_selbackcolor, 0x00FF00u);
}

TEST(Colours, NoCurrentRowAsksToChooseOne) {
    frmcolor dlg;
    // Takes away the current row that loading sets, which OKButton would otherwise use.
    dlg.fg3->setCurrentCell(-1, -1);
    ScopedScriptedPrompts prompts;
    dlg.OKButton->click();
    EXPECT_EQ(prompts.messages(), QStringList{"请选择欲设置项"});
    // The refusal comes before anything is written, so not even the settings section exists.
    EXPECT_FALSE(SettingKeyExists(kAppMy, "colorset"));
}

// ---- About -----------------------------------------------------------------------

TEST(About, ShowsVersionScrollsAndHasNoSystemInformation) {
    frmAbout box;
    EXPECT_EQ(box.windowTitle(), "About Brelmio");
    EXPECT_EQ(box.lblTitle->text(), "Brelmio");
    EXPECT_EQ(box.lblVersion->text(), "版本： 3.3.9");
    EXPECT_TRUE(box.Timer1->isActive());
    EXPECT_EQ(box.Timer1->interval(), 10);
    EXPECT_GT(box.rtx->height(), box.Picture1->height());
    EXPECT_TRUE(box.rtx->text().contains("#0000ff"));
    const int start = box.rtx->y();
    // No event loop runs here, so the timer does not fire by itself and the direct calls are the
    // only steps. 700 calls move the text by 1400 units, 2 a call, and the integer division by 15
    // makes that 93 pixels.
    for (int i = 0; i < 700; ++i) box.Timer1_Timer();
    EXPECT_EQ(box.rtx->y(), start - 1400 / 15);
    // The text now rests: had it gone on by 2 units a call, 61 more calls would have put it at
    // 1522 / 15 = 101 pixels.
    for (int i = 0; i < 61; ++i) box.Timer1_Timer();
    EXPECT_EQ(box.rtx->y(), start - 1400 / 15);
    // The 62nd call ends the rest and starts the scroll again near the top, at 32 / 15 = 2 pixels
    // above the start.
    box.Timer1_Timer();
    EXPECT_EQ(box.rtx->y(), start - 32 / 15);

    ScopedScriptedPrompts prompts;
    box.cmdSysInfo->click();
    EXPECT_EQ(prompts.messages(), QStringList{"System Information Is Unavailable At This Time"});
    EXPECT_EQ(prompts.asked()[0].title, "Brelmio");
    box.cmdOK->click();
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

// ---- Splash ------------------------------------------------------------------------

TEST(Splash, PictureByScreenAndOneEndByKeyOrClick) {
    // The path depends on the screen size alone, so it can be checked without showing a window.
    EXPECT_EQ(frmImage::PicturePath(QSize(800, 600)), ProgramFolder() + "new1.jpg");
    EXPECT_EQ(frmImage::PicturePath(QSize(1280, 800)), ProgramFolder() + "new.jpg");
    // Counts the calls of the splash's follow-up. It is declared before the splash because the
    // callback holds a reference to it.
    int shown = 0;
    frmImage splash([&] { ++shown; });
    EXPECT_EQ(splash.Timer1->interval(), 9000);
    EXPECT_TRUE(splash.Timer1->isActive());
    splash.show();
    PressKey(&splash, Qt::Key_Space);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(splash.isVisible());
    // A timer left running would reach its 9000 ms after the key had already ended the splash.
    EXPECT_FALSE(splash.Timer1->isActive());
    splash.Finish();  // a later click or the timer shows nothing twice
    EXPECT_EQ(shown, 1);
}

}  // namespace
