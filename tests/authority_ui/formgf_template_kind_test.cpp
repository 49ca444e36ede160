// The authority window's kind through a template switch and a reset, and
// the upload that follows: a record the window was given as CNMARC goes
// to the authority host as CNMARC, whatever template it was switched to;
// a record whose format is not the window's kind is never sent.
#include "formgf_test_support.h"
#include "../editor_ui/editor_input_support.h"

#include "app/app_wiring.h"
#include "authority/ui/Formgf.h"
#include "editorwindow/ui/Formselmodule.h"
#include "modal_answer.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "search/notification_service.h"
#include "submission/ui/frmuploadstatus.h"
#include "ui_input.h"
#include "update/notifications.h"
#include "z_test_support.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QToolBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

class AuthorityTemplateKind : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        WireApplication();
        previousShower = SetNotifyWindowShower([](NotifyCheckResult&) {});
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

    // 模板 › 切换模板 › 确定 at the question › 西文 / 图书(BK) › 确定.
    void SwitchToWesternBook(Formgf& w) {
        prompts.answer(vbOK);
        AnswerModal<Formselmodule>([](Formselmodule& d) {
            d.model().SelectLanguageText(d.Combo3->itemText(1));
            d.model().SelectMaterial(0);
            QTest::mouseClick(d.Command1, Qt::LeftButton);
        });
        ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w.Menu("mnumoduleedit"), "切换模板"));
    }
    // The toolbar's 重置 › 确定.
    void Reset(Formgf& w) {
        prompts.answer(vbOK);
        QAction* reset = nullptr;
        for (QAction* a : w.Toolbar1->actions())
            if (a->objectName() == "reset") reset = a;
        ASSERT_TRUE(reset);
        QWidget* key = w.Toolbar1->widgetForAction(reset);
        ASSERT_TRUE(key);
        QTest::mouseClick(key, Qt::LeftButton);
        QApplication::processEvents();
    }
    // The upload options when they show: 新增记录, GBK, 确定.
    void AnswerOptions() {
        AnswerModal<frmuploadstatus>([this](frmuploadstatus& d) {
            ++optionsShown;
            d.opbeditstatus[0]->setChecked(true);
            d.opblanguage[0]->setChecked(true);
            QTest::mouseClick(d.OKButton, Qt::LeftButton);
        });
    }
    static QString Caption(Formgf& w, const QString& tag) {
        GridNode* node = FieldNode(w, tag);
        return node ? w.recordGrid().TextMatrix(w.recordGrid().FindNodeRow(node->Key()), 1) : QString();
    }
    static QStringList RecordTags(const colfield& r) {
        QStringList tags;
        for (int i = 1; i <= r.count(); ++i) tags << r.Item(i).id;
        return tags;
    }

    ztest::TestServer server;
    ScopedScriptedPrompts prompts;
    NotifyWindowShower previousShower;
    int optionsShown = 0;
};

}  // namespace

// A CNMARC record switched to the MARC 21 book template, reset and sent
// with Ctrl+M: the window stays a CNMARC authority window throughout, and
// the server stores the record as CNMARC under its 200 heading.
TEST_F(AuthorityTemplateKind, SwitchAndResetKeepTheKindAndTheUploadSendsCnmarc) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    const QString caption200 = Caption(*w, "200");
    ASSERT_FALSE(caption200.isEmpty());

    SwitchToWesternBook(*w);
    EXPECT_EQ(w->editor->str_gfmarc, "gfcnmarc");
    EXPECT_EQ(w->editor->str_marctype, "cnmarc");
    EXPECT_EQ(w->editor->col_record.marctype, "cnmarc");
    // The template's fields were built.
    EXPECT_EQ(RecordTags(w->editor->col_record), (QStringList{"000", "008", "040", "100", "400", "670"}));

    Reset(*w);
    EXPECT_EQ(w->editor->str_gfmarc, "gfcnmarc");
    EXPECT_EQ(RecordTags(w->editor->col_record), (QStringList{"000", "001", "100", "200", "400", "810"}));
    // Captions and rules are the CNMARC authority ones again.
    EXPECT_EQ(Caption(*w, "200"), caption200);

    prompts.answer(vbYes);
    AnswerOptions();
    PressKey(w, Qt::Key_M, Qt::ControlModifier);
    ASSERT_TRUE(ztest::WaitFor([&] { return prompts.messages().contains("提交完成"); }, kWaitLimitMs))
        << prompts.messages().join('/').toStdString() << "\n"
        << server.log().join('\n').toStdString();
    EXPECT_EQ(optionsShown, 1);
    EXPECT_FALSE(server.waitForLine("update db=cnmarc-authority action=1 syntax=1.2.840.10003.5.1 ").isEmpty())
        << server.log().join('\n').toStdString();
    EXPECT_EQ(server.waitForLine("update stored"),
              "update stored db=demo_gf syntax=unimarc charset=gbk heading=鲁迅");
}

// A record whose MARC type is not the window's kind: Ctrl+M says so and
// nothing is asked, connected or sent; the record stays as it was.
TEST_F(AuthorityTemplateKind, ARecordOfAnotherFormatThanTheKindIsNotSent) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    // The record read as MARC 21 in a CNMARC window (no command makes this
    // any more; the upload still refuses it).
    w->editor->col_record.marctype = "usmarc";
    const QStringList before = RecordTags(w->editor->col_record);
    PressKey(w, Qt::Key_M, Qt::ControlModifier);
    ztest::Settle(300);
    EXPECT_EQ(prompts.messages(), QStringList{"记录是usmarc格式，规范库是cnmarc格式，不能提交"});
    EXPECT_EQ(optionsShown, 0);
    EXPECT_EQ(RecordTags(w->editor->col_record), before);
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_TRUE(server.log().filter("init").isEmpty());
    EXPECT_TRUE(server.log().filter("update").isEmpty());
}
