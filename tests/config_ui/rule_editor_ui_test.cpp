// The MARC settings editor and its value input dialog, driven through their
// widgets on the offscreen platform.
#include "../config/config_fixtures.h"
#include "config/ui/Formset.h"
#include "config/ui/frmdlg.h"
#include "platform/twips.h"
#include "platform/user_prompts.h"
#include "ui_helpers.h"
#include "ui_input.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>

using namespace fixtures;
using namespace uitest;

namespace {

// --- frmdlg ---------------------------------------------------------------------------

TEST(frmdlgUi, NewSubfieldNamesAreCheckedInPlace) {
    ScopedScriptedPrompts p;
    frmdlg dlg;
    // The caption is more than a label: it selects the length limit, the check on OK and whether a
    // list is shown. Caption and text must both be set before Load.
    dlg.lblcaption = "新增子字段名";
    dlg.txttext = "";
    dlg.Load();
    dlg.show();
    EXPECT_EQ(dlg.Label1->text(), "新增子字段名");
    EXPECT_EQ(dlg.Text1->maxLength(), 2);
    QTest::keyClicks(dlg.Text1, "a");
    // A name without the leading bar is refused, and so is a bar alone further down. The dialog
    // reports this itself and stays open, so the caller gets no wrong name.
    QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    dlg.Text1->clear();
    QTest::keyClicks(dlg.Text1, "|");
    QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(p.messages(), (QStringList{"子字段名输入有误", "子字段名输入有误"}));
    // The refused "|" is still in the box, so one place is left: "a" fits and "b" is dropped.
    QTest::keyClicks(dlg.Text1, "ab");  // the box takes two characters only
    EXPECT_EQ(dlg.Text1->text(), "|a");
    QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    // The answer comes back through the same field that carried the starting text.
    EXPECT_EQ(dlg.txttext, "|a");
}

TEST(frmdlgUi, CancelAndCloseBox) {
    frmdlg dlg;
    dlg.lblcaption = "caption";
    dlg.txttext = "题名";
    dlg.Load();
    dlg.show();
    dlg.Text1->insert("改");
    QTest::mouseClick(dlg.CancelButton, Qt::LeftButton);
    // Cancel returns this marker instead of an empty text, because an empty text can be a real
    // answer, as the field name test shows. Callers must compare with the marker to see a cancel.
    EXPECT_EQ(dlg.txttext, "||||");

    // The field still holds the cancel marker, so it is set again before the dialog is reused.
    dlg.txttext = "题名";
    dlg.Load();
    dlg.show();
    dlg.close();
    // The close box leaves the starting text as it was, so a caller sees an unchanged value and
    // not the cancel marker.
    EXPECT_EQ(dlg.txttext, "题名");
}

TEST(frmdlgUi, TextBoxWidthAndFieldNameLimit) {
    frmdlg dlg;
    dlg.lblcaption = "caption";
    // Ten characters get the wider box of 2600 twips, while three get 2000. Loading the short text
    // second shows that the width also goes back.
    dlg.txttext = "0123456789";
    dlg.Load();
    EXPECT_EQ(dlg.Text1->width(), TwipsToPixels(2600));
    dlg.txttext = "abc";
    dlg.Load();
    EXPECT_EQ(dlg.Text1->width(), TwipsToPixels(2000));
    EXPECT_EQ(dlg.OKButton->x(), TwipsToPixels(2600));

    frmdlg field;
    field.lblcaption = "新增字段名";
    field.txttext = "";
    field.Load();
    field.show();
    // For a field name the limit is three characters, so "24567" stops at "245".
    QTest::keyClicks(field.Text1, "24567");
    EXPECT_EQ(field.Text1->text(), "245");
    field.Text1->clear();
    QTest::mouseClick(field.OKButton, Qt::LeftButton);
    EXPECT_EQ(field.txttext, "");  // the empty name is an answer
}

// Some captions offer a fixed list instead of the text box. The table covers a value that is
// offered, an empty one and one that is not offered.
TEST(frmdlgUi, ChoiceLists) {
    struct Case {
        const char* caption;
        const char* value;
        QStringList items;
        QString selected;
    } cases[] = {
        {"Russian", "True", {"True", "False"}, "True"},
        {"Russian", "", {"True", "False"}, ""},
        {"必备性", "A", {"M", "A", "O"}, "A"},
        {"repeat", "X", {"R", "NR"}, ""},  // not offered: nothing selected, design layout
    };
    for (const Case& c : cases) {
        frmdlg dlg;
        dlg.lblcaption = c.caption;
        dlg.txttext = c.value;
        dlg.Load();
        dlg.show();
        EXPECT_TRUE(dlg.Combo1->isVisible());
        EXPECT_FALSE(dlg.Text1->isVisible());
        QStringList items;
        for (int i = 0; i < dlg.Combo1->count(); ++i) items << dlg.Combo1->itemText(i);
        EXPECT_EQ(items, c.items);
        // Without a selection the index is -1. That counts as an empty text here, so it can be
        // compared with the expected value.
        EXPECT_EQ(dlg.Combo1->currentIndex() >= 0 ? dlg.Combo1->currentText() : QString(), c.selected);
        QTest::mouseClick(dlg.OKButton, Qt::LeftButton);
        // OK with nothing selected returns an empty text, so the unknown "X" is not handed back.
        EXPECT_EQ(dlg.txttext, c.selected) << c.caption << c.value;
    }
    frmdlg odd;
    odd.lblcaption = "repeat";
    odd.txttext = "X";
    odd.Load();
    // A value outside the list keeps the wider layout, with OK at 3780 twips instead of the 2600
    // seen with the text box.
    EXPECT_EQ(odd.width(), TwipsToPixels(5085));
    EXPECT_EQ(odd.OKButton->x(), TwipsToPixels(3780));
}

// --- Formset -----------------------------------------------------------------------

void WriteRules() {
    // The fields are written as 245, 100, 001 on purpose: the tree must sort them, while the tag
    // list keeps this order. A sorted fixture could not tell the two apart.
    WriteFieldRule("usmarc", "245", {{"field", "245"}, {"caption", "题名"}, {"repeat", "NR"}, {"indicator1", "0-1"}});
    WriteSubfieldRule("usmarc", "245", "|a", {{"subfield", "|a"}, {"caption", "正题名"}});
    // A subfield with a capital letter is stored with a 1 behind its name and shown without it, so
    // "|B1" appears as "|B". This keeps it apart from a lower-case "|b" where names ignore case.
    WriteSubfieldRule("usmarc", "245", "|B1", {{"subfield", "|B1"}, {"caption", "大写B"}});
    WriteFieldRule("usmarc", "100", {{"field", "100"}, {"caption", "个人名称"}});
    // The flag marks a field that takes no subfields. Its property list also lacks the two
    // indicator rows.
    WriteFieldRule("usmarc", "001", {{"field", "001"}, {"nosubfieldflag", "True"}});
    // The caption is stored under its Chinese name here, while the editor saves a change under
    // "caption". The test on the CNMARC caption row relies on this.
    WriteFieldRule("cnmarc", "200", {{"field", "200"}, {"名称", "题名与责任说明"}});
}

// Reads the labels of the direct children in shown order, without going deeper.
QStringList Children(QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) out << item->child(i)->text(0);
    return out;
}

// Joins both columns of each row as "name=value". The tag list has an empty second column, so its
// rows read like "245=".
QStringList Rows(QTreeWidget* lvw) {
    QStringList out;
    for (int i = 0; i < lvw->topLevelItemCount(); ++i)
        out << lvw->topLevelItem(i)->text(0) + "=" + lvw->topLevelItem(i)->text(1);
    return out;
}

// Answers the next value dialog with a text (or cancels it with "||||").
void AnswerValue(const QString& text) {
    // Call this before the action that opens the dialog, because a modal dialog blocks the action
    // until it is answered. The text is captured by value, since the lambda runs after this
    // function has returned.
    WhenModal<frmdlg>([text](frmdlg* dlg) {
        if (text == "||||") {
            QTest::mouseClick(dlg->CancelButton, Qt::LeftButton);
            return;
        }
        // The caption decides between list and text box, so the visible widget tells which one to
        // fill.
        if (dlg->Combo1->isVisible()) {
            dlg->Combo1->setCurrentIndex(dlg->Combo1->findText(text));
        } else {
            dlg->Text1->clear();
            dlg->Text1->insert(text);  // typed text, Chinese included
        }
        QTest::mouseClick(dlg->OKButton, Qt::LeftButton);
    });
}

// Covers the opening state and the switch to the other format. Node keys are "u" and the tag for a
// field, and the tag followed by the stored subfield name for a subfield.
TEST(FormsetUi, LoadShowsUsmarcSortedWithTheTagList) {
    WriteRules();
    Formset w;
    w.Load();
    w.show();
    EXPECT_EQ(w.windowTitle(), "MARC设置－[USMARC]");
    QTreeWidgetItem* root = w.tvwdb->topLevelItem(0);
    EXPECT_EQ(root->text(0), "编目字段");
    EXPECT_EQ(Children(root), (QStringList{"001", "100", "245"}));
    EXPECT_EQ(Children(w.nodeByKey("u245")), (QStringList{"|a", "|B"}));
    // The key uses the stored name "|B1", although the label above is "|B".
    EXPECT_NE(w.nodeByKey("245|B1"), nullptr);
    // Until a node is chosen, the right-hand list shows the tags with its header hidden and not a
    // property report.
    EXPECT_FALSE(w.reportView());
    EXPECT_TRUE(w.lvw->isHeaderHidden());
    EXPECT_EQ(Rows(w.lvw), (QStringList{"245=", "100=", "001="}));  // member order

    // A tag in the list selects its field without choosing it.
    ClickItem(w.lvw, w.lvw->topLevelItem(1));
    EXPECT_EQ(w.tvwdb->currentItem(), w.nodeByKey("u100"));
    EXPECT_FALSE(w.reportView());

    w.tbCnmarc->trigger();
    EXPECT_EQ(w.windowTitle(), "MARC设置－[CNMARC]");
    EXPECT_EQ(Children(w.tvwdb->topLevelItem(0)), QStringList{"200"});
}

TEST(FormsetUi, MissingMemberListShowsOnlyTheRoot) {
    ScopedScriptedPrompts p;
    Formset w;
    w.Load();
    // No rules were written, so the member list is missing. Load reports it and still builds the
    // root.
    EXPECT_EQ(p.messages(), QStringList{"注册表有误"});
    ASSERT_EQ(w.tvwdb->topLevelItemCount(), 1);
    EXPECT_EQ(w.tvwdb->topLevelItem(0)->childCount(), 0);
}

TEST(FormsetUi, ClickingANodeShowsItsProperties) {
    WriteRules();
    Formset w;
    w.Load();
    w.show();
    ClickItem(w.tvwdb, w.nodeByKey("u245"));
    EXPECT_TRUE(w.reportView());
    EXPECT_FALSE(w.lvw->isHeaderHidden());
    // Properties without a stored value keep their row with an empty text, so the user can
    // double-click them to enter one.
    EXPECT_EQ(Rows(w.lvw), (QStringList{"caption=题名", "repeat=NR", "necessary=", "indicator1=0-1", "indicator2=",
                                        "Russian=", "cncaption="}));
    ClickItem(w.tvwdb, w.nodeByKey("245|B1"));
    EXPECT_EQ(Rows(w.lvw).first(), "caption=大写B");
    ClickItem(w.tvwdb, w.nodeByKey("u001"));
    // The seven rows of an ordinary field less the two for the indicators.
    EXPECT_EQ(w.lvw->topLevelItemCount(), 5);  // no indicator rows
}

// Covers a new field from the dialog into the tree and the store, then three inputs that must add
// nothing: a duplicate, a name that is too short and a cancel.
TEST(FormsetUi, AddingFieldsThroughTheValueDialog) {
    WriteRules();
    ScopedScriptedPrompts p;
    Formset w;
    w.Load();
    w.show();
    // Nothing chosen yet: the command waits for a choice.
    w.mnuEditInsertWord->trigger();
    EXPECT_TRUE(p.asked().isEmpty());

    ClickItem(w.tvwdb, w.nodeByKey("u100"));
    AnswerValue("999");
    w.mnuEditInsertWord->trigger();
    ASSERT_NE(w.nodeByKey("u999"), nullptr);
    EXPECT_EQ(Children(w.tvwdb->topLevelItem(0)), (QStringList{"001", "100", "245", "999"}));
    // A field added in the editor is marked with update set to "True" in the store.
    EXPECT_EQ(Rule("usmarc\\999", "update"), "True");
    // The store appends the new tag at the end of the member list. Sorting is left to the tree.
    EXPECT_EQ(ValueNames(AppState().str_appname, "configuration\\usmarc\\member").last(), "999");

    AnswerValue("245");
    w.mnuEditInsertWord->trigger();
    // Two characters are too few for a field name. The command ends with the message, whereas a
    // wrong subfield name keeps the dialog open.
    AnswerValue("24");
    w.mnuEditInsertWord->trigger();
    EXPECT_EQ(p.messages(), (QStringList{"不可添加重复字段", "字段名输入有误"}));
    AnswerValue("||||");
    w.mnuEditInsertWord->trigger();
    // Three written fields and "999", so none of the refused or cancelled inputs left a node.
    EXPECT_EQ(w.tvwdb->topLevelItem(0)->childCount(), 4);
}

TEST(FormsetUi, AddingSubfieldsKeysUpperCaseAndRefusesDuplicates) {
    WriteRules();
    ScopedScriptedPrompts p;
    Formset w;
    w.Load();
    w.show();
    // With a subfield chosen the new one goes to the end of its field.
    ClickItem(w.tvwdb, w.nodeByKey("245|a"));
    // "|A" differs from the existing "|a" by case alone. It is accepted because the stored name
    // gets the 1, giving the key "245|A1".
    AnswerValue("|A");
    w.mnuEditInsertSubword->trigger();
    QTreeWidgetItem* added = w.nodeByKey("245|A1");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(0), "|A");
    // Subfields stay in the order they were added, unlike the fields, which are sorted.
    EXPECT_EQ(Children(w.nodeByKey("u245")), (QStringList{"|a", "|B", "|A"}));
    EXPECT_EQ(Rule("usmarc\\245\\|A1", "subfield"), "|A1");

    ClickItem(w.tvwdb, w.nodeByKey("u245"));
    AnswerValue("|A");
    w.mnuEditInsertSubword->trigger();
    EXPECT_EQ(p.messages(), QStringList{"不可添加重复子字段"});

    // A control field takes no subfields: asked nothing, told why.
    p.clear();
    ClickItem(w.tvwdb, w.nodeByKey("u001"));
    // No dialog answer is prepared, because the refusal has to come before a dialog opens.
    w.mnuEditInsertSubword->trigger();
    EXPECT_EQ(p.messages(), QStringList{"该字段不可增加子字段"});
    // Sets the menu entries for the chosen node and returns the menu without showing it, so they
    // can be checked directly.
    QMenu* popup = w.preparePopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(w.pop_addzd->isEnabled());
    EXPECT_FALSE(w.pop_addsubzd->isEnabled());
}

// The highlight and the chosen node are two different things. Clicking the root moves the
// highlight, but adding a subfield still works on the field chosen before.
TEST(FormsetUi, AClickOnTheRootKeepsTheChosenNode) {
    WriteRules();
    ScopedScriptedPrompts p;
    Formset w;
    w.Load();
    w.show();
    ClickItem(w.tvwdb, w.nodeByKey("u100"));
    ClickItem(w.tvwdb, w.tvwdb->topLevelItem(0));
    AnswerValue("|x");
    w.mnuEditInsertSubword->trigger();
    EXPECT_NE(w.nodeByKey("100|x"), nullptr);
    EXPECT_EQ(Children(w.nodeByKey("u100")), QStringList{"|x"});
    // A property changed after the root click is not saved.
    ClickItem(w.tvwdb, w.nodeByKey("u245"));
    ClickItem(w.tvwdb, w.tvwdb->topLevelItem(0));
    AnswerValue("新标题");
    DoubleClickItem(w.lvw, w.lvw->topLevelItem(0));
    // The dialog was answered with a new title, yet the stored one must stay while the root is
    // highlighted.
    EXPECT_EQ(Rule("usmarc\\245", "caption"), "题名");
    EXPECT_TRUE(p.messages().isEmpty());
}

// Walks the tree with arrow keys and checks after each stop that the property list, the popup and
// the commands refer to the node reached.
TEST(FormsetUi, KeysChooseTheNodeTheCommandsActOn) {
    WriteRules();
    ScopedScriptedPrompts p;
    Formset w;
    w.Load();
    w.show();
    ClickItem(w.tvwdb, w.nodeByKey("u100"));
    // Down from 100 reaches 245: its properties show and commands act on it.
    PressKey(w.tvwdb, Qt::Key_Down);
    // Stops the test if the highlight is elsewhere, because the commands below would then change
    // another field.
    ASSERT_EQ(w.tvwdb->currentItem(), w.nodeByKey("u245"));
    EXPECT_TRUE(w.reportView());
    EXPECT_EQ(Rows(w.lvw).first(), "caption=题名");
    AnswerValue("|c");
    w.mnuEditInsertSubword->trigger();
    EXPECT_NE(w.nodeByKey("245|c"), nullptr);
    // The field chosen by the earlier click must stay untouched, which shows that the key moved
    // the choice and not just the highlight.
    EXPECT_EQ(w.nodeByKey("100|c"), nullptr);

    // Into the subfields of 245 and back up to the field itself.
    PressKey(w.tvwdb, Qt::Key_Down);
    ASSERT_EQ(w.tvwdb->currentItem(), w.nodeByKey("245|a"));
    EXPECT_EQ(Rows(w.lvw).first(), "caption=正题名");
    ASSERT_NE(w.preparePopup(), nullptr);
    EXPECT_FALSE(w.pop_addzd->isEnabled());  // a subfield's popup
    PressKey(w.tvwdb, Qt::Key_Up);
    EXPECT_EQ(Rows(w.lvw).first(), "caption=题名");

    // Up twice reaches 001, which takes no subfields.
    PressKey(w.tvwdb, Qt::Key_Up);
    // From 245 the first press reaches 100 and the second 001.
    PressKey(w.tvwdb, Qt::Key_Up);
    ASSERT_EQ(w.tvwdb->currentItem(), w.nodeByKey("u001"));
    EXPECT_EQ(w.lvw->topLevelItemCount(), 5);
    w.mnuEditInsertSubword->trigger();
    EXPECT_EQ(p.messages(), QStringList{"该字段不可增加子字段"});

    // A key onto the root keeps the chosen field, as a click there does.
    PressKey(w.tvwdb, Qt::Key_Up);
    ASSERT_EQ(w.tvwdb->currentItem(), w.tvwdb->topLevelItem(0));
    // The root has no popup, although adding a field still works from there because 001 remains
    // the chosen node.
    EXPECT_EQ(w.preparePopup(), nullptr);
    AnswerValue("997");
    w.mnuEditInsertWord->trigger();
    EXPECT_NE(w.nodeByKey("u997"), nullptr);
}

TEST(FormsetUi, DeleteActsOnTheKeyedNodeAndLeavesNoHighlight) {
    WriteRules();
    ScopedScriptedPrompts p;
    Formset w;
    w.Load();
    w.show();
    ClickItem(w.tvwdb, w.nodeByKey("u245"));
    AnswerValue("998");
    w.mnuEditInsertWord->trigger();
    ASSERT_NE(w.nodeByKey("u998"), nullptr);
    // The new field sorts last; Down from 245 reaches it and delete takes it.
    PressKey(w.tvwdb, Qt::Key_Down);
    PressKey(w.tvwdb, Qt::Key_Down);
    // Guards the delete below, which would remove another node if the keys had ended elsewhere.
    ASSERT_EQ(w.tvwdb->currentItem(), w.nodeByKey("u998"));
    w.mnuEditDelete->trigger();
    EXPECT_EQ(w.nodeByKey("u998"), nullptr);
    EXPECT_NE(w.nodeByKey("u245"), nullptr);
    EXPECT_TRUE(p.messages().isEmpty());
    // Nothing is chosen and nothing shows as chosen.
    EXPECT_EQ(w.tvwdb->currentItem(), nullptr);
    // Current item and selection are kept separately by the tree widget, so clearing one can leave
    // the other visible.
    EXPECT_TRUE(w.tvwdb->selectedItems().isEmpty());
    // With nothing chosen the command does nothing. If it used the next node by default, one of
    // the three remaining fields would be lost.
    w.mnuEditDelete->trigger();
    EXPECT_EQ(Children(w.tvwdb->topLevelItem(0)), (QStringList{"001", "100", "245"}));
}

TEST(FormsetUi, AClickOnTheHighlightedTagChoosesIt) {
    WriteRules();
    Formset w;
    w.Load();
    w.show();
    // The tag list moves the highlight to 100 without choosing it; a click on
    // the highlighted node then chooses it.
    ClickItem(w.lvw, w.lvw->topLevelItem(1));
    ASSERT_EQ(w.tvwdb->currentItem(), w.nodeByKey("u100"));
    EXPECT_FALSE(w.reportView());
    // The node is already current, so this click causes no change of the current item. The choice
    // must come from the click itself.
    ClickItem(w.tvwdb, w.nodeByKey("u100"));
    EXPECT_TRUE(w.reportView());
    EXPECT_EQ(Rows(w.lvw).first(), "caption=个人名称");
}

TEST(FormsetUi, AWrongSubfieldNameIsCorrectedInTheDialog) {
    WriteRules();
    ScopedScriptedPrompts p;
    Formset w;
    w.Load();
    w.show();
    ClickItem(w.tvwdb, w.nodeByKey("u100"));
    // AnswerValue clicks OK once, which is not enough here: the dialog is refused, corrected and
    // confirmed within one opening.
    WhenModal<frmdlg>([](frmdlg* dlg) {
        QTest::keyClicks(dlg->Text1, "a");
        QTest::mouseClick(dlg->OKButton, Qt::LeftButton);  // refused, stays open
        dlg->Text1->clear();
        QTest::keyClicks(dlg->Text1, "|c");
        QTest::mouseClick(dlg->OKButton, Qt::LeftButton);
    });
    w.pop_addsubzd->trigger();
    EXPECT_EQ(p.messages(), QStringList{"子字段名输入有误"});
    EXPECT_NE(w.nodeByKey("100|c"), nullptr);
}

// Fields that came with the rules cannot be deleted and their repeat property is fixed, while the
// caption can be edited. Both refusals come before a dialog opens, so no answer is prepared for
// them.
TEST(FormsetUi, SeededRulesAreProtected) {
    WriteRules();
    ScopedScriptedPrompts p;
    Formset w;
    w.Load();
    w.show();
    ClickItem(w.tvwdb, w.nodeByKey("u245"));
    w.mnuEditDelete->trigger();
    DoubleClickItem(w.lvw, w.lvw->topLevelItem(1));  // repeat
    EXPECT_EQ(p.messages(), (QStringList{"该字段不可删除", "该属性不可修改"}));
    EXPECT_NE(w.nodeByKey("u245"), nullptr);
    EXPECT_EQ(Rule("usmarc\\245", "repeat"), "NR");

    // Its caption may change.
    AnswerValue("题名说明");
    DoubleClickItem(w.lvw, w.lvw->topLevelItem(0));
    EXPECT_EQ(Rule("usmarc\\245", "caption"), "题名说明");
    // The row must be updated along with the store, or the list would show the old caption until
    // the next click.
    EXPECT_EQ(w.lvw->topLevelItem(0)->text(1), "题名说明");
}

// A field added by the user has none of the limits of the written ones. It can still be deleted
// only after its subfields.
TEST(FormsetUi, LocalFieldsChangeAndDelete) {
    WriteRules();
    ScopedScriptedPrompts p;
    Formset w;
    w.Load();
    w.show();
    ClickItem(w.tvwdb, w.nodeByKey("u100"));
    AnswerValue("998");
    w.pop_addzd->trigger();
    ClickItem(w.tvwdb, w.nodeByKey("u998"));
    // Row 1 is "repeat", which opens the list with "R" and "NR", so the answer picks an entry
    // there.
    AnswerValue("R");
    DoubleClickItem(w.lvw, w.lvw->topLevelItem(1));
    EXPECT_EQ(Rule("usmarc\\998", "repeat"), "R");
    AnswerValue("|a");
    w.pop_addsubzd->trigger();
    // Adding the subfield did not move the choice, so this delete still aims at 998 and is
    // refused.
    w.pop_delete->trigger();
    EXPECT_EQ(p.messages(), QStringList{"该字段有子字段，不可删除"});
    ClickItem(w.tvwdb, w.nodeByKey("998|a"));
    w.pop_delete->trigger();
    EXPECT_EQ(w.nodeByKey("998|a"), nullptr);
    // The choice is forgotten: delete waits for a new one.
    w.pop_delete->trigger();
    // The delete before this had no chosen node, so the parent must not have taken the place of
    // the deleted subfield.
    EXPECT_NE(w.nodeByKey("u998"), nullptr);
    ClickItem(w.tvwdb, w.nodeByKey("u998"));
    w.pop_delete->trigger();
    EXPECT_EQ(w.nodeByKey("u998"), nullptr);
    // The settings key goes with the node. A key left behind would outlive the field in the store.
    EXPECT_FALSE(SettingKeyExists(AppState().str_appname, "configuration\\usmarc\\998"));
}

TEST(FormsetUi, CnmarcCaptionRowSavesAsCaption) {
    WriteRules();
    Formset w;
    w.Load();
    w.show();
    w.mnucnmarc->trigger();
    ClickItem(w.tvwdb, w.nodeByKey("u200"));
    // This format has five rows with Chinese labels, so code that finds a property by its label
    // must allow for both languages.
    EXPECT_EQ(Rows(w.lvw), (QStringList{"名称=题名与责任说明", "可重复性=", "必备性=", "指示符1=", "指示符2="}));
    AnswerValue("题名");
    DoubleClickItem(w.lvw, w.lvw->topLevelItem(0));
    EXPECT_EQ(Rule("cnmarc\\200", "caption"), "题名");
}

// The popup depends on the chosen kind of node: none before a choice or on the root, and on a
// subfield one that offers further subfields but no new field.
TEST(FormsetUi, PopupFollowsTheLastClick) {
    WriteRules();
    Formset w;
    w.Load();
    w.show();
    EXPECT_EQ(w.preparePopup(), nullptr);
    ClickItem(w.tvwdb, w.nodeByKey("245|a"));
    ASSERT_NE(w.preparePopup(), nullptr);
    EXPECT_FALSE(w.pop_addzd->isEnabled());
    EXPECT_TRUE(w.pop_addsubzd->isEnabled());
    ClickItem(w.tvwdb, w.tvwdb->topLevelItem(0));
    EXPECT_EQ(w.preparePopup(), nullptr);
}

TEST(FormsetUi, SplitterAndMinimumSize) {
    WriteRules();
    Formset w;
    w.Load();
    w.show();
    // 200 twips is below the lower limit, so the splitter stops at 1500 and the left part stays
    // usable.
    w.SizeControls(200);
    EXPECT_EQ(w.splitterPosition(), 1500);
    // Asks for the full window width, which would leave no room for the right part. The splitter
    // must stop 1500 twips before the edge.
    w.SizeControls(PixelsToTwips(w.width()));
    EXPECT_LE(w.splitterPosition(), PixelsToTwips(w.width()) - 1500);
    // Allows 105 twips below the limit. In a window 6000 twips wide, positions from 4395 to 4500
    // would pass.
    EXPECT_GE(w.splitterPosition(), PixelsToTwips(w.width()) - 1500 - 2 * 15 - 75);
    // Far below the minimum size, so the window has to hold its own limits of 6000 by 4000 twips.
    w.resize(100, 100);
    EXPECT_GE(w.width(), TwipsToPixels(6000));
    EXPECT_GE(w.height(), TwipsToPixels(4000));
}

}  // namespace
