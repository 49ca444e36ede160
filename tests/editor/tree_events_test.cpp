// The tree's NodeClick and fold, the fold switch, the tree's popup states,
// and special characters through a scripted picker.
#include "cell_edit_fixture.h"

#include "editor/cell_events.h"

namespace {

// Row height 0 marks a folded row here and -1 a shown one. Opening the record leaves the three
// subfield rows at 0, and a click on |f raises that row while |a and |g stay at 0.
TEST_F(CellEditTest, ClickingFoldedSubfieldUnfoldsThatRowOnly) {
    w.Open(QStringLiteral("cnmarc"), {{"200", "1 ", "|a题名|f著者|g其他"}});
    GridNode* f200 = w.Field(QStringLiteral("200"));
    for (GridNode* c : f200->children) ASSERT_EQ(w.g().RowHeight(w.RowOf(c)), 0);
    GridNode* f = w.Sub(f200, QStringLiteral("|f"));
    w.Click(f);
    EXPECT_EQ(w.g().RowHeight(w.RowOf(f)), -1);
    EXPECT_EQ(w.g().RowHeight(w.RowOf(w.Sub(f200, QStringLiteral("|a")))), 0);
    EXPECT_EQ(w.g().RowHeight(w.RowOf(w.Sub(f200, QStringLiteral("|g")))), 0);
    EXPECT_EQ(w.g().n_rowkind, 3);
    // For a subfield node the holder takes the tag from the parent field, the code from the node,
    // and the data without its "|f".
    EXPECT_EQ(w.g().holder.maskedbox1, QStringLiteral("200"));
    EXPECT_EQ(w.g().holder.maskedbox2, QStringLiteral("|f"));
    EXPECT_EQ(w.g().holder.rtx1, QStringLiteral("著者"));
    w.Click(f200);
    // A field node puts its indicators in the box that held the subfield code, so the same box
    // goes from "|f" to "1 ".
    EXPECT_EQ(w.g().holder.maskedbox2, QStringLiteral("1 "));
    w.Click(w.g().Root());
    EXPECT_TRUE(w.g().holder.maskedbox1.isEmpty());
}

TEST_F(CellEditTest, FoldSwitchSaysItsStateAndGovernsDoubleClick) {
    w.Open(QStringLiteral("cnmarc"), {{"200", "1 ", "|a题名|f著者"}});
    GridNode* f200 = w.Field(QStringLiteral("200"));
    w.Click(f200);
    EditorFormState& s = w.state;
    // Built on the fixture's own grid and state, so these double clicks meet the flag that the
    // test clears further down.
    CellEvents grid(s.grid, s);
    grid.DblClick();
    for (GridNode* c : f200->children) EXPECT_EQ(w.g().RowHeight(w.RowOf(c)), -1);
    grid.DblClick();
    for (GridNode* c : f200->children) EXPECT_EQ(w.g().RowHeight(w.RowOf(c)), 0);

    // Two clicks switch off and then on again, which the order of the messages shows; the flag
    // therefore has to be cleared by hand for the last step.
    w.editing->mnuspansubfields_Click();
    w.editing->mnuspansubfields_Click();
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("关闭子字段展开功能"), QStringLiteral("打开子字段展开功能")}));
    w.state.flag_spansubfields = 0;
    // The second double click left the rows folded, so a double click that still worked would
    // bring them to -1.
    grid.DblClick();
    for (GridNode* c : f200->children) EXPECT_EQ(w.g().RowHeight(w.RowOf(c)), 0);
}

// Button 2 brings the popup and button 1 does not; the entries offered depend on the node clicked
// before. 001 is a control field without subfields, so adding one is disabled there.
TEST_F(CellEditTest, TreePopupStates) {
    w.Open(QStringLiteral("cnmarc"), {{"001", "", "X"}, {"200", "1 ", "|a题名"}});
    w.Click(w.Field(QStringLiteral("001")));
    TreePopupState p = w.editing->tvwdb_MouseUp(2);
    EXPECT_TRUE(p.show);
    EXPECT_FALSE(p.addsubzdEnabled);
    w.Click(w.Field(QStringLiteral("200")));
    EXPECT_TRUE(w.editing->tvwdb_MouseUp(2).addsubzdEnabled);
    EXPECT_FALSE(w.editing->tvwdb_MouseUp(1).show);
    w.Click(w.g().Root());
    p = w.editing->tvwdb_MouseUp(2);
    EXPECT_FALSE(p.editVisible);
    // Folder images change; status images stay.
    GridNode* f200 = w.Field(QStringLiteral("200"));
    w.editing->tvwdb_Expand(f200);
    EXPECT_EQ(f200->image, QStringLiteral("open"));
    // A status image set by hand before the collapse: the fold handler may swap folder images but
    // must leave this one.
    w.g().SetNodeImage(f200, QStringLiteral("update"));
    w.editing->tvwdb_Collapse(f200);
    EXPECT_EQ(f200->image, QStringLiteral("update"));
}

TEST_F(CellEditTest, Field928HolderLosesLineBreaks) {
    w.Open(QStringLiteral("cnmarc"), {{"928", "  ", "|aA"}});
    w.Click(w.Field(QStringLiteral("928")));
    w.g().holder.rtx1 = QStringLiteral("|aA\r\nB");
    // Assigning the holder's text runs no handler, so the change is reported by hand. CR and LF
    // are dropped with no blank in their place.
    w.editing->Rtx1Changed();
    EXPECT_EQ(w.g().holder.rtx1, QStringLiteral("|aAB"));

    // A copy of a 928 subfield whose data holds line breaks carries none.
    SaveSetting(AppState().str_appname, RuleSection(QStringLiteral("cnmarc"), QStringLiteral("928"), QStringLiteral("|a")),
                QStringLiteral("repeat"), QStringLiteral("R"));
    w.Open(QStringLiteral("cnmarc"), {{"928", "  ", "|aA\r\nB"}});
    GridNode* a = w.Field(QStringLiteral("928"))->children.front();
    w.Click(a);
    w.g().holder.rtx1 = w.g().TextMatrix(w.RowOf(a), 5);
    // Makes sure the copy starts from text with a line feed; otherwise the check on the clipboard
    // would prove nothing.
    ASSERT_TRUE(w.g().holder.rtx1.contains(QChar(10)));
    w.editing->pop_copy_Click();
    EXPECT_EQ(EditorClipboard().str_clipcontent, QStringLiteral("AB"));
}

TEST_F(CellEditTest, ScriptedPickerInsertsCommitsAndResumes) {
    w.Open(QStringLiteral("cnmarc"), {{"300", "  ", "|aabc"}});
    GridNode* a = w.Sub(w.Field(QStringLiteral("300")), QStringLiteral("|a"));
    w.Click(a);
    const int row = w.RowOf(a);
    SpecialCharRequest seen;
    QString answer = QStringLiteral("OK");
    // The answer is captured by reference, so the same picker later plays the cancel. It returns
    // true both times, and FormType alone tells the two apart.
    w.editingView->pickSpecialChar = [&](SpecialCharRequest& r) {
        seen = r;
        r.FormType = answer;
        // With "abc" and the caret at 1 this gives "a" + "é" + "bc", and the caret to return to is
        // 2.
        r.ReturnString = r.sourceText.left(r.sourceSelStart) + QStringLiteral("é") + r.sourceText.mid(r.sourceSelStart);
        r.ReturnPos = r.sourceSelStart + 1;
        return true;
    };
    w.Type(row, 5, QStringLiteral("abc"));
    w.g().EditSelStart = 1;
    w.editing->mnuInsertS_Click();
    EXPECT_EQ(seen.Ranges, QStringLiteral("all"));
    EXPECT_EQ(seen.sourceText, QStringLiteral("abc"));
    EXPECT_EQ(w.RecordField(QStringLiteral("300"))->content, QStringLiteral("|aaébc"));
    EXPECT_EQ(w.g().TextMatrix(row, 5), QStringLiteral("aébc"));
    // Mark 0 means no edit is pending: the insertion is already in the record, and the cell is
    // open again with the caret behind the new character.
    EXPECT_EQ(w.g().CellEditMark(row, 5), 0);
    EXPECT_TRUE(w.g().EditorOpen());
    EXPECT_EQ(w.g().EditSelStart, 2);
    EXPECT_EQ(w.g().EditSelLength, 0);

    // Cancel changes nothing.
    answer = QStringLiteral("Cancel");
    // The picker still fills ReturnString with a further "é", so the unchanged cell and record
    // show that a cancelled answer is ignored.
    w.editing->InsertSpecialChar();
    EXPECT_EQ(seen.Ranges, QStringLiteral("register"));
    EXPECT_EQ(w.g().TextMatrix(row, 5), QStringLiteral("aébc"));
    EXPECT_EQ(w.RecordField(QStringLiteral("300"))->content, QStringLiteral("|aaébc"));
}

}  // namespace
