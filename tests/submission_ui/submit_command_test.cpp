// The editor's submit command (提交, Ctrl+T) on the offscreen window against
// the test union catalogue server.
#include "submission/submission_session.h"
#include "submission/ui/submission_window.h"
#include "submission_ui_support.h"
#include "z_test_support.h"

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

}  // namespace
