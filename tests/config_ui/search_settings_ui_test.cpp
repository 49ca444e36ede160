// The search settings window and the display-rule editor, driven through
// their widgets on the offscreen platform.
#include "../config/config_fixtures.h"
#include "config/ui/frmCustom.h"
#include "config/ui/frmPara.h"
#include "platform/user_prompts.h"
#include "ui_helpers.h"
#include "ui_input.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace fixtures;
using namespace uitest;

namespace {

// Drives frmCustom, and the frmPara editor it opens, with clicks and keystrokes, and compares both
// the widgets and the stored settings with what is expected. Settings are written before Load,
// which reads them, and show comes before the clicks. The OK button cmdDefault stores only what
// belongs to the current tab, whereas deleting a rule or confirming frmPara writes at once. Where
// frmPara is opened modally, WhenModal must be armed before the click, because that click does not
// return until the dialog closes.
QStringList Items(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
    return out;
}

QStringList TopNodes(QTreeWidget* tree) {
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) out << tree->topLevelItem(i)->text(0);
    return out;
}

// Gives the first top-level node with this text, or null. Callers go straight on to child() or
// ClickItem, so they must ask for a rule that is known to be in the tree.
QTreeWidgetItem* Rule(QTreeWidget* tree, const QString& name) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == name) return tree->topLevelItem(i);
    return nullptr;
}

TEST(frmCustomUi, OpensOnTheBatchTabWithTheStoredSettings) {
    WriteSearchConfiguration();
    SaveSetting(kAppMain, "searchfield", "cboCustomKey3", "ISBN");
    SaveSetting(kAppMain, "batch", "batch", "50");
    SaveSetting(kAppMain, "institution", "Email", "cat@lib.cn");
    frmCustom w;
    w.Load();
    w.show();
    EXPECT_EQ(w.windowTitle(), "配置窗体");
    EXPECT_EQ(w.sstabCustom->currentIndex(), kTabBatch);
    EXPECT_EQ(w.sstabCustom->tabText(0), "检索");
    EXPECT_EQ(w.cboCustomKey[0]->count(), 6);  // five captions and the empty entry
    // The stored names count from 1 and the array from 0, so cboCustomKey3 shows up in element 2.
    EXPECT_EQ(w.cboCustomKey[2]->currentText(), "ISBN");
    // A box with no stored value has no selection at all; it does not stand on the empty entry.
    EXPECT_EQ(w.cboCustomKey[0]->currentIndex(), -1);
    EXPECT_EQ(Items(w.lstCustomDisplay), (QStringList{"题名", "责任者"}));
    EXPECT_EQ(TopNodes(w.treCustomRule), (QStringList{"题名", "责任者", "ISBN"}));
    // The tree has three levels: the rule, then one node per format with usmarc first, then a
    // single node with the field and subfield text.
    QTreeWidgetItem* us = Rule(w.treCustomRule, "责任者")->child(0);
    EXPECT_EQ(us->text(0), "usmarc");
    EXPECT_EQ(us->child(0)->text(0), "245 |c 100 |a");
    EXPECT_EQ(w.cbobatch->currentText(), "50");
    EXPECT_EQ(w.txtEmail->text(), "cat@lib.cn");
    EXPECT_FALSE(w.cmdAdd->isEnabled());
    EXPECT_TRUE(w.lstOrder->count() == 0);  // built on the first change of tab
}

TEST(frmCustomUi, OkStoresOnlyWhatBelongsToTheTabShowing) {
    WriteSearchConfiguration();
    frmCustom w;
    // Set to true beforehand so that finding it false after OK shows that the click cleared it.
    w.bCancel = true;
    w.Load();
    w.show();
    w.sstabCustom->setCurrentIndex(kTabQuery);
    w.cboCustomKey[1]->setCurrentIndex(w.cboCustomKey[1]->findText("主题"));
    // The choice made on the query tab is left pending here. OK is then pressed on the batch tab,
    // so the searchfield section must not come into being.
    w.sstabCustom->setCurrentIndex(kTabBatch);
    w.cbobatch->setCurrentIndex(1);
    QTest::mouseClick(w.cmdDefault, Qt::LeftButton);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.bCancel);
    EXPECT_FALSE(SettingKeyExists(kAppMain, "searchfield"));
    EXPECT_EQ(GetSetting(kAppMain, "batch", "batch"), "20");

    w.Load();
    w.show();
    w.sstabCustom->setCurrentIndex(kTabQuery);
    // The same choice is made again, this time with the query tab still showing when OK is
    // pressed, and now it is stored.
    w.cboCustomKey[1]->setCurrentIndex(w.cboCustomKey[1]->findText("主题"));
    QTest::mouseClick(w.cmdDefault, Qt::LeftButton);
    // All eight boxes are written, including those without a choice. Element 1 of the array is the
    // second value.
    EXPECT_EQ(ValueTexts(kAppMain, "searchfield"), (QStringList{"", "主题", "", "", "", "", "", ""}));
    EXPECT_TRUE(w.col_display.isEmpty());
    EXPECT_TRUE(w.col_Order.isEmpty());
    EXPECT_EQ(w.nsort, 0);
}

TEST(frmCustomUi, DisplayListIncludeExcludeMoveAndStore) {
    WriteSearchConfiguration();
    ScopedScriptedPrompts p;
    frmCustom w;
    w.Load();
    w.show();
    w.sstabCustom->setCurrentIndex(kTabDisplay);
    EXPECT_TRUE(w.cmdup->isEnabled());  // two items

    QTest::mouseClick(w.cmdInclude, Qt::LeftButton);  // nothing selected
    ClickItem(w.treCustomRule, Rule(w.treCustomRule, "ISBN")->child(0));
    QTest::mouseClick(w.cmdInclude, Qt::LeftButton);  // not a rule node
    ClickItem(w.treCustomRule, Rule(w.treCustomRule, "题名"));
    QTest::mouseClick(w.cmdInclude, Qt::LeftButton);  // already displayed
    ClickItem(w.treCustomRule, Rule(w.treCustomRule, "ISBN"));
    QTest::mouseClick(w.cmdInclude, Qt::LeftButton);
    // Four clicks on Include give three messages: no selection, a format node instead of a rule,
    // and a rule already in the list. The fourth click adds ISBN without a message.
    EXPECT_EQ(p.messages(), (QStringList{"请选择显示字段", "请选择显示字段", "字段名重复"}));
    EXPECT_EQ(Items(w.lstCustomDisplay), (QStringList{"题名", "责任者", "ISBN"}));
    // Including a field also extends the sort list, so both lists hold the same names in the same
    // order.
    EXPECT_EQ(Items(w.lstOrder), Items(w.lstCustomDisplay));

    // ISBN starts at row 2, and the selection travels with it, so two clicks take it to row 1 and
    // then to row 0. There the Up button is disabled.
    w.lstCustomDisplay->setCurrentRow(2);
    QTest::mouseClick(w.cmdup, Qt::LeftButton);
    QTest::mouseClick(w.cmdup, Qt::LeftButton);
    EXPECT_EQ(Items(w.lstCustomDisplay), (QStringList{"ISBN", "题名", "责任者"}));
    EXPECT_EQ(w.lstCustomDisplay->currentRow(), 0);
    EXPECT_FALSE(w.cmdup->isEnabled());
    EXPECT_TRUE(w.cmdDown->isEnabled());

    // After the moves row 1 holds 题名, so that is the entry removed.
    w.lstCustomDisplay->setCurrentRow(1);
    QTest::mouseClick(w.cmdExclude, Qt::LeftButton);
    EXPECT_EQ(Items(w.lstCustomDisplay), (QStringList{"ISBN", "责任者"}));
    QTest::mouseClick(w.cmdDefault, Qt::LeftButton);
    // The display order is kept as the order of the value names in the section, so ISBN comes
    // first.
    EXPECT_EQ(ValueNames(kAppMain, "lstCustomDisplay"), (QStringList{"ISBN", "责任者"}));
}

TEST(frmCustomUi, ExcludingEverythingDisablesCancel) {
    WriteSearchConfiguration();
    ScopedScriptedPrompts p;
    frmCustom w;
    w.Load();
    w.show();
    w.sstabCustom->setCurrentIndex(kTabDisplay);
    QTest::mouseClick(w.cmdExclude, Qt::LeftButton);
    EXPECT_EQ(p.messages(), QStringList{"请选择删除条目"});
    for (int i = 0; i < 2; ++i) {
        // The list shrinks with each round, so row 0 is a fresh entry both times and two rounds
        // empty it.
        w.lstCustomDisplay->setCurrentRow(0);
        QTest::mouseClick(w.cmdExclude, Qt::LeftButton);
    }
    EXPECT_FALSE(w.cmdCustomCancel->isEnabled());
    // With an empty list the message differs from the one for a missing selection above.
    QTest::mouseClick(w.cmdExclude, Qt::LeftButton);
    EXPECT_EQ(p.messages().last(), "选择字段为空");
    w.close();
    w.Load();
    // Loading again enables Cancel, so the disabled state does not carry over to the next opening
    // of the same window.
    EXPECT_TRUE(w.cmdCustomCancel->isEnabled());
}

TEST(frmCustomUi, SortListFollowsTheStoredOrderAndIsStoredFromItsTab) {
    WriteSearchConfiguration();
    // The value is the position in the sort order. It is the reverse of the display list, so the
    // check below can tell which of the two was followed.
    WriteSection(kAppMain, "lstCustomOrder", {{"责任者", "0"}, {"题名", "1"}});
    frmCustom w;
    w.Load();
    w.show();
    w.sstabCustom->setCurrentIndex(kTabSort);
    EXPECT_EQ(Items(w.lstOrder), (QStringList{"责任者", "题名"}));
    w.lstOrder->setCurrentRow(0);
    // cmddec moves the current entry down by one, here from row 0 to row 1.
    QTest::mouseClick(w.cmddec, Qt::LeftButton);
    EXPECT_EQ(Items(w.lstOrder), (QStringList{"题名", "责任者"}));
    // Leaving tab 2 keeps the moves; coming back from elsewhere rebuilds.
    w.sstabCustom->setCurrentIndex(kTabBatch);
    EXPECT_EQ(Items(w.lstOrder), (QStringList{"题名", "责任者"}));
    w.sstabCustom->setCurrentIndex(kTabSort);
    EXPECT_EQ(Items(w.lstOrder), (QStringList{"责任者", "题名"}));
    // The rebuild dropped the earlier move, so it is repeated, and OK is pressed without leaving
    // the tab.
    w.lstOrder->setCurrentRow(0);
    QTest::mouseClick(w.cmddec, Qt::LeftButton);
    QTest::mouseClick(w.cmdDefault, Qt::LeftButton);
    EXPECT_EQ(ValueNames(kAppMain, "lstCustomOrder"), (QStringList{"题名", "责任者"}));
    // Positions are numbered afresh from 0 in list order, so 题名 now has "0" and 责任者 "1".
    EXPECT_EQ(ValueTexts(kAppMain, "lstCustomOrder"), (QStringList{"0", "1"}));
}

TEST(frmCustomUi, CancelAndTheCaseBox) {
    WriteSearchConfiguration();
    frmCustom w;
    w.Load();
    w.show();
    // A widget gets the keyboard focus only in the active window, and the check of nCap below
    // depends on that focus.
    w.activateWindow();
    w.sstabCustom->setCurrentIndex(kTabSort);
    EXPECT_EQ(w.nCap, 0);
    w.chkCap->setFocus();
    QApplication::processEvents();
    // Receiving the focus is enough to change nCap from 0 to 1; the box is never clicked.
    EXPECT_EQ(w.nCap, 1);
    w.cbobatch->setCurrentIndex(2);
    QTest::mouseClick(w.cmdCustomCancel, Qt::LeftButton);
    EXPECT_TRUE(w.bCancel);
    // The batch size was changed just before Cancel, and no batch section may result from it.
    EXPECT_FALSE(SettingKeyExists(kAppMain, "batch"));
    // The close box leaves bCancel as it was.
    w.bCancel = false;
    w.Load();
    w.show();
    w.close();
    EXPECT_FALSE(w.bCancel);
}

TEST(frmCustomUi, DeletingARuleActsAtOnce) {
    WriteSearchConfiguration();
    frmCustom w;
    w.Load();
    w.show();
    w.sstabCustom->setCurrentIndex(kTabDisplay);
    ClickItem(w.treCustomRule, Rule(w.treCustomRule, "题名"));
    EXPECT_TRUE(w.cmdDelete->isEnabled());
    QTest::mouseClick(w.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(TopNodes(w.treCustomRule), (QStringList{"责任者", "ISBN"}));
    // The deleted rule also leaves the display list, which would otherwise name a rule that no
    // longer exists.
    EXPECT_EQ(Items(w.lstCustomDisplay), QStringList{"责任者"});
    // Cancel does not bring the rule back: both sections have already lost it.
    QTest::mouseClick(w.cmdCustomCancel, Qt::LeftButton);
    EXPECT_EQ(ValueNames(kAppMain, "rule"), (QStringList{"责任者", "ISBN"}));
    EXPECT_EQ(ValueNames(kAppMain, "lstCustomDisplay"), QStringList{"责任者"});
}

TEST(frmCustomUi, EmptyRulesEnableAddAndStopLoading) {
    // Only the query points are written, so there are no rules to load.
    WriteSection(kAppMain, "Query_Points", {{"4", "题名"}});
    ScopedScriptedPrompts p;
    frmCustom w;
    w.Load();
    EXPECT_EQ(p.messages(), QStringList{"显示配置注册表为空"});
    EXPECT_TRUE(w.cmdAdd->isEnabled());
    // Loading stops at the missing rules, before the batch box gets its entries. That is why OK
    // below finds no batch size, asks for one and leaves the window open.
    EXPECT_EQ(w.cbobatch->count(), 0);
    w.show();
    QTest::mouseClick(w.cmdDefault, Qt::LeftButton);
    EXPECT_EQ(p.messages().last(), "请添入批量下载的参数");
    EXPECT_TRUE(w.isVisible());
}

// --- frmPara ------------------------------------------------------------------------

void FillPair(frmPara* dlg, const QStringList& texts) {
    // The order is first and second USMARC pair, then first and second CNMARC pair, each as field
    // number and subfields. A list of CNMARC values must therefore fill positions 2 and 3 too,
    // with empty texts if need be, and may not exceed eight entries.
    QLineEdit* boxes[] = {dlg->txtusbyte, dlg->txtussubbyte, dlg->txtusbyte2, dlg->txtussubbyte2,
                          dlg->txtcnbyte, dlg->txtcnsubbyte, dlg->txtcnbyte2, dlg->txtcnsubbyte2};
    // A shorter list leaves the remaining boxes as they are, while an empty text clears its box.
    // The texts are typed key by key so that the key filters of the boxes apply.
    for (int i = 0; i < texts.size(); ++i) {
        boxes[i]->clear();
        QTest::keyClicks(boxes[i], texts[i]);
    }
}

TEST(frmParaUi, AddInsertsABranchAfterTheSelectedRule) {
    WriteSearchConfiguration();
    ScopedScriptedPrompts p;
    frmCustom w;
    w.Load();
    w.show();
    w.sstabCustom->setCurrentIndex(kTabDisplay);
    ClickItem(w.treCustomRule, Rule(w.treCustomRule, "题名"));
    WhenModal<frmPara>([](frmPara* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "显示字段及子字段");
        EXPECT_EQ(dlg->cboRule->currentIndex(), -1);
        dlg->cboRule->setCurrentIndex(dlg->cboRule->findText("主题"));
        EXPECT_FALSE(dlg->txtusbyte2->isVisible());
        FillPair(dlg, {"650", "|a|x"});
        // OK is refused with a message and the dialog stays open, so the same callback can fill
        // the boxes again and confirm.
        QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);  // the CNMARC pair is empty
        FillPair(dlg, {"650", "|a|x", "", "", "606", "|a"});
        QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(w.cmdAdd, Qt::LeftButton);
    EXPECT_FALSE(w.flag_modify);
    EXPECT_EQ(p.messages(), QStringList{"请全部填写域值"});
    // The new rule stands directly after 题名, the node selected before the dialog was opened, and
    // not at the end.
    EXPECT_EQ(TopNodes(w.treCustomRule), (QStringList{"题名", "主题", "责任者", "ISBN"}));
    EXPECT_EQ(Rule(w.treCustomRule, "主题")->child(1)->child(0)->text(0), "606 |a");
    // The rule is in all three sections although OK of frmCustom has not been pressed.
    EXPECT_EQ(GetSetting(kAppMain, "rule", "主题"), "主题");
    EXPECT_EQ(GetSetting(kAppMain, "tree_us", "主题"), "650 |a|x");
    EXPECT_EQ(GetSetting(kAppMain, "tree_cn", "主题"), "606 |a");
}

TEST(frmParaUi, ModifyTheRuleOf1003ReadsAndWritesBothPairs) {
    WriteSearchConfiguration();
    ScopedScriptedPrompts p;
    frmCustom w;
    w.Load();
    w.show();
    w.sstabCustom->setCurrentIndex(kTabDisplay);
    ClickItem(w.treCustomRule, Rule(w.treCustomRule, "责任者"));
    WhenModal<frmPara>([](frmPara* dlg) {
        EXPECT_EQ(dlg->cboRule->currentText(), "责任者");
        EXPECT_TRUE(dlg->txtusbyte2->isVisible());
        // The stored text "245 |c 100 |a" is split over the four USMARC boxes. The second pair of
        // boxes is visible for this rule, but was hidden in the test that adds one.
        EXPECT_EQ(dlg->txtusbyte->text(), "245");
        EXPECT_EQ(dlg->txtussubbyte->text(), "|c");
        EXPECT_EQ(dlg->txtusbyte2->text(), "100");
        EXPECT_EQ(dlg->txtussubbyte2->text(), "|a");
        EXPECT_EQ(dlg->txtcnbyte2->text(), "701");
        // Two subfields in one box are refused here, although "|a|x" was accepted for the new rule
        // 主题. The second attempt has a single subfield and passes.
        FillPair(dlg, {"245", "|a|b"});
        QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);  // too long for the rule of 1003
        FillPair(dlg, {"245", "|a"});
        QTest::mouseClick(dlg->cmdOK, Qt::LeftButton);
    });
    QTest::mouseClick(w.cmdModify, Qt::LeftButton);
    EXPECT_TRUE(w.flag_modify);
    EXPECT_EQ(p.messages(), QStringList{"US子字段格式不符合要求，请重新输入"});
    // Only the first pair was retyped. The second comes unchanged from its boxes, and both are
    // joined again into one text.
    EXPECT_EQ(GetSetting(kAppMain, "tree_us", "责任者"), "245 |a 100 |a");
    EXPECT_EQ(Rule(w.treCustomRule, "责任者")->child(0)->child(0)->text(0), "245 |a 100 |a");
}

TEST(frmParaUi, KeyFiltersOfTheBoxes) {
    WriteSearchConfiguration();
    ScopedScriptedPrompts p;
    frmCustom w;
    w.Load();
    // The dialog is built directly and not through cmdAdd or cmdModify, so the test sets the flag
    // that tells adding from modifying.
    w.flag_modify = false;
    frmPara dlg(w);
    dlg.Load();
    dlg.show();
    // Letters and signs are dropped, which leaves 2, 4, 5 and 6; the box holds three digits, so
    // the 6 is lost as well.
    QTest::keyClicks(dlg.txtusbyte, "2a%(.45x6");
    EXPECT_EQ(dlg.txtusbyte->text(), "245");
    QTest::keyClicks(dlg.txtussubbyte, "|a |b");
    QTest::keyClicks(dlg.txtcnsubbyte, "| a");
    EXPECT_EQ(dlg.txtussubbyte->text(), "|a|b");
    EXPECT_EQ(dlg.txtcnsubbyte->text(), "|a");
    // Each of the two texts contains one space, which is left out of the box and reported, hence
    // two messages.
    EXPECT_EQ(p.messages(), (QStringList{"不要有空格", "不要有空格"}));
    // Enter in a field-number box moves on.
    dlg.activateWindow();
    dlg.txtcnbyte->setFocus();
    PressKey(dlg.txtcnbyte, Qt::Key_Return);
    // Enter must not confirm or close the dialog; it only takes the focus away from this box.
    EXPECT_FALSE(dlg.isHidden());
    EXPECT_NE(QApplication::focusWidget(), dlg.txtcnbyte);
}

TEST(frmParaUi, AddIntoANonEmptyTreeNeedsASelectedNode) {
    WriteSearchConfiguration();
    ScopedScriptedPrompts p;
    frmCustom w;
    w.Load();
    w.flag_modify = false;
    // Without a current node there is no place after which the new rule could be inserted.
    w.treCustomRule->setCurrentItem(nullptr);
    frmPara dlg(w);
    dlg.Load();
    dlg.show();
    dlg.cboRule->setCurrentIndex(dlg.cboRule->findText("主题"));
    FillPair(&dlg, {"650", "|a", "", "", "606", "|a"});
    QTest::mouseClick(dlg.cmdOK, Qt::LeftButton);
    EXPECT_EQ(p.messages(), QStringList{"请选择一个结点"});
    EXPECT_TRUE(dlg.isVisible());
    // The refusal comes before anything is written, so the complete input leaves no trace in the
    // settings.
    EXPECT_FALSE(SettingsStore::instance().contains(kAppMain, "rule", "主题"));
}

}  // namespace
