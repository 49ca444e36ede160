// The editor's submit command (提交, Ctrl+T) on the offscreen window against
// the test union catalogue server.
#include "shell/ui/frmLogin.h"
#include "submission/submission_session.h"
#include "submission/ui/submission_window.h"
#include "submission_ui_support.h"
#include "z_test_support.h"

#include <QLabel>
#include <QLineEdit>

namespace {

class SubmitCommandTest : public subtest::SubmissionWindowTest {
protected:
    void SetUp() override {
        subtest::SubmissionWindowTest::SetUp();
        if (HasFatalFailure()) return;
        RegisterSubmitCommand();
    }
};

TEST_F(SubmitCommandTest, CtrlTSendsAUnionRecordsHoldingsAndTheAnswerWritesTheNumber) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    ASSERT_FALSE(host.isEmpty());
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("port"), QString::number(server.port()));
    SaveSetting(kAppMain, QStringLiteral("Hosts\\") + host, QStringLiteral("checkuser"), QStringLiteral("True"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaulthost1"), QStringLiteral("True"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("localehost"), QStringLiteral("False"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("localedb"), QStringLiteral("False"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("localetarget"), QString());
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"), QStringLiteral("GBK"));

    Formbm* w = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                 {"099", "  ", "|aVSK 0000000077"},
                                                 {"200", "1 ", "|a馆藏测试"}}),
                           "cnmarc");
    ASSERT_TRUE(w);
    prompts.answer(vbYes);
    ASSERT_TRUE(w->Form_KeyDown(Qt::Key_T, Qt::ControlModifier));
    ASSERT_TRUE(ztest::WaitFor([&] {
        for (const AskedPrompt& a : prompts.asked())
            if (a.text.startsWith("记录上载成功")) return true;
        return false;
    }, 20000)) << server.log().join('\n').toStdString();
    EXPECT_EQ(prompts.asked().first().text, "是否要新增馆藏？");
    EXPECT_FALSE(server.waitForLine("update db=demo_cn action=1 syntax=1.2.840.10003.5.1 info=01").isEmpty());
    const colfield& record = w->state.Mcolfield_allRecord;
    QString f001, f099;
    for (int i = 1; i <= record.count(); ++i) {
        if (record.Item(i).id == "001") f001 = record.Item(i).content;
        if (record.Item(i).id == "099") f099 = record.Item(i).content;
    }
    EXPECT_TRUE(f001.startsWith("CAL ")) << f001.toStdString();
    EXPECT_EQ(f099, "|a" + f001);
    EXPECT_TRUE(w->mnuSubmit->isVisible());
    EXPECT_EQ(SubmissionSessionOf(*w).ZClient1->Tag(), "2");
    w->UnloadSelf();
    Settle();
}

// 登录远程服务器 with an account whose password is not remembered: the next
// upload inits with it unasked, and no password reaches the settings.
TEST_F(SubmitCommandTest, RemoteLogInAccountServesTheNextUpload) {
    ztest::TestServer server;
    ASSERT_TRUE(server.start({"--demo"}));
    const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1\\"), QStringLiteral("hostname"));
    const QString section = QStringLiteral("Hosts\\") + host;
    SaveSetting(kAppMain, section, QStringLiteral("port"), QString::number(server.port()));
    SaveSetting(kAppMain, section, QStringLiteral("checkuser"), QStringLiteral("False"));
    SaveSetting(kAppMain, section, QStringLiteral("checkpasswd"), QStringLiteral("False"));
    SaveSetting(kAppMain, section, QStringLiteral("mempasswd"), QStringLiteral("False"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaulthost1"), QStringLiteral("True"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("localehost"), QStringLiteral("False"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("localedb"), QStringLiteral("False"));
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("localetarget"), QString());
    SaveSetting(kAppMy, QStringLiteral("uploadtarget"), QStringLiteral("defaultlan"), QStringLiteral("GBK"));

    Formbm* w = OpenRecord(MakeRecord("cnmarc", {{"000", "", "nam0   "},
                                                 {"099", "  ", "|aVSK 0000000078"},
                                                 {"200", "1 ", "|a登录测试"}}),
                           "cnmarc");
    ASSERT_TRUE(w);
    int logins = 0;
    QString caption;
    QTimer driver;
    driver.setInterval(5);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        frmLogin& dlg = frmLogin::Instance();
        if (!dlg.isVisible()) return;
        ++logins;
        caption = dlg.Label1()->text();
        dlg.txtUserName()->setText("demo");
        dlg.txtPassword()->setText("demo");
        dlg.txtPassword2->setText("demo");  // a remote password is typed twice
        dlg.cmdOK_Click();
        if (dlg.isVisible()) dlg.done(QDialog::Rejected);
    });
    driver.start();
    w->mnulogremote_Click();
    ASSERT_TRUE(ztest::WaitFor([&] { return w->state.flag_loginonly == 0; }, 10000));
    ztest::Settle(100);
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(caption, "请输入" + host + "的用户名和口令:");
    EXPECT_FALSE(w->Timer1->isActive());

    prompts.answer(vbYes);
    ASSERT_TRUE(w->Form_KeyDown(Qt::Key_T, Qt::ControlModifier));
    ASSERT_TRUE(ztest::WaitFor([&] {
        for (const AskedPrompt& a : prompts.asked())
            if (a.text.startsWith("记录上载成功")) return true;
        return false;
    }, 20000)) << server.log().join('\n').toStdString() << "\nasked: " << [&] {
        QStringList t;
        for (const AskedPrompt& a : prompts.asked()) t << a.text;
        return t.join('/').toStdString();
    }() << " shown " << w->mnuSubmit->isVisible();
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(w->ZClient1->UserName(), "demo");
    EXPECT_TRUE(GetSetting(kAppMain, section, QStringLiteral("passwd")).isEmpty());
    EXPECT_TRUE(GetSetting(kAppMain, section, QStringLiteral("NewPasswd")).isEmpty());
    w->UnloadSelf();
    Settle();
}

}  // namespace
