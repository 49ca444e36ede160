// The constraint check dialog and the rule checker over an editor window's
// record (CheckMarc): the stored switches in the boxes, 确定 and 取消, 检查记录
// over the window's record, the 约束检查 item of the edit menu, and the runs
// with the seeded rule trees.
#include "../editorwindow_ui/editor_window_support.h"
#include "../validation/rule_values_fixture.h"
#include "config/setting_values.h"
#include "platform/settings_store.h"
#include "validation/rule_checker.h"
#include "validation/ui/frmcheck.h"
#include "validation/ui/rule_check_commands.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QStringList kKeys = {"necessary", "field", "value", "bitlimit", "fieldlimit"};

// A USMARC book that passes the seeded mandatory, per-field and inter-field
// rules; `without` leaves one tag out, `f008` replaces the 008.
colfield CleanBook(const QString& without = {}, const QString& f008 = kBook008) {
    RecordFields fields = {{"000", "", "nam a  "},
                     {"008", "", f008},
                     {"040", "  ", "|aDLC|beng|cDLC"},
                     {"245", "10", "|aA clean title /|cby an author."}};
    std::erase_if(fields, [&](const auto& f) { return f[0] == without; });
    return BuildRecord("usmarc", fields);
}

// A CNMARC book whose 100 $a/08 "d" has a blank date 2 and 210 $d a year.
colfield CleanCnBook() {
    return BuildRecord("cnmarc", {{"100", "  ", "|a20010101d1999    ekmy0chiy0110    ea"},
                                  {"200", "1 ", "|aTitle"},
                                  {"210", "  ", "|aBeijing|d1999"}});
}

QStringList StoredSwitches() {
    QStringList out;
    for (const QString& key : kKeys) out << GetSetting(kAppMy, "checkmarc", key);
    return out;
}

class RuleCheckWindow : public ewtest::EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        RegisterRuleCheckCommands();
    }
    // The checker over the window's working record, as the local save runs it.
    int CheckMarc(Formbm& w, int readflag, const QString& checkstr) {
        return ::CheckMarc(w.state.Mcolfield_allRecord, w.state.Ms_marcstring, readflag, checkstr);
    }
    ScopedScriptedPrompts prompts;
};

// ---- The window's CheckMarc with the seeded switches and trees.

TEST_F(RuleCheckWindow, StoredSwitchesRunTheirFamiliesInOrder) {
    ASSERT_EQ(StoredSwitches(), QStringList({"true", "true", "false", "false", "true"}));
    Formbm* missing = OpenRecord(CleanBook("008"), "usmarc");
    ASSERT_TRUE(missing);
    prompts.clear();
    EXPECT_EQ(CheckMarc(*missing, -1, "00000"), 0);
    EXPECT_EQ(prompts.messages(), QStringList({"必备字段 008 不存在.\n"}));
    EXPECT_EQ(prompts.asked().first().title, "Brelmio");

    Formbm* clean = OpenRecord(CleanBook(), "usmarc");
    prompts.clear();
    EXPECT_EQ(CheckMarc(*clean, -1, "11111"), -1);  // the string is ignored with readflag -1
    EXPECT_EQ(prompts.messages(), QStringList({"字段必备性检测正确", "字段检测正确", "字段间必备性约束检测正确"}));

    DeleteSetting(kAppMy, "checkmarc");
    prompts.clear();
    EXPECT_EQ(CheckMarc(*missing, -1, "11111"), -1);
    EXPECT_TRUE(prompts.messages().isEmpty());
}

// ---- The dialog.

TEST_F(RuleCheckWindow, DialogShowsTheStoredSwitchesAsTheCheckerReadsThem) {
    Formbm* w = OpenDefault();
    frmcheck seeded(w);
    EXPECT_EQ(seeded.windowTitle(), "约束检查");
    EXPECT_EQ(seeded.size(), QSize(360, 237));
    const QStringList captions = {"字段必备性检测", "字段检测", "内容取值范围检测", "位间约束检测", "字段间必备性约束检测"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seeded.Checks()[i]->text(), captions[i]);
    EXPECT_EQ(seeded.Command1->text(), "确定");
    EXPECT_EQ(seeded.Command2->text(), "取消");
    EXPECT_EQ(seeded.Command3->text(), "检查记录");
    EXPECT_EQ(seeded.SwitchString(), "11001");

    // A stored "True" runs the family, so its box shows ticked; other texts
    // leave it off.
    SaveSetting(kAppMy, "checkmarc", "value", "True");
    SaveSetting(kAppMy, "checkmarc", "bitlimit", "yes");
    SaveSetting(kAppMy, "checkmarc", "necessary", "");
    frmcheck stored(w);
    EXPECT_EQ(stored.SwitchString(), "01101");

    DeleteSetting(kAppMy, "checkmarc");
    frmcheck none(w);
    EXPECT_EQ(none.SwitchString(), "00000");
}

TEST_F(RuleCheckWindow, OkStoresEveryBoxAndCancelStoresNothing) {
    Formbm* w = OpenDefault();
    SaveSetting(kAppMy, "checkmarc", "value", "True");
    const QStringList before = StoredSwitches();
    {
        frmcheck dlg(w);
        dlg.show();
        for (QCheckBox* box : dlg.Checks()) box->setChecked(!box->isChecked());
        QTest::mouseClick(dlg.Command2, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_EQ(StoredSwitches(), before);

    for (const QString pattern : {"10100", "01011", "00000", "11111"}) {
        SCOPED_TRACE(pattern.toStdString());
        frmcheck dlg(w);
        dlg.show();
        for (int i = 0; i < 5; ++i) dlg.Checks()[i]->setChecked(pattern[i] == u'1');
        QTest::mouseClick(dlg.Command1, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        QStringList expected;
        for (QChar c : pattern) expected << (c == u'1' ? "true" : "false");
        EXPECT_EQ(StoredSwitches(), expected);
    }
    EXPECT_TRUE(prompts.messages().isEmpty());  // 确定 runs no check
}

TEST_F(RuleCheckWindow, CheckRecordRunsTheTickedBoxesOverTheWindowsRecord) {
    Formbm* w = OpenRecord(CleanBook({}, QStringLiteral("200101m199819x5    xxu           000 1 eng d")), "usmarc");
    ASSERT_TRUE(w);
    const QStringList before = StoredSwitches();
    frmcheck dlg(w);
    dlg.show();
    for (int i = 0; i < 5; ++i) dlg.Checks()[i]->setChecked(i == 3);  // 位间约束检测 only
    prompts.clear();
    QTest::mouseClick(dlg.Command3, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(),
              QStringList({"字段 008 从起始位置 6 并且区间长度为 1 的一段区间值是 m,所以 从起始位置 13 并且区间长度为 1的一段区间值应当是 0-9u.\n"}));
    EXPECT_TRUE(dlg.isVisible());  // the dialog stays for another run
    EXPECT_EQ(StoredSwitches(), before);

    // Again with other boxes: the mandatory rules pass on this record.
    dlg.Check4->setChecked(false);
    dlg.Check1->setChecked(true);
    prompts.clear();
    QTest::mouseClick(dlg.Command3, Qt::LeftButton);
    EXPECT_EQ(prompts.messages(), QStringList({"字段必备性检测正确"}));
    EXPECT_EQ(StoredSwitches(), before);
}

TEST_F(RuleCheckWindow, CnmarcSkipsThePositionValuesAndRunsTheConditionalOnes) {
    Formbm* w = OpenRecord(CleanCnBook(), "cnmarc");
    ASSERT_TRUE(w);
    ASSERT_EQ(w->state.Ms_marcstring, "cnmarc");
    frmcheck dlg(w);
    for (int i = 0; i < 5; ++i) dlg.Checks()[i]->setChecked(i == 2 || i == 3);
    prompts.clear();
    dlg.Command3_Click();
    EXPECT_EQ(prompts.messages(), QStringList({"暂不能检测", "位间约束检测正确"}));

    // A date 2 under "d": family 4 reports it.
    w->state.Mcolfield_allRecord = BuildRecord("cnmarc", {{"100", "  ", "|a20010101d19992000ekmy0chiy0110    ea"}});
    prompts.clear();
    dlg.Command3_Click();
    ASSERT_EQ(prompts.messages().size(), 2);
    EXPECT_EQ(prompts.messages()[0], "暂不能检测");
    EXPECT_EQ(prompts.messages()[1].count(u'\n'), 4);
}

TEST_F(RuleCheckWindow, AMissingMemberListIsReportedAndNotConfirmed) {
    Formbm* w = OpenRecord(CleanBook(), "usmarc");
    DeleteSetting(kAppMy, "configuration\\usmarc\\member");
    frmcheck dlg(w);
    for (int i = 0; i < 5; ++i) dlg.Checks()[i]->setChecked(i == 0);
    prompts.clear();
    dlg.Command3_Click();
    EXPECT_EQ(prompts.messages(), QStringList({"注册表出错"}));
    // The stored run goes on past it and keeps its result.
    prompts.clear();
    EXPECT_EQ(CheckMarc(*w, -1, {}), -1);
    EXPECT_EQ(prompts.messages(), QStringList({"注册表出错", "字段检测正确", "字段间必备性约束检测正确"}));
}

// ---- The menu item.

TEST_F(RuleCheckWindow, EditMenuOpensTheDialogForItsWindow) {
    Formbm* w = OpenRecord(CleanBook("008"), "usmarc");
    ASSERT_TRUE(w);
    const QList<QAction*> actions = w->mnuedit->actions();
    const auto at = std::find_if(actions.begin(), actions.end(),
                                 [](QAction* a) { return a->objectName() == "mnuCheckData"; });
    ASSERT_NE(at, actions.end());
    ASSERT_NE(at + 1, actions.end());
    QAction* item = *(at + 1);
    EXPECT_EQ(item->text(), "约束检查");
    EXPECT_EQ(item->objectName(), "mnucheckmarc");

    // The dialog opens modal over the window; 检查记录 checks that window's
    // record (box 1 only: its 008 is missing), then 取消 closes it.
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<frmcheck*>(QApplication::activeModalWidget());
        if (!dlg) return;
        seen = true;
        for (int i = 0; i < 5; ++i) dlg->Checks()[i]->setChecked(i == 0);
        QTest::mouseClick(dlg->Command3, Qt::LeftButton);
        QTest::mouseClick(dlg->Command2, Qt::LeftButton);
    });
    prompts.clear();
    item->trigger();
    EXPECT_TRUE(seen);
    EXPECT_EQ(prompts.messages(), QStringList({"必备字段 008 不存在.\n"}));
    EXPECT_EQ(StoredSwitches(), QStringList({"true", "true", "false", "false", "true"}));
}

}  // namespace
