// The record grid's cell handling on the grid model: the code list of a code
// cell, the keys with and without an open editor (tables of key codes and
// the cells they reach), refused commits, Delete protection, leaving cells,
// the 920 $a tooltip and the popup menu's item states, and the strip's code
// chooser.
#include "aids/controlled_subfields.h"
#include "editor/cell_events.h"
#include "editor/key_codes.h"
#include "edit_fixture.h"
#include "test_editor_view.h"
#include "platform/message_tables.h"
#include "platform/process_state.h"
#include "platform/rule_tree.h"
#include "platform/user_prompts.h"

#include <QDir>
#include <QFile>

namespace {

// These tests call the CellEvents handlers directly on the grid model and check the cursor, the
// cell texts and marks, and the key or cancel value handed back by reference. OpenWithEvents joins
// the handlers to a test view whose commit only records its arguments and gives a preset answer,
// so no edit is really stored by it. Enter puts the cursor, the current node and the row kind in
// step before a handler is called. In a handler's result, a key of 0 means the key was swallowed
// and a cancel of -1 means the action was refused. The last two tests cover the key code
// translation and the strip's code chooser without a grid.
class CellEventsTest : public EditFixture {
protected:
    // The base fixture is set up first. The message and caption tables are needed because tests
    // compare prompts and labels with the entries in AppState.
    void SetUp() override {
        EditFixture::SetUp();
        LoadEditorMessages();
        LoadEditorCaptions();
    }

    // Opens the record and the handlers over it, in grid mode with the fold
    // switch on; every commit is recorded and answered by `commitAnswer`.
    void OpenWithEvents(const QString& marc, std::initializer_list<edits_test::FieldSpec> fields) {
        Open(marc, fields);
        state.flag_gridedit = -1;
        state.flag_spansubfields = -1;
        view = std::make_unique<editor_test::TestEditorView>(*grid);
        events = std::make_unique<CellEvents>(*grid, state, view.get());
        // The handlers take the view when they are built, so the link back from the view can only
        // be set afterwards.
        view->events = events.get();
        view->moveEntersCell = true;
        // The answer is read at each call, so a test can change commitAnswer after opening. An
        // accepted commit clears the mark and the change flag of the cell being edited; a refused
        // one leaves both alone.
        view->commit = [this](int source, int show) {
            commits << QStringLiteral("%1,%2").arg(source).arg(show);
            if (commitAnswer == -1) {
                grid->SetCellEditMark(grid->n_editrow, grid->n_editcol, 0);
                grid->Edit().changed = 0;
            }
            return commitAnswer;
        };
        view->adjustRow = [] {};
    }

    // Puts the cursor on a cell as a click would, with the row's node current.
    void Enter(int row, int col) {
        grid->SetCursor(row, col);
        events->EnterCell();
        if (GridNode* n = grid->NodeOfRow(row)) MakeNodeCurrent(*grid, n);
        // Set a second time so that the asked cell is current whatever the calls above did to the
        // cursor.
        grid->SetCursor(row, col);
        grid->DetectRowKind(row);
    }
    // Without a code this gives the field's own row, with one the row of that subfield. The number
    // holds only until rows are added or removed.
    int Row(const QString& tag, const QString& code = {}) {
        GridNode* f = FieldNode(tag);
        return code.isEmpty() ? RowOf(f) : RowOf(SubNode(f, code));
    }

    // Declared before the handlers and so destroyed after them, because they hold a plain pointer
    // to it.
    std::unique_ptr<editor_test::TestEditorView> view;
    std::unique_ptr<CellEvents> events;
    // One entry for each recorded commit, as "source,show": "0,-1" takes the editor's text,
    // "-1,-1" the text in the cell.
    QStringList commits;
    // -1 accepts a commit and 0 refuses it.
    int commitAnswer = -1;
};

TEST_F(CellEventsTest, CodeListFollowsSettingsOrderAndKeepsCasesApart) {
    OpenWithEvents("cnmarc", {{"200", "1 ", "|a红楼梦|A hong lou meng|f曹雪芹著"}});
    // The members as the settings hold them, in their order.
    QString expected;
    for (const QString& m : RuleSubfieldMembers("cnmarc", "200")) {
        // The display form keeps the letter's case, so its last character tells $a from $A.
        const QChar letter = ConvertSubfieldKey(-1, m).back();
        expected += letter;
        // An upper-case letter is followed by character 31 to keep it apart from its lower-case
        // twin. Members a and A give "a|A", then that character, then a bar.
        if (letter.isUpper()) expected += QChar(31);
        expected += '|';
    }
    // The loop leaves one bar too many at the end.
    expected.chop(1);
    // Without an upper-case member the list would match but the case rule would go untested.
    ASSERT_TRUE(expected.contains(QStringLiteral("A") + QChar(31))) << "the seeded 200 has an upper-case $A";

    const int rowA = Row("200", "|A");
    Enter(rowA, 4);
    int cancel = 0;
    events->BeforeEdit(rowA, 4, cancel);
    EXPECT_EQ(cancel, 0);
    EXPECT_EQ(events->codeList, expected);
    // $A stays $A in the editor (not $a), unmarked.
    EXPECT_EQ(grid->TextMatrix(rowA, 4), QStringLiteral("A") + QChar(31));
    EXPECT_EQ(grid->CellEditMark(rowA, 4), 0);

    const int rowa = Row("200", "|a");
    Enter(rowa, 4);
    events->BeforeEdit(rowa, 4, cancel);
    // The lower-case code is shown as the bare letter, without character 31.
    EXPECT_EQ(grid->TextMatrix(rowa, 4), "a");
}

// A code the list does not offer opens the list on its first member's
// letter with nothing chosen: leaving the cell stores no code.
TEST_F(CellEventsTest, CodeNotOfferedShowsTheFirstMemberUnchosen) {
    // The $9 is put in the record on purpose as a code outside the rule's members.
    OpenWithEvents("cnmarc", {{"200", "1 ", "|a红楼梦|9x"}});
    const int row = Row("200", "|9");
    ASSERT_GT(row, 0);
    const QString first = ConvertSubfieldKey(-1, RuleSubfieldMembers("cnmarc", "200").first()).right(1);
    Enter(row, 4);
    int cancel = 0;
    events->BeforeEdit(row, 4, cancel);
    EXPECT_EQ(grid->TextMatrix(row, 4), first);
    EXPECT_EQ(grid->CellEditMark(row, 4), 0);
    // Showing another letter must not count as an edit, since a raised change flag would make
    // leaving the cell commit it.
    EXPECT_EQ(grid->Edit().changed, 0);
}

TEST_F(CellEventsTest, AuthorityControlledFieldKeepsLinkCodesOut) {
    OpenWithEvents("cnmarc", {{"701", " 0", "|a曹雪芹"}, {"702", " 0", "|a高鹗|3VSK  0001"}});
    ASSERT_FALSE(GetRuleValue("cnmarc", "701", "guifan_attr").isEmpty()) << "seeded 701 is authority-controlled";
    // This 701 has no $3. The link codes 3 and 7 are held back even so, while $a can still be
    // chosen.
    const auto unlinked = events->BuildCodeList("701", "|a曹雪芹");
    EXPECT_FALSE(unlinked.offered.contains("3"));
    EXPECT_FALSE(unlinked.offered.contains("7"));
    EXPECT_TRUE(unlinked.offered.contains("a"));
    const auto linked = events->BuildCodeList("702", "|a高鹗|3VSK  0001");
    // Once the heading is linked, the subfields controlled by the authority record are withheld
    // too, but the list must not end up empty.
    for (QChar c : GetControlledSubfields("cnmarc", "702")) EXPECT_FALSE(linked.offered.contains(QString(c))) << c.toLatin1();
    EXPECT_FALSE(linked.offered.isEmpty());
}

TEST_F(CellEventsTest, BeforeEditRefusals) {
    OpenWithEvents("cnmarc", {{"001", "", "012345"}, {"200", "1 ", "|a题名"}});
    const int r001 = Row("001"), r200 = Row("200"), rA = Row("200", "|a");
    // The gridedit column is the form's mode: -1 for editing in the grid, 0 for the strip. A
    // cancel of -1 refuses the editor and 0 lets it open.
    struct Case {
        const char* what;
        int row, col, gridedit;
        int cancel;
    } cases[] = {
        {"header", 0, 5, -1, -1},      {"root row", 1, 5, -1, -1},  {"caption", r200, 1, -1, -1},
        {"strip mode", r200, 5, 0, -1}, {"tag of a subfield", rA, 2, -1, -1},
        {"indicators of a field without subfields", r001, 3, -1, -1},
        {"tag of a field", r200, 2, -1, 0}, {"content", rA, 5, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the cell is entered, so entering and opening the editor both see the same
        // mode.
        state.flag_gridedit = c.gridedit;
        Enter(c.row, c.col);
        int cancel = 0;
        events->BeforeEdit(c.row, c.col, cancel);
        EXPECT_EQ(cancel, c.cancel);
    }
}

TEST_F(CellEventsTest, ChangeHandlingComparesTagsAndIndicatorsLoosely) {
    OpenWithEvents("cnmarc", {{"200", "1 ", "|a题名"}, {"928", "  ", "|a说明"}});
    const int r = Row("200");
    // For tags and indicators, blanks and underscores make no difference: " 200_" equals "200" and
    // "1_" equals "1 ". Content counts as changed even when the typed text equals the stored one.
    // The 0 after the "201" case also shows that an earlier change does not carry over.
    struct Case {
        int col;
        const char* typed;
        int changed;
    } cases[] = {{2, "200", 0}, {2, " 200_", 0}, {2, "201", 1}, {3, "1 ", 0}, {3, "1_", 0}, {3, "11", 1}, {5, "|a题名", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Enter(r, c.col);
        grid->EditText = QString::fromUtf8(c.typed);
        events->ChangeEdit();
        EXPECT_EQ(grid->Edit().changed, c.changed);
        EXPECT_EQ(grid->CellEditMark(r, c.col), c.changed);
    }
    // Content typed into a 928 keeps no line breaks in the cell.
    const int r928 = Row("928");
    Enter(r928, 5);
    // The line break is put into the cell itself, not into EditText, because the cell is what gets
    // cleaned.
    grid->SetTextMatrix(r928, 5, "|a说\r\n明");
    events->ChangeEdit();
    EXPECT_EQ(grid->TextMatrix(r928, 5), "|a说明");
}

TEST_F(CellEventsTest, KeysWithoutEditorMoveAndFilter) {
    OpenWithEvents("cnmarc", {{"001", "", "012345"}, {"200", "1 ", "|a题名|f著者"}});
    const int last = grid->Rows() - 1;
    const int r200 = Row("200"), rF = Row("200", "|f");
    // keyAfter is what the grid receives: 0 if the key was swallowed, otherwise the key itself.
    // Moves stop at the edges: Tab on the last cell, Up in row 1 and Down on the last row leave
    // the cursor where it is.
    struct Case {
        const char* what;
        int row, col, key, shift;
        int toRow, toCol, keyAfter;
    } cases[] = {
        {"Tab to next column", r200, 2, vk::Tab, 0, r200, 3, 0},
        {"Tab at the last column goes to the next row", r200, kGridCols - 1, vk::Tab, 0, r200 + 1, 1, 0},
        {"Tab on the last cell stays", last, kGridCols - 1, vk::Tab, 0, last, kGridCols - 1, 0},
        {"Left in column 1 stays", r200, 1, vk::Left, 0, r200, 1, 0},
        {"Up reaches the root row", 2, 5, vk::Up, 0, 1, 5, 0},
        {"Up in row 1 stays", 1, 5, vk::Up, 0, 1, 5, 0},
        {"Down on the last row stays", last, 5, vk::Down, 0, last, 5, 0},
        {"a letter is swallowed", r200, 5, 'X', 0, r200, 5, 0},
        {"Enter reaches the grid", r200, 5, vk::Return, 0, r200, 5, vk::Return},
        {"F1 reaches the grid", r200, 5, vk::F1, 0, r200, 5, vk::F1},
        {"a letter on a code cell reaches it", rF, 4, 'E', 0, rF, 4, 'E'},
        {"Ctrl+R is not a shortcut and is swallowed", r200, 5, 'R', 2, r200, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter(c.row, c.col);
        // KeyDown changes the key through a reference, so each case works on its own copy.
        int key = c.key;
        events->KeyDown(key, c.shift);
        EXPECT_EQ(grid->Row(), c.toRow);
        EXPECT_EQ(grid->Col(), c.toCol);
        EXPECT_EQ(key, c.keyAfter);
    }
    // In strip mode every key but the shortcuts is swallowed; the shortcuts run.
    int saves = 0;
    view->command = [&](const QString& id) {
        if (id == "mnusaveas1") ++saves;
    };
    // The same Enter that reached the grid in the table above is swallowed in this mode.
    state.flag_gridedit = 0;
    int key = vk::Return;
    events->KeyDown(key, 0);
    EXPECT_EQ(key, 0);
    key = 'S';
    // A shift value of 2 means Ctrl, so this is Ctrl+S.
    events->KeyDown(key, 2);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(key, 'S') << "Ctrl+S still reaches the grid";
}

TEST_F(CellEventsTest, KeysInEditorMoveAfterCommit) {
    OpenWithEvents("cnmarc", {{"001", "", "012345"}, {"200", "1 ", "|a题名|f著者"}, {"210", "  ", "|a北京"}});
    const int r001 = Row("001"), r200 = Row("200"), rA = Row("200", "|a"), rF = Row("200", "|f"), r210 = Row("210");
    // The target depends on the row. Tab on a field row goes round columns 2, 3, 5 and back to 2,
    // while on a subfield row it goes from content to code. Up and Down on a field row skip the
    // subfield rows, so Down on 200 lands on 210. A shift of 4 is Alt.
    struct Case {
        const char* what;
        int row, col, key, shift;
        int toRow, toCol;
        int commitsMade;
    } cases[] = {
        {"Tab tag -> indicators", r200, 2, vk::Tab, 0, r200, 3, 1},
        {"Tab indicators -> content", r200, 3, vk::Tab, 0, r200, 5, 1},
        {"Tab content of a field -> tag", r200, 5, vk::Tab, 0, r200, 2, 1},
        {"Tab content of a subfield -> code", rA, 5, vk::Tab, 0, rA, 4, 1},
        {"Alt+Left content of a field -> indicators", r200, 5, vk::Left, 4, r200, 3, 1},
        {"Alt+Left content of a control field -> tag", r001, 5, vk::Left, 4, r001, 2, 1},
        {"Alt+Left content of a subfield -> code", rF, 5, vk::Left, 4, rF, 5 - 1, 1},
        {"Alt+Right indicators -> content", r200, 3, vk::Right, 4, r200, 5, 1},
        {"Alt+Right code -> content", rA, 4, vk::Right, 4, rA, 5, 1},
        {"Alt+Left in the tag is swallowed only", r200, 2, vk::Left, 4, r200, 2, 0},
        {"Up on a field row -> previous field row", r210, 5, vk::Up, 0, r200, 5, 1},
        {"Down on a field row -> next field row", r200, 5, vk::Down, 0, r210, 5, 1},
        {"Down on a subfield row -> next row, content", rA, 4, vk::Down, 0, rF, 5, 1},
        {"Alt+Up on the first field row stays without commit", 2, 5, vk::Up, 4, 2, 5, 0},
        {"Enter in content -> next row", rA, 5, vk::Return, 0, rF, 5, 1},
        {"Enter in the tag of a field without subfields -> content", r001, 2, vk::Return, 0, r001, 5, 1},
        {"Enter in indicators -> content", r200, 3, vk::Return, 0, r200, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Enter(c.row, c.col);
        // Cleared after Enter, so that only commits caused by the key are counted.
        commits.clear();
        int key = c.key;
        events->KeyDownEdit(c.row, c.col, key, c.shift);
        EXPECT_EQ(grid->Row(), c.toRow);
        EXPECT_EQ(grid->Col(), c.toCol);
        // Each of these keys is used up by the handler, even where the cursor stays and nothing is
        // committed.
        EXPECT_EQ(key, 0);
        EXPECT_EQ(commits.size(), c.commitsMade);
        if (!commits.isEmpty()) EXPECT_EQ(commits.first(), "0,-1") << "commits the editor's text with messages";
    }
}

TEST_F(CellEventsTest, RefusedCommitKeepsCellMarkAndChange) {
    OpenWithEvents("cnmarc", {{"200", "1 ", "|a题名|f著者"}, {"210", "  ", "|a北京"}});
    const int rA = Row("200", "|a");
    int reopened = 0;
    view->reopen = [&] { ++reopened; };
    commitAnswer = 0;
    for (int key : {int(vk::Tab), int(vk::Down), int(vk::Up), int(vk::Return)}) {
        SCOPED_TRACE(key);
        Enter(rA, 5);
        // Set after Enter, so that entering the cell cannot disturb the pending edit.
        grid->SetCellEditMark(rA, 5, 1);
        grid->Edit().changed = 1;
        int k = key;
        // The refused commit clears them; the key puts them back.
        view->commit = [this](int, int) {
            grid->SetCellEditMark(grid->n_editrow, grid->n_editcol, 0);
            grid->Edit().changed = 0;
            return 0;
        };
        events->KeyDownEdit(rA, 5, k, 0);
        EXPECT_EQ(k, 0);
        EXPECT_EQ(grid->Row(), rA);
        EXPECT_EQ(grid->Col(), 5);
        EXPECT_EQ(grid->CellEditMark(rA, 5), 1);
        EXPECT_EQ(grid->Edit().changed, 1);
    }
    // Four keys were refused, but Enter alone asks for the editor to open again.
    EXPECT_EQ(reopened, 1) << "Enter reopens the editor on the refused cell";

    // Moving away from a marked cell whose silent commit is refused.
    Enter(rA, 5);
    // The text from before the edit has to survive the refusal, or a later undo would have nothing
    // to go back to.
    grid->Edit().began = "|a题名";
    grid->SetCellEditMark(rA, 5, 1);
    grid->Edit().changed = 1;
    int cancel = 0;
    events->BeforeRowColChange(rA, 5, rA + 1, 5, cancel);
    // -1 stops the move, so the cursor stays on the cell with the pending edit.
    EXPECT_EQ(cancel, -1);
    EXPECT_EQ(grid->n_editrow, rA);
    EXPECT_EQ(grid->CellEditMark(rA, 5), 1);
    EXPECT_EQ(grid->Edit().changed, 1);
    EXPECT_EQ(grid->Edit().began, "|a题名");
    // An unmarked cell is never committed on a move.
    commits.clear();
    // The change flag is still 1 from the refusal above, so the mark alone decides whether a move
    // commits.
    grid->SetCellEditMark(rA, 5, 0);
    cancel = 0;
    // This commit would refuse, so a call made by mistake would show both in the list and in
    // cancel.
    view->commit = [this](int, int) {
        commits << "x";
        return 0;
    };
    events->BeforeRowColChange(rA, 5, rA + 1, 5, cancel);
    EXPECT_EQ(cancel, 0);
    EXPECT_TRUE(commits.isEmpty());
}

TEST_F(CellEventsTest, DeleteProtectedContents) {
    OpenWithEvents("cnmarc", {{"001", "", "012345"}, {"005", "", "20240101"}, {"099", "  ", "|aVSK 0001"},
                              {"200", "1 ", "|a题名"}});
    // The contents of 001 and 005 and the $a of 099 are protected, so Delete is swallowed there.
    // In the $a of 200 and in a tag cell the key passes through to the editor.
    struct Case {
        int row, col;
        int keyAfter;
    } cases[] = {{Row("005"), 5, 0}, {Row("001"), 5, 0}, {Row("099", "|a"), 5, 0}, {Row("200", "|a"), 5, vk::Delete},
                 {Row("200"), 2, vk::Delete}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Enter(c.row, c.col);
        int key = vk::Delete;
        events->KeyDownEdit(c.row, c.col, key, 0);
        EXPECT_EQ(key, c.keyAfter);
    }
}

TEST_F(CellEventsTest, CtrlKeysInEditor) {
    OpenWithEvents("cnmarc", {{"200", "1 ", "|a题名"}});
    const int r = Row("200");
    QStringList ran;
    view->command = [&](const QString& id) {
        if (id == "pop_addzd") ran << "add";
        else if (id == "pop_delete") ran << "delete";
        else if (id == "pop_addsubzd") ran << QStringLiteral("addsub@%1").arg(grid->Col());
    };
    // All are pressed with Ctrl. A, D and Z run a command and still pass on; C passes without
    // running one of the three; R is swallowed.
    struct Case {
        int key, keyAfter;
    } cases[] = {{'A', 'A'}, {'D', 'D'}, {'C', 'C'}, {'R', 0}, {'Z', 'Z'}};
    for (const Case& c : cases) {
        Enter(r, 5);
        int k = c.key;
        events->KeyDownEdit(r, 5, k, 2);
        EXPECT_EQ(k, c.keyAfter) << char(c.key);
    }
    // Ctrl+Z ends the edit by going to the caption column first.
    EXPECT_EQ(ran, QStringList({"add", "delete", "addsub@1"}));
    // Ctrl+V in the tag column is swallowed (not a digit).
    Enter(r, 2);
    int k = 'V';
    events->KeyDownEdit(r, 2, k, 2);
    // Pasting through the key would bypass the digit check on tags, so the key must come back as
    // 0.
    EXPECT_EQ(k, 0);
}

// Character 13 is turned into 0, so Enter cannot put a line break into the text; its effect comes
// from KeyDownEdit. Other characters pass unchanged.
TEST_F(CellEventsTest, KeyPressNeverLetsEnterIn) {
    int a = 13;
    CellEvents::KeyPressEdit(2, 5, a);
    EXPECT_EQ(a, 0);
    a = 'x';
    CellEvents::KeyPressEdit(2, 5, a);
    EXPECT_EQ(a, 'x');
}

TEST_F(CellEventsTest, LeavingCells) {
    OpenWithEvents("cnmarc", {{"200", "1 ", "|a题名|f著者"}});
    const int r = Row("200"), rF = Row("200", "|f");
    // Cells left with nothing committed (the commits here are only
    // recorded) show what the record holds: indicators "1 " as "1_", the
    // code "|f" whatever letter was typed.
    Enter(r, 3);
    grid->SetTextMatrix(r, 3, "1 ");
    // The cell goes from the stored form with a blank to the display form with an underscore.
    events->LeaveCell();
    EXPECT_EQ(grid->TextMatrix(r, 3), "1_");
    EXPECT_EQ(state.flag_editing, 0);
    Enter(rF, 4);
    grid->SetTextMatrix(rF, 4, "b");
    events->LeaveCell();
    // The typed "b" was never stored, so the cell shows the record's code again, with its bar.
    EXPECT_EQ(grid->TextMatrix(rF, 4), "|f");
    // Nothing changed: no commit.
    commits.clear();
    // Entering alone leaves the change flag down, which is why leaving the cell does not commit.
    Enter(r, 5);
    events->LeaveCell();
    EXPECT_TRUE(commits.isEmpty());
    // A change is committed with messages from the stored text.
    Enter(r, 5);
    grid->Edit().changed = 1;
    events->LeaveCell();
    EXPECT_EQ(commits, QStringList({"-1,-1"}));

    // An inserted row never typed in goes; n_editrow moves up when it was last.
    const int rows = grid->Rows();
    // The new row goes in at the end, so its removal must bring the row count back to the number
    // taken above.
    const int added = grid->AddItem(GridRowKind::Waiting);
    // These flags and n_newrow tell LeaveCell that the row is still waiting to be filled; without
    // them it would look like an ordinary row.
    state.flag_newrow = state.flag_newrowgrid = -1;
    state.n_newrow = added;
    grid->SetCursor(added, 2);
    events->EnterCell();
    events->LeaveCell();
    EXPECT_EQ(grid->Rows(), rows);
    EXPECT_EQ(state.flag_newrow, 0);
    // The removed row was the last one, so an unchanged n_editrow would point past the end of the
    // grid.
    EXPECT_EQ(grid->n_editrow, added - 1);
}

TEST_F(CellEventsTest, DoubleClickFoldsTheCurrentField) {
    OpenWithEvents("cnmarc", {{"200", "1 ", "|a题名|f著者"}, {"210", "  ", "|a北京"}});
    const int rA = Row("200", "|a"), rF = Row("200", "|f"), r210A = Row("210", "|a");
    // The current node is a subfield, yet the double click has to fold and unfold the whole 200
    // field around it.
    MakeNodeCurrent(*grid, SubNode(FieldNode("200"), "|f"));
    // A height of 0 is how a folded row is kept, so both subfield rows start folded.
    grid->SetRowHeight(rA, 0);
    grid->SetRowHeight(rF, 0);
    events->DblClick();
    EXPECT_NE(grid->RowHeight(rA), 0);
    EXPECT_NE(grid->RowHeight(rF), 0);
    // This row was not touched here: it is folded from the moment the record is opened.
    EXPECT_EQ(grid->RowHeight(r210A), 0) << "another field stays folded";
    events->DblClick();
    EXPECT_EQ(grid->RowHeight(rA), 0);
    state.flag_spansubfields = 0;
    // The second double click left the field folded. With the switch off, a third one would have
    // unfolded it but must now do nothing.
    events->DblClick();
    EXPECT_EQ(grid->RowHeight(rA), 0) << "the fold switch is off";
}

TEST_F(CellEventsTest, ContentTypingChecksRightsIndicatorsAndRecordsHeading) {
    OpenWithEvents("cnmarc", {{"005", "", "20240101"}, {"200", "1 ", "|a题名"}, {"600", " 0", "|a曹雪芹"}});
    ScopedScriptedPrompts prompts;
    // No rights on 005: even Left is refused with a message.
    const int r005 = Row("005");
    Enter(r005, 5);
    // Left changes no text, so this shows that the rights check comes before any sorting of keys.
    int k = vk::Left;
    events->KeyDownEdit(r005, 5, k, 0);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(prompts.messages(), QStringList({AppState().str_message.value(22)}));
    // A letter typed into a field row's content marks it.
    const int r200 = Row("200");
    Enter(r200, 5);
    k = 'X';
    events->KeyDownEdit(r200, 5, k, 0);
    EXPECT_EQ(k, 'X');
    // The mark is set on the key press already, before the character reaches the cell.
    EXPECT_EQ(grid->CellEditMark(r200, 5), 1);
    // Indicators that break the rules stop the character.
    grid->FieldOfRow(r200)->indicator = "  ";
    prompts.clear();
    Enter(r200, 5);
    k = 'X';
    events->KeyDownEdit(r200, 5, k, 0);
    EXPECT_EQ(k, 0);
    // Exactly one message is expected for the refused character.
    EXPECT_EQ(prompts.messages().size(), 1);
    // Typing into an authority-controlled heading records the pending lookup.
    ASSERT_FALSE(GetRuleValue("cnmarc", "600", "authority_name").isEmpty());
    const int rA = Row("600", "|a");
    Enter(rA, 5);
    k = 'X';
    events->KeyDownEdit(rA, 5, k, 0);
    // The key was pressed on the $a row, but what is recorded is the field: its tag, its first
    // occurrence and its node, not the subfield's.
    EXPECT_EQ(state.n_authoritykind, 1);
    EXPECT_EQ(state.str_authoritytag, "600");
    EXPECT_EQ(state.n_authorityocc, 1);
    EXPECT_EQ(state.node_authority, FieldNode("600"));
}

TEST_F(CellEventsTest, TooltipNamesTheLibraryOfA920Code) {
    // The defaults are seeded here because the tooltip looks the code up in a file in the program
    // folder. The assertion below stops the test if that file is not there.
    SeedOptions o;
    o.passwordIterations = 1000;
    SeedDefaults(o);
    OpenWithEvents("cnmarc", {{"200", "1 ", "|a题名"}, {"920", "  ", "|a110001"}, {"920", "  ", "|a11'0001"}});
    const QString folder = ProgramFolder();
    ASSERT_TRUE(QFile::exists(folder + "dorezuzov.uzi"));
    const int r = Row("920", "|a");
    Enter(r, 5);
    EXPECT_EQ(events->TooltipText(folder), "演示成员馆（北京）");
    // The code is bound: an apostrophe finds nothing and breaks nothing.
    GridNode* second = grid->NodeByKey(grid->GetTagNodeKey("920", 2));
    const int r2 = RowOf(SubNode(second, "|a"));
    Enter(r2, 5);
    EXPECT_EQ(events->TooltipText(folder), "");
    // Not a 920 $a row: nothing.
    Enter(Row("200", "|a"), 5);
    EXPECT_EQ(events->TooltipText(folder), "");
}

TEST_F(CellEventsTest, PopupItemStates) {
    OpenWithEvents("usmarc", {{"000", "", "cam a a"}, {"100", "1 ", "|aKnuth"}, {"700", "1 ", "|aDoe|eeditor"}});
    QHash<QString, MenuItemState> items;
    // Opens the menu as a right click (button 2) on the caption column would. The item states come
    // back in the shared hash and the result tells whether a menu is shown.
    auto openOn = [&](int row) {
        Enter(row, 1);
        return events->PreparePopup(2, items);
    };
    // Row 2 is the first field row, here the leader 000, to which neither adding nor deleting
    // applies.
    ASSERT_TRUE(openOn(2));
    EXPECT_FALSE(items["pop_addzd"].enabled);
    EXPECT_FALSE(items["pop_delete"].enabled);
    // The item shows for the $e of 700 but not for its $a, so it depends on the subfield and not
    // on the field alone.
    ASSERT_TRUE(openOn(Row("700", "|e")));
    EXPECT_TRUE(items["pop_controlledvol"].visible);
    EXPECT_TRUE(items["pop_controlledvol"].enabled);
    ASSERT_TRUE(openOn(Row("700", "|a")));
    EXPECT_FALSE(items["pop_controlledvol"].visible);
    ASSERT_TRUE(openOn(Row("100")));
    EXPECT_TRUE(items["pop_addzd"].enabled);
    EXPECT_TRUE(items["pop_HelpMarc"].visible);
    // Not the right button, not the caption column: no menu.
    EXPECT_FALSE(events->PreparePopup(1, items));
    // The row and the button are right this time; the content column alone is what prevents the
    // menu.
    Enter(Row("100"), 5);
    EXPECT_FALSE(events->PreparePopup(2, items));
}

TEST_F(CellEventsTest, KeyCodeTable) {
    // The shift value adds 1 for Shift, 2 for Ctrl and 4 for Alt, so Ctrl+Shift gives 3. Backtab
    // becomes Tab with Shift, both Enter keys give 13, and the digit 5 is 53 on the main keys but
    // 101 on the keypad.
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers mods;
        int code, shift;
    } cases[] = {
        {Qt::Key_Tab, Qt::NoModifier, 9, 0},       {Qt::Key_Backtab, Qt::ShiftModifier, 9, 1},
        {Qt::Key_Return, Qt::NoModifier, 13, 0},   {Qt::Key_Enter, Qt::KeypadModifier, 13, 0},
        {Qt::Key_Left, Qt::AltModifier, 37, 4},    {Qt::Key_Down, Qt::NoModifier, 40, 0},
        {Qt::Key_A, Qt::ControlModifier, 65, 2},   {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, 90, 3},
        {Qt::Key_5, Qt::NoModifier, 53, 0},        {Qt::Key_5, Qt::KeypadModifier, 101, 0},
        {Qt::Key_Delete, Qt::NoModifier, 46, 0},   {Qt::Key_F1, Qt::NoModifier, 112, 0},
        {Qt::Key_Colon, Qt::ShiftModifier, 186, 1}, {Qt::Key_Control, Qt::ControlModifier, 17, 2},
    };
    for (const Case& c : cases) {
        const VirtualKey k = VirtualKeyOf(c.qtKey, c.mods);
        EXPECT_EQ(k.keyCode, c.code) << c.qtKey;
        EXPECT_EQ(k.shift, c.shift) << c.qtKey;
    }
    // With the last argument true the answer is 229 whatever the letter; the plain A key would
    // give 65.
    EXPECT_EQ(VirtualKeyOf(Qt::Key_A, Qt::NoModifier, true).keyCode, 229);
    EXPECT_EQ(KeyAsciiOf(Qt::Key_Return, "\r"), 13);
    EXPECT_EQ(KeyAsciiOf(Qt::Key_A, "a"), 'a');
}

TEST_F(CellEventsTest, StripCodeChooser) {
    ScopedScriptedPrompts prompts;
    const QStringList items = Combo2Items("cnmarc", "200");
    ASSERT_FALSE(items.isEmpty());
    EXPECT_TRUE(items.contains("|a"));
    EXPECT_TRUE(items.contains("|A")) << "upper-case members in display form";
    // The chooser lists $a first, which is also what tells a case-sensitive search from one that
    // would mix up "|a" and "|A".
    EXPECT_EQ(items.indexOf("|a"), 0);

    Combo2Chooser chooser;
    chooser.visible = true;
    // -1 means a new row is waiting. The chooser takes the flag by reference and clears it when
    // the row is given up.
    int flag_newrow = -1;
    chooser.GotFocus("cnmarc", "200", flag_newrow);
    EXPECT_TRUE(chooser.droppedDown);
    EXPECT_EQ(chooser.items, items);
    // No rights: every key refused with the message.
    int key = 13;
    int added = 0;
    chooser.text = "|a";
    // The first callback answers for the user's rights, 0 for none and -1 for granted; the second
    // does the adding. The label passed in decides whether Enter may add.
    chooser.KeyPress(key, AppState().str_label.value(10), [] { return 0; }, [&] { ++added; }, {});
    EXPECT_EQ(key, 0);
    EXPECT_EQ(added, 0);
    // Enter while the label reads "指示符" does nothing; with "子字段" it adds once.
    key = 13;
    chooser.KeyPress(key, AppState().str_label.value(9), [] { return -1; }, [&] { ++added; }, {});
    EXPECT_EQ(added, 0);
    // The key is not set again here, so this press counts on the one before having left it at 13.
    chooser.KeyPress(key, AppState().str_label.value(10), [] { return -1; }, [&] { ++added; }, {});
    EXPECT_EQ(added, 1);
    // A successful add closes the chooser.
    EXPECT_FALSE(chooser.visible);
    // Losing the focus drops the waiting row; a tag without members says so.
    chooser.LostFocus(flag_newrow);
    EXPECT_EQ(flag_newrow, 0);
    flag_newrow = -1;
    prompts.clear();
    // The tag "9x9" has no members in the rules, so taking the focus clears the flag at once and
    // shows the message.
    chooser.GotFocus("cnmarc", "9x9", flag_newrow);
    EXPECT_EQ(flag_newrow, 0);
    EXPECT_EQ(prompts.messages(), QStringList({AppState().str_message.value(4)}));
}

}  // namespace
