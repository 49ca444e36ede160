// The query dialog's complex tab, the attribute dialog and the limits panel.
#include "query_dialog_fixture.h"
#include "ui_input.h"

#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "query/query_tree.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

class ComplexTab : public testing::Test {
protected:
    void SetUp() override {
        SeedQuerySettings();
        // The result sets of the window that opens the dialog.
        dlg.resultSetNames = {"Set1", "Set2"};
        ShowQueryDialog(dlg);
        dlg.sstabQuery->setCurrentIndex(1);
    }

    void pickResultSet(const QString& name) {
        dlg.cboresultset->setCurrentIndex(dlg.cboresultset->findText(name));
        dlg.cboresultset_Click();
    }

    frmQuery dlg;
};

}  // namespace

TEST_F(ComplexTab, AddSwitchAndSearch) {
    EXPECT_EQ(dlg.cboresultset->count(), 2);
    // Empty tree: the first term becomes the root.
    AnswerValue("中国");
    dlg.cmdComplex1[0]->click();
    EXPECT_EQ(dlg.str_addition, "题名");
    EXPECT_EQ(dlg.str_nodetext, "题名 = 中国");
    EXPECT_EQ(dlg.str_nodetag, "中国/4/////");
    EXPECT_EQ(ShownTree(dlg), "题名 = 中国");
    ASSERT_NE(dlg.selectedNode(), nullptr);

    // The selected leaf and a result set under a new "and".
    pickResultSet("Set2");
    EXPECT_EQ(ShownTree(dlg), "and(题名 = 中国,Set2)");
    EXPECT_TRUE(dlg.optComplex1->isEnabled());

    // A third term on the selected root: a new root above the old tree, with
    // the relation chosen under "检索属性".
    AnswerValue("王", "not equal");
    dlg.cboAddition->setCurrentIndex(dlg.cboAddition->findText("责任者"));
    dlg.cboAddition_Click();
    EXPECT_EQ(ShownTree(dlg), "and(and(题名 = 中国,Set2),责任者 <> 王)");
    EXPECT_EQ(dlg.str_nodetag, "王/1003/6////");

    // Switch the inner operator to "or".
    dlg.selectNode(dlg.queryTree().root()->child(0));
    dlg.treComplex_Click();
    dlg.optComplex2->click();
    EXPECT_EQ(ShownTree(dlg), "and(or(题名 = 中国,Set2),责任者 <> 王)");

    SaveSetting(kAppMain, "limit_field_selection\\limitfield", "语种", "CHI");
    dlg.cmdqueryok[0]->click();
    EXPECT_TRUE(dlg.flag2);
    EXPECT_FALSE(dlg.simplesearchflag);
    EXPECT_EQ(dlg.str_tmpString, "((题名 = 中国 or Set2) and 责任者 <> 王)");
    // The query, then each limit followed by "and", alike in both variants.
    EXPECT_EQ(dlg.str_tmpRPNString, "\"中国\"/4///// Set2 or \"王\"/1003/6//// and \"CHI\"/54///// and");
    EXPECT_EQ(dlg.str_tmpunicodeRPNStr, "E4B8ADE59BBD/4///// Set2 or E78E8B/1003/6//// and 434849/54///// and");

    // After a complex search the dialog reopens with empty rows and tree.
    ShowQueryDialog(dlg);
    EXPECT_TRUE(dlg.queryTree().isEmpty());
    EXPECT_EQ(dlg.treComplex->topLevelItemCount(), 0);
    EXPECT_EQ(dlg.cbosample1[0]->text(), "");
}

TEST_F(ComplexTab, TermsWithSlashesKeepTheirStructure) {
    AnswerValue("a/b");
    dlg.cmdComplex1[0]->click();
    dlg.cmdqueryok[0]->click();
    EXPECT_EQ(dlg.str_tmpRPNString, "\"a/b\"/4/////");
    EXPECT_EQ(dlg.str_tmpunicodeRPNStr, "612F62/4/////");
}

TEST_F(ComplexTab, SelectionMessagesAndCancel) {
    ScopedScriptedPrompts prompts;
    // Cancelling the attribute dialog adds nothing.
    AnswerAttributeDialog([](frmCustomField& d) { d.cmdFieldCancel_Click(); });
    dlg.cmdComplex1[0]->click();
    EXPECT_TRUE(dlg.queryTree().isEmpty());
    EXPECT_EQ(dlg.str_nodetext, "");

    AnswerValue("x");
    dlg.cmdComplex1[2]->click();
    dlg.treComplex->clearSelection();
    dlg.treComplex->setCurrentItem(nullptr);
    dlg.cmdComplex1[0]->click();  // no dialog is shown without a selection
    pickResultSet("Set1");
    dlg.cmdComplexDel_Click();
    EXPECT_EQ(prompts.messages(), (QStringList{"你必须选择一个节点", "必须选择一个结点", "select a node"}));
    EXPECT_EQ(dlg.queryTree().count(), 1);
}

TEST_F(ComplexTab, DeleteOperands) {
    AnswerValue("a");
    dlg.cmdComplex1[0]->click();
    pickResultSet("Set1");
    AnswerValue("c");
    dlg.cmdComplex1[2]->click();
    ASSERT_EQ(ShownTree(dlg), "and(and(题名 = a,Set1),主题词 = c)");
    // A leaf whose parent is not the root: its sibling takes the parent's place.
    dlg.selectNode(dlg.queryTree().root()->child(0)->child(1));
    dlg.treComplex_Click();
    EXPECT_TRUE(dlg.cmdComplexDel->isEnabled());
    EXPECT_FALSE(dlg.optComplex1->isEnabled());
    dlg.cmdComplexDel->click();
    EXPECT_EQ(ShownTree(dlg), "and(题名 = a,主题词 = c)");
    // A leaf whose parent is the root: the root takes the other operand.
    dlg.selectNode(dlg.queryTree().root()->child(1));
    dlg.cmdComplexDel->click();
    EXPECT_EQ(ShownTree(dlg), "题名 = a");
    EXPECT_EQ(dlg.queryTree().root()->Tag, "a/4/////");
    // The root: the tree is empty and the button disabled.
    dlg.selectNode(dlg.queryTree().root());
    dlg.cmdComplexDel->click();
    EXPECT_TRUE(dlg.queryTree().isEmpty());
    EXPECT_FALSE(dlg.cmdComplexDel->isEnabled());
}

TEST(AttributeDialog, ValueRulesAndLists) {
    SeedQuerySettings();
    ScopedScriptedPrompts prompts;
    frmQuery query;
    query.str_addition = "题名";
    frmCustomField d(&query);
    d.show();
    EXPECT_FALSE(d.cboRelation->isVisible());
    EXPECT_EQ(d.cboRelation->count(), 3);
    EXPECT_EQ(d.cboTrunction->count(), 2);
    d.cmdmore_Click();
    EXPECT_TRUE(d.cboRelation->isVisible());
    EXPECT_FALSE(d.cmdmore->isVisible());
    EXPECT_GT(d.height(), 150);

    d.cboValue->setFocus();
    QTest::keyClicks(d.cboValue, "a(b&c");
    EXPECT_EQ(d.cboValue->text(), "abc");
    d.cboValue->clear();
    d.cmdFieldOK_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"请添加检索值"});
    EXPECT_TRUE(d.isVisible());

    d.cboValue->setText("x");
    d.cboRelation->setEditText("less than");
    d.cboTrunction->setEditText("right truncation");
    PressKey(d.cboValue, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.tmpNodeText, "题名 < x");
    EXPECT_EQ(d.tmpNodeTag, "x/4/1///1/");
}

TEST(AttributeDialog, MissingAttributeSections) {
    SaveSetting(kAppMain, "Query_Points", "4", "题名");
    ScopedScriptedPrompts prompts;
    frmQuery query;
    frmCustomField d(&query);
    EXPECT_EQ(prompts.messages(), (QStringList{"注册表为空", "注册表为空"}));
    EXPECT_EQ(d.cboRelation->count(), 0);
}

TEST(QueryLimits, PanelSavesTheValueBeforeTheDashes) {
    SeedQuerySettings();
    SeedLimitSettings();
    SaveSetting(kAppMain, "limit_field_selection\\limitfield", "文献类型", "a");
    frmQuery dlg;
    ShowQueryDialog(dlg);
    dlg.Toolbar1_ButtonClick("mnu_limit");
    EXPECT_FALSE(dlg.actLimit->isEnabled());
    ASSERT_TRUE(dlg.Picset->isVisible());
    EXPECT_EQ(dlg.n_limitcount, 1);
    ASSERT_EQ(dlg.cbolimit.size(), 2);
    EXPECT_EQ(dlg.lbllimit[0]->text(), "语种");
    EXPECT_EQ(dlg.lbllimit[1]->text(), "文献类型");
    EXPECT_EQ(dlg.cbolimit[0]->count(), 3);  // two choices and an empty entry
    EXPECT_EQ(dlg.cbolimit[0]->currentText(), "");
    EXPECT_EQ(dlg.cbolimit[1]->currentText(), "a");  // the limit in force

    dlg.cbolimit[0]->setCurrentIndex(dlg.cbolimit[0]->findText("CHI--中文"));
    dlg.cbolimit[1]->setEditText("   ");
    dlg.cmdOK->click();
    EXPECT_FALSE(dlg.Picset->isVisible());
    EXPECT_TRUE(dlg.actLimit->isEnabled());
    EXPECT_EQ(dlg.cbolimit.size(), 1);
    const QList<SettingPair> inForce = GetAllSettings(kAppMain, "limit_field_selection\\limitfield");
    EXPECT_EQ(inForce, (QList<SettingPair>{{"语种", "CHI"}}));

    // Every search carries the limits; the display shows the rows only.
    dlg.cbosample1[0]->setText("t1");
    dlg.cbosample1[1]->setText("t2");
    SaveSetting(kAppMain, "limit_field_selection\\limitfield", "文献类型", "a");
    dlg.cmdqueryok[0]->click();
    EXPECT_EQ(dlg.str_tmpRPNString, "\"t1\"/4///// \"t2\"/1003///// \"CHI\"/54///// \"a\"/1031///// and and and");
    EXPECT_EQ(dlg.str_tmpunicodeRPNStr, "7431/4///// 7432/1003///// 434849/54///// 61/1031///// and and and");
    EXPECT_EQ(dlg.str_tmpString, "题名=/t1/ and 责任者=/t2/");

    // Limits are never added to a browse.
    ShowQueryDialog(dlg);
    dlg.cbosample1[1]->clear();
    dlg.cmdscan->click();
    EXPECT_EQ(dlg.str_tmpRPNString, "\"t1\"/4/////");
}

TEST(QueryLimits, CancelKeepsAndNoFieldsSaySo) {
    SeedQuerySettings();
    SeedLimitSettings();
    SaveSetting(kAppMain, "limit_field_selection\\limitfield", "语种", "ENG");
    frmQuery dlg;
    ShowQueryDialog(dlg);
    dlg.Toolbar1_ButtonClick("mnu_limit");
    dlg.cbolimit[0]->setEditText("CHI");
    dlg.cmdCancel->click();
    EXPECT_EQ(GetSetting(kAppMain, "limit_field_selection\\limitfield", "语种"), "ENG");
    EXPECT_EQ(dlg.cbolimit.size(), 1);
    EXPECT_TRUE(dlg.actLimit->isEnabled());

    // Typed text without "--" is saved whole; all boxes empty delete the section.
    dlg.Toolbar1_ButtonClick("mnu_limit");
    dlg.cbolimit[0]->setEditText("RUS");
    dlg.cmdOK->click();
    EXPECT_EQ(GetSetting(kAppMain, "limit_field_selection\\limitfield", "语种"), "RUS");
    dlg.Toolbar1_ButtonClick("mnu_limit");
    dlg.cbolimit[0]->setEditText("");
    dlg.cmdOK->click();
    EXPECT_FALSE(SettingKeyExists(kAppMain, "limit_field_selection\\limitfield"));

    DeleteSetting(kAppMain, "limit_field_selection", "member");
    ScopedScriptedPrompts prompts;
    dlg.Toolbar1_ButtonClick("mnu_limit");
    ASSERT_EQ(prompts.asked().size(), 1);
    EXPECT_EQ(prompts.asked()[0].text, "没有限制性检索字段");
    EXPECT_EQ(prompts.asked()[0].title, "Brelmio");
    EXPECT_FALSE(dlg.Picset->isVisible());
    EXPECT_FALSE(dlg.actLimit->isEnabled());  // stays disabled until the next opening
}
