// Typing into the record grid of a real editor window, offscreen: the code
// cell's drop-down list, key sequences and the cells they reach, a refused
// commit, a changed code, Delete protection, the 920 $a tooltip and the
// grid's popup menu.
#include "cell_editing_support.h"

#include "platform/rule_tree.h"
#include "platform/user_prompts.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenu>

using celltest::CellEditing;

namespace {

// The last two fields share the tag 920 and differ in content: the first code is plain, the second
// has an apostrophe in it, so a test can compare a lookup that finds a name with one that doesn't.
// The 000, 001 and 005 fields carry no subfields, while 200 has three, in the order a, A, f.
const std::initializer_list<celltest::FieldSpec> kCnRecord = {
    {"000", "", "nam0 22"},
    {"001", "", "012000000001"},
    {"005", "", "20240101120000.0"},
    {"200", "1 ", "|a红楼梦|A hong lou meng|f曹雪芹著"},
    {"210", "  ", "|a北京|c人民文学出版社|d1982"},
    {"920", "  ", "|a110001"},
    {"920", "  ", "|a11'0001"},
};

TEST_F(CellEditing, CodeCellOffersMembersInSettingsOrder) {
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    const int rowA = Row("200", "|A");
    ASSERT_GT(rowA, 0);
    ClickCell(rowA, 4);
    auto* combo = qobject_cast<QComboBox*>(C()->EditorWidget());
    ASSERT_TRUE(combo) << "a code cell edits in a drop-down list";
    // The expected list comes from the same rules the editor works by, so the test holds whatever
    // members the settings name for 200. Only the last character of each converted key is kept,
    // because the list shows bare letters such as A where the grid cell holds |e with its mark.
    // Comparing whole lists checks order and count as well as membership.
    QStringList expected;
    for (const QString& m : RuleSubfieldMembers("cnmarc", "200")) expected << ConvertSubfieldKey(-1, m).right(1);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    EXPECT_EQ(shown, expected);
    // $a and $A are two items; the cell's $A is the one chosen.
    EXPECT_TRUE(shown.contains("a"));
    EXPECT_TRUE(shown.contains("A"));
    EXPECT_EQ(combo->currentText(), "A");
    // The item's data is not its text: the letter is followed by character 31, so code that reads
    // currentData gets two characters where currentText gives one.
    EXPECT_EQ(combo->currentData().toString(), QStringLiteral("A") + QChar(31));
    // Typing "a" picks the lower-case item, not the upper-case one.
    Key(Qt::Key_A);
    EXPECT_EQ(combo->currentText(), "a");
}

TEST_F(CellEditing, ChangedCodeKeepsPlaceAndData) {
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    // The row number is taken once, before the change, and used again after the commit. The checks
    // on the grid below therefore also prove that the subfield did not move to another row.
    const int rowF = Row("200", "|f");
    ClickCell(rowF, 4);
    ASSERT_TRUE(qobject_cast<QComboBox*>(C()->EditorWidget()));
    Key(Qt::Key_E);
    Key(Qt::Key_Return);
    // The record's 200 has $e where $f was, with $f's data.
    const colfield& rec = w->state.Mcolfield_allRecord;
    // Stays null when the record has no 200, so the assertion after the loop has to come before
    // any use of the subfields. Record fields and subfields both count from 1.
    const field* f200 = nullptr;
    for (int i = 1; i <= rec.count(); ++i)
        if (rec.Item(i).id == "200") f200 = &rec.Item(i);
    ASSERT_TRUE(f200 && f200->subfields);
    // Still three subfields: $f was third after $a and $A, so its replacement must be Item(3). A
    // fourth item would mean the new code had been added beside the old one.
    ASSERT_EQ(f200->subfields->count(), 3);
    EXPECT_EQ(f200->subfields->Item(3).subid, "|e");
    EXPECT_EQ(f200->subfields->Item(3).subcontent, "曹雪芹著");
    EXPECT_EQ(G().TextMatrix(rowF, 4), "|e");
    // The caption column depends on the code, so it must be looked up again for |e; a commit that
    // rewrote only column 4 would leave the caption of $f standing.
    EXPECT_EQ(G().TextMatrix(rowF, 1), GetRuleValue("cnmarc", "200", "caption", "|e"));
    EXPECT_EQ(G().TextMatrix(rowF, 5), "曹雪芹著");
}

TEST_F(CellEditing, KeySequencesReachCells) {
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    const int r200 = Row("200"), r210 = Row("210"), r001 = Row("001"), rA = Row("200", "|a");
    // The key to press, then the cell that must be current once it has been handled. Steps in a
    // case are chained, each starting from the cell where the one before ended.
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int row, col;
    };
    // On a field row Tab runs through columns 2, 3, 5 and back to 2, passing over 4, the code
    // column, which Tab does reach from a subfield's content. Down from 200 lands on 210, past the
    // subfield rows, whereas Enter steps into them: from 200 to its $a, then to the row below. The
    // row r001 + 1 is the 005, since 001 has no subfield rows of its own.
    struct Case {
        const char* what;
        int startRow, startCol;
        std::vector<Step> steps;
    } cases[] = {
        {"Tab through a field row", r200, 2,
         {{Qt::Key_Tab, {}, r200, 3}, {Qt::Key_Tab, {}, r200, 5}, {Qt::Key_Tab, {}, r200, 2}}},
        {"Alt+Left and Alt+Right", r200, 5,
         {{Qt::Key_Left, Qt::AltModifier, r200, 3}, {Qt::Key_Left, Qt::AltModifier, r200, 2},
          {Qt::Key_Right, Qt::AltModifier, r200, 3}, {Qt::Key_Right, Qt::AltModifier, r200, 5}}},
        {"Up and Down between field rows", r200, 5,
         {{Qt::Key_Down, {}, r210, 5}, {Qt::Key_Up, {}, r200, 5}, {Qt::Key_Up, {}, r001 + 1, 5}}},
        {"Enter goes down the content column", r200, 5, {{Qt::Key_Return, {}, rA, 5}, {Qt::Key_Return, {}, rA + 1, 5}}},
        {"Enter in the tag of a field without subfields", r001, 2, {{Qt::Key_Return, {}, r001, 5}}},
        {"Tab from a subfield's content to its code", rA, 5, {{Qt::Key_Tab, {}, rA, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clicking puts each case at its own start, so it does not depend on where the previous
        // case left the cursor.
        ClickCell(c.startRow, c.startCol);
        ASSERT_EQ(G().Row(), c.startRow);
        ASSERT_EQ(G().Col(), c.startCol);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(QKeySequence(s.key | s.mods).toString().toStdString());
            Key(s.key, s.mods);
            EXPECT_EQ(G().Row(), s.row);
            EXPECT_EQ(G().Col(), s.col);
        }
    }
}

TEST_F(CellEditing, RefusedCommitKeepsCellMarkAndChange) {
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    ScopedScriptedPrompts prompts;
    const int r200 = Row("200");
    const QString before = G().TextMatrix(r200, 5);
    ClickCell(r200, 5);
    auto* edit = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(edit);
    // Selecting all makes the typing replace the leading |a too. What remains, 新题名, has no | in
    // it, and that is what the commit refuses.
    edit->selectAll();
    Type("新题名");
    // Each of these keys would otherwise leave the cell, by a different way. The refusal must hold
    // the cursor, the edit mark, the changed flag and the typed text alike, or the next key in the
    // loop would start from another state.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Down, Qt::Key_Tab}) {
        SCOPED_TRACE(key);
        // Cleared for each key, so the comparison below means exactly one message per attempt.
        prompts.clear();
        Key(key);
        EXPECT_EQ(prompts.messages(), QStringList({"请输入|符"}));
        EXPECT_EQ(G().Row(), r200);
        EXPECT_EQ(G().Col(), 5);
        EXPECT_EQ(G().CellEditMark(r200, 5), 1);
        EXPECT_EQ(w->state.grid.Edit().changed, 1);
        ASSERT_TRUE(C()->EditorWidget());
        EXPECT_EQ(C()->EditText(), "新题名");
    }
    // The record keeps its 200.
    for (int i = 1; i <= w->state.Mcolfield_allRecord.count(); ++i)
        if (w->state.Mcolfield_allRecord.Item(i).id == "200") EXPECT_EQ(w->state.Mcolfield_allRecord.Item(i).content, before);
}

TEST_F(CellEditing, DeleteDoesNothingIn005Content) {
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    ScopedScriptedPrompts prompts;
    const int r005 = Row("005");
    ClickCell(r005, 5);
    auto* edit = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(edit);
    // With the caret at the start there is a character to its right for Delete to remove, so
    // unchanged text shows that the key was refused.
    edit->setCursorPosition(0);
    Key(Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "20240101120000.0");
    // Delete in the 200's content does delete.
    ClickCell(Row("200", "|f"), 5);
    // Fetched again because the click moved editing to another cell; the earlier pointer belonged
    // to the 005's editor.
    edit = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(edit);
    edit->setCursorPosition(0);
    Key(Qt::Key_Delete);
    EXPECT_EQ(edit->text(), "雪芹著");
    EXPECT_EQ(G().TextMatrix(r005, 5), "20240101120000.0");
    EXPECT_EQ(G().CellEditMark(r005, 5), 0);
}

TEST_F(CellEditing, TooltipNamesTheLibrary) {
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    const int r1 = Row("920", "|a", 1), r2 = Row("920", "|a", 2);
    ClickCell(r1, 5);
    QTest::mouseMove(C()->viewport(), CellRect(r1, 5).center() + QPoint(3, 0));
    QApplication::processEvents();
    EXPECT_EQ(C()->toolTip(), "演示成员馆（北京）");
    ClickCell(r2, 5);
    QTest::mouseMove(C()->viewport(), CellRect(r2, 5).center() + QPoint(3, 0));
    QApplication::processEvents();
    // The code 11'0001 gives no library name, and the tooltip must become empty instead of keeping
    // the name shown for the first 920.
    EXPECT_EQ(C()->toolTip(), "");
    ClickCell(Row("210"), 5);
    QTest::mouseMove(C()->viewport(), CellRect(Row("210"), 5).center() + QPoint(2, 0));
    EXPECT_EQ(C()->toolTip(), "");
}

// Without the reference database the library cannot be named: the mouse
// over the grid says so once for the 920 $a cell the cursor stands on, once
// more on another 920 $a cell, and nothing at further moves; with the file
// back the name shows again.
TEST_F(CellEditing, TooltipWithoutTheReferenceDatabaseSaysSoOncePerCell) {
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    ScopedScriptedPrompts prompts;
    const QString file = AppState().str_apppath + "dorezuzov.uzi";
    const QString away = file + ".away";
    // Moved aside, not deleted, so that the same lookup can succeed again after the file gets its
    // name back further down.
    ASSERT_TRUE(QFile::rename(file, away));
    const int r1 = Row("920", "|a", 1), r2 = Row("920", "|a", 2);
    const auto moveOver = [&](int row) {
        // Three different points inside one cell give several mouse moves, which is what shows
        // that the message is not repeated at each of them.
        for (int dx : {2, 4, 6}) {
            QTest::mouseMove(C()->viewport(), CellRect(row, 5).center() + QPoint(dx, 0));
            QApplication::processEvents();
        }
    };
    ClickCell(r1, 5);
    moveOver(r1);
    EXPECT_EQ(C()->toolTip(), "");
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(prompts.messages().first(), "数据库路径有误，请重新设置");
    ClickCell(r2, 5);
    moveOver(r2);
    // The messages are not cleared in this test, so the counts add up: one for the first 920, a
    // second for the other, and still two after the 210 and after the file is back.
    EXPECT_EQ(prompts.messages().size(), 2);
    ClickCell(Row("210"), 5);
    moveOver(Row("210"));
    EXPECT_EQ(prompts.messages().size(), 2);

    ASSERT_TRUE(QFile::rename(away, file));
    ClickCell(r1, 5);
    moveOver(r1);
    EXPECT_EQ(C()->toolTip(), "演示成员馆（北京）");
    EXPECT_EQ(prompts.messages().size(), 2);
}

TEST_F(CellEditing, PopupItemStates) {
    ASSERT_TRUE(Open("usmarc", {{"000", "", "cam a a"},
                                {"001", "", "us0000000001"},
                                {"100", "1 ", "|aKnuth, Donald Ervin"},
                                {"700", "1 ", "|aDoe, Jane|eeditor"}}));
    auto rightClick = [&](int row) {
        // The left click makes the row current before the right click asks for its menu.
        ClickCell(row, 1);
        ClickCell(row, 1, Qt::RightButton);
    };
    // Row 1 is the root, so row 2 is the record's first field, here the 000, which can neither be
    // deleted nor have a field added from its popup.
    rightClick(2);
    ASSERT_TRUE(w->pop_modify->isVisible()) << "the popup opens on the caption column";
    EXPECT_FALSE(w->pop_addzd->isEnabled());
    EXPECT_FALSE(w->pop_delete->isEnabled());
    EXPECT_EQ(w->pop_addzd->text(), "增加字段(&A)");
    EXPECT_EQ(w->pop_delete->text(), "删除(&D)");
    w->pop_modify->hide();

    rightClick(Row("700", "|e"));
    EXPECT_TRUE(w->pop_controlledvol->isVisible());
    EXPECT_EQ(w->pop_controlledvol->text(), "受控词表(&V)");
    // The vocabulary command of a later subsystem says it is not ready.
    {
        ScopedScriptedPrompts prompts;
        w->pop_controlledvol->trigger();
        EXPECT_EQ(prompts.messages(), QStringList({"受控词表尚不可用。"}));
    }
    w->pop_modify->hide();
    rightClick(Row("700", "|a"));
    EXPECT_FALSE(w->pop_controlledvol->isVisible());
    w->pop_modify->hide();

    // A right click on a content cell shows nothing.
    ClickCell(Row("100"), 5);
    ClickCell(Row("100"), 5, Qt::RightButton);
    EXPECT_FALSE(w->pop_modify->isVisible());

}

// The popup on the root row (编目字段) offers none of the items of a field
// or subfield row, whichever row's popup was opened before it.
TEST_F(CellEditing, RootRowPopupOffersNoItemOfTheRowBefore) {
    ASSERT_TRUE(Open("usmarc", {{"000", "", "cam a a"},
                                {"001", "", "us0000000001"},
                                {"100", "1 ", "|aKnuth, Donald Ervin"},
                                {"700", "1 ", "|aDoe, Jane|eeditor"}}));
    auto rightClick = [&](int row) {
        ClickCell(row, 1);
        ClickCell(row, 1, Qt::RightButton);
        EXPECT_TRUE(w->pop_modify->isVisible()) << "row " << row;
    };
    // Both rows show pop_RDAtoolkit, and the $e row shows the vocabulary item too. Opening the
    // root's popup straight after each one reveals any item state carried over from it.
    const std::vector<int> before = {Row("700", "|e"), Row("700")};
    for (int row : before) {
        SCOPED_TRACE(row);
        rightClick(row);
        EXPECT_TRUE(w->pop_RDAtoolkit->isVisible());
        w->pop_modify->hide();
        rightClick(1);
        EXPECT_EQ(G().TextMatrix(1, 1), "编目字段");
        for (QAction* a : {w->pop_controlledvol, w->pop_RDAtoolkit, w->pop_HelpMarc, w->pop_ReportRecord, w->pop_edit}) {
            EXPECT_FALSE(a->isVisible()) << a->objectName().toStdString();
        }
        EXPECT_FALSE(w->pop_controlledvol->isEnabled());
        EXPECT_FALSE(w->pop_RDAtoolkit->isEnabled());
        // Adding a field stays possible from the root, unlike on the 000 row, so the popup there
        // is reduced but not dead.
        EXPECT_TRUE(w->pop_addzd->isEnabled());
        w->pop_modify->hide();
    }
}

}  // namespace

namespace {

// A tag typed digit by digit and left with the mouse is committed whole.
TEST_F(CellEditing, TypedTagIsCommittedWhenTheCellIsLeft) {
    ASSERT_TRUE(Open("cnmarc", kCnRecord));
    ScopedScriptedPrompts prompts;
    const int row = Row("210");
    ClickCell(row, 2);
    auto* edit = qobject_cast<QLineEdit*>(C()->EditorWidget());
    ASSERT_TRUE(edit) << "a tag cell edits in a masked line";
    edit->selectAll();
    Type("225");
    // Until the cell is left the new tag is only pending: the editor holds 225 and the cell is
    // marked as edited. The click on the 200 row below does the commit, with no Enter pressed.
    EXPECT_EQ(C()->EditText(), "225");
    EXPECT_EQ(G().CellEditMark(row, 2), 1);
    ClickCell(Row("200"), 5);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    EXPECT_EQ(G().TextMatrix(row, 2), "225");
    // The grid showing 225 is not enough, since the record is held apart from it; the search
    // confirms that the tag reached the record as well.
    bool found = false;
    for (int i = 1; i <= w->state.Mcolfield_allRecord.count(); ++i)
        if (w->state.Mcolfield_allRecord.Item(i).id == "225") found = true;
    EXPECT_TRUE(found) << "the record's field took the new tag";
}

}  // namespace
