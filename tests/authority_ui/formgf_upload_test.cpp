// The authority window's 提交, offscreen, against the test union catalogue
// server (--demo): the question, the upload options dialog, the record sent
// and what the window shows afterwards.
#include "default_answers.h"
#include "formgf_test_support.h"
#include "ui_input.h"

#include "app/app_wiring.h"
#include "authority/authority_upload.h"
#include "authority/ui/Formgf.h"
#include "localdb/local_schema.h"
#include "modal_answer.h"
#include "platform/database.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "screenshot.h"
#include "search/notification_service.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "submission/ui/frmuploadstatus.h"
#include "test_env.h"
#include "ui_frame.h"
#include "update/notifications.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QLabel>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

class AuthorityWindowUpload : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        WireApplication();
        // The notification list, as a modal window would hold the event loop.
        previousShower = SetNotifyWindowShower([this](NotifyCheckResult&) {
            ++listsShown;
            ztest::Settle(300);
        });
        SeedAndShowFrame();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(server.start({"--demo"}));
        PointUploadHostAt(server.port());
    }
    void TearDown() override {
        frame.reset();
        SetNotifyWindowShower(previousShower);
        UnwireApplication();
    }

    Formgf* OpenWithout001() {
        auto rec = std::make_shared<colfield>();
        rec->append("000", "", "00000nz  2200000   450 ", "cnmarc", "nothing");
        rec->append("100", "  ", "|a20011111acHIS", "cnmarc", "nothing");
        rec->append("200", " 0", "|a鲁迅|f1881-1936", "cnmarc", "nothing");
        rec->append("400", " 0", "|a周树人|c作家", "cnmarc", "nothing");
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(rec, "cnmarc"));
        QApplication::processEvents();
        if (w) w->Timer1->setInterval(20);  // the 5-second tick, shortened
        return w;
    }

    // Answers the upload options dialog when it shows: 新增记录, GBK, then
    // 确定 (or 取消).
    void AnswerOptions(bool ok) {
        AnswerModal<frmuploadstatus>([this, ok](frmuploadstatus& d) {
            ++optionsShown;
            d.opbeditstatus[0]->setChecked(true);
            d.opblanguage[0]->setChecked(true);
            (ok ? d.OKButton : d.cancelbutton)->click();
        });
    }

    QStringList GridTags(Formgf& w) const {
        QStringList tags;
        QAbstractItemModel* m = w.fg3->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            const QString tag = m->index(r, 2).data().toString();
            if (!tag.isEmpty()) tags << tag;
        }
        return tags;
    }
    QString GridContent(Formgf& w, const QString& tag) const {
        QAbstractItemModel* m = w.fg3->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 2).data().toString() == tag) return m->index(r, 5).data().toString();
        return {};
    }
    QStringList TreeTexts(Formgf& w) const {
        QStringList texts;
        QAbstractItemModel* m = w.tvwdb->model();
        const QModelIndex root = m->index(0, 0);
        for (int r = 0; r < m->rowCount(root); ++r) texts << m->index(r, 0, root).data().toString();
        return texts;
    }

    ztest::TestServer server;
    ScopedScriptedPrompts prompts;
    NotifyWindowShower previousShower;
    int optionsShown = 0;
    int listsShown = 0;
};

}  // namespace

// Ctrl+M: the record goes as a new GBK record with the placeholder 001,
// which the grid and the tree show; the status bar tells how it went.
TEST_F(AuthorityWindowUpload, CtrlMSendsTheRecordAndTheWindowShowsItsPlaceholderNumber) {
    ChineseFont font;
    Formgf* w = OpenWithout001();
    ASSERT_TRUE(w);
    prompts.answer(vbYes);
    AnswerOptions(true);
    PressKey(w, Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(ztest::WaitFor([&] { return prompts.messages().contains("提交完成"); }, kWaitLimitMs))
        << prompts.messages().join('/').toStdString() << "\n"
        << server.log().join('\n').toStdString();
    EXPECT_EQ(prompts.messages(), QStringList({"是否提交记录?", "提交完成"}));
    EXPECT_EQ(optionsShown, 1);
    EXPECT_EQ(listsShown, 1);  // the demo server's notification, new on a fresh home
    EXPECT_FALSE(server.waitForLine("update db=cnmarc-authority action=1 syntax=1.2.840.10003.5.1 ").isEmpty());
    EXPECT_EQ(server.waitForLine("update stored"),
              "update stored db=demo_gf syntax=unimarc charset=gbk heading=鲁迅");

    EXPECT_EQ(GridTags(*w), QStringList({"000", "001", "100", "200", "400"}));
    EXPECT_EQ(GridContent(*w, "001"), "||||");
    EXPECT_EQ(TreeTexts(*w), QStringList({"000", "001", "100", "200", "400"}));
    EXPECT_EQ(w->statusPanel1->text(), "浏览状态");
    EXPECT_EQ(w->statusPanel2->text(), "127.0.0.1初始化成功");
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(w->ZClient1, w->upload->ZClient1);
    // The built-in account never reached the control or the process state.
    EXPECT_TRUE(w->ZClient1->UserName().isEmpty());
    EXPECT_TRUE(AppState().str_remoteuser.isEmpty());
    EXPECT_TRUE(server.waitForLine("init user=").startsWith("init user=gfadmin "));
    Snap(*w, "update-authority-upload.png");
}

// 取消 in the upload options: nothing is sent and the record is as it was.
TEST_F(AuthorityWindowUpload, CancelInTheOptionsSendsNothing) {
    Formgf* w = OpenWithout001();
    ASSERT_TRUE(w);
    prompts.answer(vbYes);
    AnswerOptions(false);
    w->mnuSubmit_Click();
    ztest::Settle(300);
    EXPECT_EQ(optionsShown, 1);
    EXPECT_EQ(prompts.messages(), QStringList({"是否提交记录?"}));
    EXPECT_EQ(GridTags(*w), QStringList({"000", "100", "200", "400"}));
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_TRUE(server.log().filter("init").isEmpty());
}

// A record without a heading (a new window from the template, the same
// emptied by 重置, a record with see-from fields only) is refused at Ctrl+M
// with a message saying so -- the one emptied to its leader says that it
// holds nothing besides the leader; nothing is asked, nothing sent, and the
// window never says 提交完成.
TEST_F(AuthorityWindowUpload, ARecordWithoutAHeadingIsRefusedBeforeAnythingIsSent) {
    DeleteSetting(AppState().str_appname, "defaultmodule\\gfdefaultmodule");
    auto fromTemplate = [this] {
        prompts.answerText(AppState().str_apppath + "module/cnbk.cml");
        EditorOpenRequest request;
        request.newAuthorityRecord = true;
        return OpenAuthorityEditorWindow(request);
    };
    struct Case {
        const char* name;
        std::function<Formgf*()> open;
        const char* said = "记录没有标目，不能提交";
    };
    const Case cases[] = {
        {"a new window from the template (200 without data)", fromTemplate},
        {"the same emptied by 重置",
         [&] {
             Formgf* w = fromTemplate();
             if (!w) return w;
             QApplication::processEvents();
             frame->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
             prompts.answer(vbOK);  // "所有改动将丢失,是否继续?"
             QAction* reset = nullptr;  // the toolbar key 重置
             for (QAction* a : w->Toolbar1->actions())
                 if (a->objectName() == "reset") reset = a;
             EXPECT_TRUE(reset && w->Toolbar1->widgetForAction(reset));
             if (reset) QTest::mouseClick(w->Toolbar1->widgetForAction(reset), Qt::LeftButton);
             QApplication::processEvents();
             return w;
         },
         "记录中除记录头标外没有字段，没有提交。"},
        {"see-from fields only",
         [] {
             auto rec = std::make_shared<colfield>();
             rec->append("000", "", "00000nz  2200000   450 ", "cnmarc", "nothing");
             rec->append("100", "  ", "|a20011111acHIS", "cnmarc", "nothing");
             rec->append("400", " 0", "|a周树人|c作家", "cnmarc", "nothing");
             return OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(rec, "cnmarc"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.clear();
        Formgf* w = c.open();
        ASSERT_TRUE(w);
        QApplication::processEvents();
        prompts.clear();
        prompts.answer(vbYes);  // should the question come, the upload would go on
        QPointer<QTimer> options = AnswerModal<frmuploadstatus>([this](frmuploadstatus& d) {
            ++optionsShown;
            d.OKButton->click();
        });
        PressKey(w, Qt::Key_M, Qt::ControlModifier);
        delete options.data();  // withdrawn when the dialog did not come
        EXPECT_EQ(prompts.messages(), QStringList{QString::fromUtf8(c.said)});
        EXPECT_EQ(optionsShown, 0);
        EXPECT_FALSE(w->Timer1->isActive());
        EXPECT_NE(w->statusPanel1->text(), "正在上载");
        EXPECT_TRUE(server.log().filter("init").isEmpty());
        EXPECT_TRUE(server.log().filter("update").isEmpty());
    }
}

// The default set-up, whose authority host takes UTF-8: 文件 › 提交 clicked,
// and each question and the upload options answered with Enter as they open
// (是, then 确定 with the options as they were offered: 新增记录 and the
// first character set).  The record goes in the host's own character set,
// the window says 提交完成, and demo_gf holds it with its Chinese heading.
TEST_F(AuthorityWindowUpload, AcceptingEveryDialogAsItOpensUploadsInTheHostsOwnCharacterSet) {
    SaveSetting(kAppMain, QStringLiteral("Hosts\\UnionGF"), QStringLiteral("language"), QStringLiteral("unicode(UTF-8)"));
    Formgf* w = OpenWithout001();
    ASSERT_TRUE(w);
    DefaultAnswers answers;
    ClickMenuItem(*w, QStringLiteral("mnuSubmit"));
    const QStringList ends = {"提交完成", "主机不支持当前语言", "上载失败", "连接失败", "连接中断"};
    ASSERT_TRUE(ztest::WaitFor(
        [&] {
            for (const QString& b : answers.boxes)
                if (ends.contains(b)) return QApplication::activeModalWidget() == nullptr;
            return false;
        },
        kWaitLimitMs))
        << answers.seen.join('/').toStdString() << "\n"
        << server.log().join('\n').toStdString();
    EXPECT_EQ(answers.boxes, QStringList({"是否提交记录?", "提交完成"}));
    EXPECT_TRUE(answers.seen.contains("上载状态设置")) << answers.seen.join('/').toStdString();
    EXPECT_EQ(w->upload->str_uploadcharset, "utf-8");
    EXPECT_TRUE(w->upload->buf_upload.contains(QStringLiteral("鲁迅").toUtf8()));
    EXPECT_EQ(server.waitForLine("update stored"), "update stored db=demo_gf syntax=unimarc charset=gbk heading=鲁迅");
    EXPECT_EQ(w->statusPanel1->text(), "浏览状态");
}
