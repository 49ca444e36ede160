// The editing commands on real editor windows, offscreen: keys typed into
// the record grid, the popup and Edit menu items and toolbar keys (each runs
// its command once), the tree, and the clipboard shared by two windows.
#include "editor/field_clipboard.h"
#include "editor/ui/record_grid_control.h"
#include "editor/ui/record_grid_views.h"
#include "editorwindow/editor_command_registry.h"
#include "editorwindow/ui/Formbm.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "records/record_model.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "ui_frame.h"
#include "ui_input.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QTreeView>

namespace {

// One field of a test record, written as UTF-8 literals. A control field such as 001 has empty
// indicators; a data field's content carries its subfields inline, as in "|a题名|f著者".
struct FieldSpec {
    const char* tag;
    const char* indicators;
    const char* content;
};

// Fields are appended in the order listed, and the tests count on that order: the record numbers
// its fields from 1, so the second entry of the list is Item(2).
colfield MakeRecord(const QString& marc, std::initializer_list<FieldSpec> fields) {
    colfield r;
    r.marctype = marc;
    for (const FieldSpec& f : fields)
        r.append(QString::fromUtf8(f.tag), QString::fromUtf8(f.indicators), QString::fromUtf8(f.content), marc,
                 QStringLiteral("nothing"));
    return r;
}

// Each test starts from seeded settings, an empty editor clipboard and a frame of its own, and
// reads the result from both the record and the grid.
class EditingCommands : public testing::Test {
protected:
    void SetUp() override {
        SeedDefaults();
        // The clipboard belongs to the process, not to a window, so rows copied by an earlier test
        // would still be there to paste.
        ResetEditorClipboard();
        frame = ShowLoadedFrame();
        ASSERT_TRUE(frame);
    }
    void TearDown() override {
        // The frame goes first, while the scripted prompts still stand; only then is the clipboard
        // emptied for whatever test runs next.
        frame.reset();
        ResetEditorClipboard();
    }

    // Opens an editing window on a record constructed from the one passed in. Events are processed
    // before returning so that work queued by the opening is done when the test starts to look.
    // The callers check the result for null.
    Formbm* Open(const colfield& record, const QString& type) {
        EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(record), type);
        request.forEditing = true;
        Formbm* w = OpenEditorWindow(request);
        QApplication::processEvents();
        return w;
    }

    // Finds the nth grid row whose column 2 holds the tag, or -1 if there are fewer. The search
    // starts at row 2. n drops only on a row that matches, since && stops earlier otherwise: with
    // n = 2 the first 650 takes it to 1 and the second to 0, which returns that row.
    static int RowOfTag(Formbm* w, const QString& tag, int n = 1) {
        const RecordGrid& g = w->state.grid;
        for (int r = 2; r < g.Rows(); ++r)
            if (g.TextMatrix(r, 2) == tag && --n == 0) return r;
        return -1;
    }
    // The node is what to hold on to across an edit: row numbers shift when rows are added, while
    // FindNodeRow(node->Key()) gives the row as it stands now.
    static GridNode* NodeOfTag(Formbm* w, const QString& tag, int n = 1) {
        const int row = RowOfTag(w, tag, n);
        return row > 0 ? w->state.grid.NodeOfRow(row) : nullptr;
    }
    // The tags of the grid's top-level nodes, in the order shown. Compared beside RecordTags, it
    // catches a command that changes the grid and the record differently.
    static QString Tags(Formbm* w) {
        QStringList t;
        for (GridNode* n : w->state.grid.Root()->children) t << n->Tag;
        return t.join(QLatin1Char(','));
    }
    // The same list taken from the record itself, whose items are counted from 1 to count()
    // inclusive.
    static QString RecordTags(Formbm* w) {
        QStringList t;
        for (int i = 1; i <= w->state.Mcolfield_allRecord.count(); ++i) t << w->state.Mcolfield_allRecord.Item(i).id;
        return t.join(QLatin1Char(','));
    }
    // Clicks the row's caption cell as the cataloguer would.
    static void ClickRow(Formbm* w, int row, int col = 1) {
        // A failed assertion here leaves only this helper, not the test that called it.
        RecordGridControl* g = w->GridControl();
        ASSERT_TRUE(g);
        const QModelIndex i = g->GridIndex(row, col);
        // A row scrolled out of view has no place in the viewport to click, so it must be brought
        // in before visualRect is asked for its position.
        g->scrollTo(i);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
        QApplication::processEvents();
    }

    // Declared before the frame so that it is destroyed after it, even if the frame were still
    // held when the members are torn down.
    ScopedScriptedPrompts prompts;
    std::unique_ptr<MDIMainForm> frame;
};

TEST_F(EditingCommands, CtrlATagAndEnterMakeAFieldWithItsSubfields) {
    Formbm* w = Open(MakeRecord(QStringLiteral("cnmarc"), {{"001", "", "X1"}, {"200", "1 ", "|a题名"}, {"700", " 0", "|a著者"}}),
                     QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    RecordGridControl* g = w->GridControl();
    ASSERT_TRUE(g);
    const int row200 = RowOfTag(w, QStringLiteral("200"));
    ClickRow(w, row200);
    g->setFocus();
    PressKey(g, Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    // While the new row waits for its tag the flag is -1; Enter on the tag is what turns the row
    // into a field.
    ASSERT_EQ(w->state.flag_newrow, -1);
    QWidget* editor = g->EditorWidget();
    // The editor is opened by hand only if the key did not already open one.
    if (!editor) {
        g->EditCell();
        editor = g->EditorWidget();
    }
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, QStringLiteral("801"));
    PressKey(editor, Qt::Key_Return);
    QApplication::processEvents();

    // The new field stands directly before the 200 that was clicked, not where its tag would sort.
    EXPECT_EQ(Tags(w), QStringLiteral("001,801,200,700"));
    const int row801 = RowOfTag(w, QStringLiteral("801"));
    // 801 has taken over the row number 200 had, and 200 has moved down, so row200 no longer
    // points at the 200 field.
    EXPECT_EQ(row801, row200);
    EXPECT_EQ(w->state.grid.TextMatrix(row801, 6), QStringLiteral("add"));
    // The field is made with empty subfields $a and $b: the codes joined in the field's own row,
    // then one row for each below it.
    EXPECT_EQ(w->state.grid.TextMatrix(row801, 5), QStringLiteral("|a|b"));
    EXPECT_EQ(w->state.grid.TextMatrix(row801 + 1, 4), QStringLiteral("|a"));
    EXPECT_EQ(w->state.grid.TextMatrix(row801 + 2, 4), QStringLiteral("|b"));
    EXPECT_TRUE(RecordTags(w).contains(QStringLiteral("801")));
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
}

TEST_F(EditingCommands, ClipboardBetweenTwoWindows) {
    Formbm* a = Open(MakeRecord(QStringLiteral("usmarc"), {{"245", "10", "|aArt"}, {"650", " 0", "|aComputers|xHistory"}}),
                     QStringLiteral("usmarc"));
    Formbm* b = Open(MakeRecord(QStringLiteral("usmarc"), {{"100", "1 ", "|aKnuth"}, {"245", "10", "|aOther"}}),
                     QStringLiteral("usmarc"));
    ASSERT_TRUE(a && b && a != b);
    ClickRow(a, RowOfTag(a, QStringLiteral("650")));
    a->pop_copy->trigger();
    // Three rows for one field: the 650 itself, then its $a and its $x.
    EXPECT_EQ(EditorClipboard().col_clipboard.size(), 3);
    // Pasted twice with 245 current, because 650 may repeat: both copies must arrive, and both go
    // after the 245.
    for (int i = 0; i < 2; ++i) {
        ClickRow(b, RowOfTag(b, QStringLiteral("245")));
        b->MenuItem(QStringLiteral("mnuEditPaste"))->trigger();
    }
    // Shown where the record put them.
    EXPECT_EQ(Tags(b), QStringLiteral("100,245,650,650"));
    EXPECT_EQ(RecordTags(b), QStringLiteral("100,245,650,650"));
    EXPECT_EQ(b->state.grid.TextMatrix(RowOfTag(b, QStringLiteral("650"), 2), 6), QStringLiteral("add"));

    // 245 rows where a 245 stands.
    ClickRow(a, RowOfTag(a, QStringLiteral("245")));
    a->MenuItem(QStringLiteral("mnuEditCopy"))->trigger();
    ClickRow(b, RowOfTag(b, QStringLiteral("100")));
    b->pop_paste->trigger();
    // The first message of the whole test, so the two pastes of 650 before it raised none. The 245
    // is refused because the record already has one, and the tags below stay as they were.
    EXPECT_EQ(prompts.messages().value(0), QStringLiteral("不能添加重复字段"));
    EXPECT_EQ(Tags(b), QStringLiteral("100,245,650,650"));
}

// 剪切 on one field takes that field out of the record and onto the
// clipboard, whichever way it is reached: the popup item, the Edit menu
// item, the toolbar key.  Each runs the cut once: a second run would cut the
// next field too and leave it, not the first, on the clipboard.
TEST_F(EditingCommands, CutTakesTheOneFieldByPopupMenuAndKey) {
    const QStringList ways = {"popup", "menu", "key"};
    for (const QString& way : ways) {
        SCOPED_TRACE(way.toStdString());
        // Emptied on each round, so that a field left by the previous way cannot pass for one cut
        // by this way.
        ResetEditorClipboard();
        Formbm* w = Open(MakeRecord(QStringLiteral("usmarc"), {{"500", "  ", "|aA note."}, {"650", " 0", "|aComputers"}}),
                         QStringLiteral("usmarc"));
        ASSERT_TRUE(w);
        ClickRow(w, RowOfTag(w, QStringLiteral("500")));
        // Checks that the click really made the 500 current before the cut is triggered on it.
        ASSERT_EQ(w->state.grid.node_current, NodeOfTag(w, QStringLiteral("500")));
        if (way == "popup") {
            // The item as the popup menu over the row's caption shows it.
            w->fg3_MouseUp(2, 0, 0, 0);
            QApplication::processEvents();
            ASSERT_TRUE(w->pop_cut->isVisible() && w->pop_cut->isEnabled());
            w->pop_cut->trigger();
            // Triggering the action directly does not close the menu the way a click on it would,
            // so it is hidden by hand.
            w->pop_modify->hide();
        } else if (way == "menu") {
            w->MenuItem(QStringLiteral("mnuEditCut"))->trigger();
        } else {
            w->ToolButton(QStringLiteral("cut"))->trigger();
        }
        QApplication::processEvents();
        EXPECT_EQ(RecordTags(w), QStringLiteral("650"));
        EXPECT_EQ(Tags(w), QStringLiteral("650"));
        const SharedFieldClipboard& clip = EditorClipboard();
        ASSERT_FALSE(clip.col_clipboard.isEmpty());
        // A row holds the grid's columns 1 to 5: the tag is the second.
        EXPECT_EQ(clip.col_clipboard.first().value(1), QStringLiteral("500"));
        // A second run of the cut would have put the 650 here.
        for (const QStringList& row : clip.col_clipboard) EXPECT_NE(row.value(1), QStringLiteral("650"));
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
        // The cut field comes back once where it is pasted.
        ClickRow(w, RowOfTag(w, QStringLiteral("650")));
        w->pop_paste->trigger();
        QApplication::processEvents();
        // The 500 returns ahead of the 650 although the 650 was the row clicked, and it appears
        // once.
        EXPECT_EQ(RecordTags(w), QStringLiteral("500,650"));
    }
}

TEST_F(EditingCommands, TreeClickUnfoldsOneRowAndFoldSwitchSpeaks) {
    Formbm* w = Open(MakeRecord(QStringLiteral("cnmarc"), {{"200", "1 ", "|a题名|f著者|g其他"}}), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    GridNode* f200 = NodeOfTag(w, QStringLiteral("200"));
    ASSERT_TRUE(f200);
    // The middle one of three subfields, so that a neighbour on each side can be checked for
    // staying folded.
    GridNode* f = f200->children.at(1);
    auto* tree = qobject_cast<RecordTreeView*>(w->tvwdb);
    ASSERT_TRUE(tree);
    // The tree shows where a drag of the splitter moved the grid aside.
    if (w->splitter) w->splitter->setSizes({300, 500});
    QApplication::processEvents();
    const QModelIndex i = tree->adapter()->indexOf(f);
    // An item under a closed parent has no rectangle to click, so the parent is opened first.
    tree->expand(i.parent());
    tree->scrollTo(i);
    QApplication::processEvents();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(i).center());
    QApplication::processEvents();
    const RecordGrid& g = w->state.grid;
    EXPECT_EQ(g.node_current, f);
    // Height -1 is the unfolded row and 0 a folded one: only $f, the subfield clicked, is open.
    EXPECT_EQ(g.RowHeight(g.FindNodeRow(f->Key())), -1);
    EXPECT_EQ(g.RowHeight(g.FindNodeRow(f200->children.at(0)->Key())), 0);
    EXPECT_EQ(g.RowHeight(g.FindNodeRow(f200->children.at(2)->Key())), 0);

    QAction* span = w->MenuItem(QStringLiteral("mnuspansubfields"));
    ASSERT_TRUE(span);
    // The switch starts on, so the first trigger turns it off and the second turns it on again.
    span->trigger();
    EXPECT_FALSE(span->isChecked());
    span->trigger();
    EXPECT_TRUE(span->isChecked());
    // The whole list is compared, so the click in the tree must have raised no message of its own.
    EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("关闭子字段展开功能"), QStringLiteral("打开子字段展开功能")}));
}

TEST_F(EditingCommands, SpecialCharactersHiddenWithoutPickerOrSets) {
    // Sets are registered, but no picker is installed.
    SaveSetting(QStringLiteral("d3950urodir"), QStringLiteral("SpecialChar\\Member"), QStringLiteral("1"),
                QStringLiteral("Latin"));
    // The set is saved before the window opens, so what hides the commands here is the lack of a
    // picker and not the lack of a set.
    Formbm* w = Open(MakeRecord(QStringLiteral("cnmarc"), {{"200", "1 ", "|a题名"}}), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    QApplication::processEvents();
    EXPECT_FALSE(w->mnuInsertS->isVisible());
    EXPECT_FALSE(w->ToolButton(QStringLiteral("specialall"))->isVisible());
    EXPECT_FALSE(w->specialCharsOffered);
}

// Types text into a widget: ASCII key by key, Chinese as an input method
// commits it.
void TypeKeys(QWidget* w, const QString& text) {
    // Holds a run of non-ASCII characters until an ASCII one or the end of the text. "|a 新题名 |f"
    // goes in as the keys "|", "a" and space, one commit of "新题名", then the keys space, "|" and
    // "f".
    QString pending;
    const auto commit = [&] {
        if (pending.isEmpty()) return;
        QInputMethodEvent e;
        e.setCommitString(pending);
        QApplication::sendEvent(w, &e);
        pending.clear();
    };
    for (const QChar ch : text) {
        if (ch.unicode() < 128) {
            // What is pending goes in before the key, or the characters would arrive out of order.
            commit();
            QTest::keyClicks(w, QString(ch));
        } else {
            pending += ch;
        }
    }
    // Without this last commit, text that ends in Chinese would lose its final run.
    commit();
}

// Opens the cell editor on (row, col) of a row made current through its node.
QWidget* EditCellOf(Formbm* w, GridNode* node, int col) {
    // The node is clicked before its row is looked up, so the row number is taken after whatever
    // the click changes in the grid. The result is null if no editor could be opened.
    w->tvwdb_NodeClick(node);
    RecordGridControl* g = w->GridControl();
    g->MoveCursorTo(w->state.grid.FindNodeRow(node->Key()), col);
    QApplication::processEvents();
    if (!g->EditorWidget()) g->EditCell();
    QApplication::processEvents();
    return g->EditorWidget();
}

TEST_F(EditingCommands, TypedContentIsStoredOrRefusedWithTextKept) {
    Formbm* w = Open(MakeRecord(QStringLiteral("cnmarc"), {{"001", "", "X1"}, {"200", "1 ", "|a旧题名"}}),
                     QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    GridNode* f200 = NodeOfTag(w, QStringLiteral("200"));
    auto* editor = qobject_cast<QLineEdit*>(EditCellOf(w, f200, 5));
    ASSERT_TRUE(editor);
    editor->selectAll();
    TypeKeys(editor, QStringLiteral("新题名"));
    PressKey(editor, Qt::Key_Return);
    QApplication::processEvents();
    // Content typed into the field's own row must carry subfield codes. Text without a bar is
    // refused with this prompt, and the cursor and the typed text stay where they were.
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("请输入|符")});
    const RecordGrid& g = w->state.grid;
    const int row = g.FindNodeRow(f200->Key());
    EXPECT_EQ(g.Row(), row);
    EXPECT_EQ(g.Col(), 5);
    EXPECT_EQ(w->GridControl()->EditText(), QStringLiteral("新题名"));

    // The editor is asked for again rather than reusing the old pointer, since the refused Enter
    // may have replaced the widget.
    editor = qobject_cast<QLineEdit*>(w->GridControl()->EditorWidget());
    ASSERT_TRUE(editor);
    editor->selectAll();
    TypeKeys(editor, QStringLiteral("|a 新题名 |f 著者"));
    PressKey(editor, Qt::Key_Return);
    QApplication::processEvents();
    // The spaces typed around the data are dropped: "|a 新题名 |f 著者" is stored as "|a新题名|f著者".
    // Item(2) is the 200, after the 001.
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(2).content, QStringLiteral("|a新题名|f著者"));
    // A field that was already in the record is marked "update"; a new one gets "add".
    EXPECT_EQ(g.TextMatrix(row, 6), QStringLiteral("update"));
    EXPECT_EQ(g.TextMatrix(row + 1, 4), QStringLiteral("|a"));
    EXPECT_EQ(g.TextMatrix(row + 2, 4), QStringLiteral("|f"));
}

TEST_F(EditingCommands, SeriesVolumeTypedIntoLinkIsTakenOnceWhenCellIsLeft) {
    Formbm* w = Open(MakeRecord(QStringLiteral("cnmarc"), {{"200", "1 ", "|a题名"}, {"410", " 0", "|12001 |a丛书|3VSK  0001"}}),
                     QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    GridNode* f410 = NodeOfTag(w, QStringLiteral("410"));
    ASSERT_TRUE(f410 && !f410->children.empty());
    // The first child is the $1 link, whose cell holds the whole embedded field as one text, with
    // the inner codes still in it.
    GridNode* link = f410->children.front();
    auto* editor = qobject_cast<QLineEdit*>(EditCellOf(w, link, 5));
    ASSERT_TRUE(editor);
    const QString before = editor->text();
    // Moves to the end without selecting, so the keys add to the text and do not replace it.
    editor->end(false);
    QTest::keyClicks(editor, QStringLiteral("|v3"));
    // No Enter is pressed: clicking another row is what stores the cell.
    ClickRow(w, RowOfTag(w, QStringLiteral("200")));
    QApplication::processEvents();
    // Built from the text before the edit plus a single "|v3", so taking the edit twice would fail
    // here.
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(2).content, QStringLiteral("|1") + before + QStringLiteral("|v3"));
    EXPECT_EQ(w->state.grid.TextMatrix(w->state.grid.FindNodeRow(link->Key()), 5), before + QStringLiteral("|v3"));
}

TEST_F(EditingCommands, ScriptedPickerInsertsAndEditingResumes) {
    SaveSetting(QStringLiteral("d3950urodir"), QStringLiteral("SpecialChar\\Member"), QStringLiteral("1"),
                QStringLiteral("Latin"));
    QString answer = QStringLiteral("OK");
    // Stands in for the picker dialog. It puts "é" in at the caret and reports the place after it:
    // "abc" with the caret at 1 gives "aébc" and position 2. The answer is captured by reference,
    // so the test can change it between calls.
    EditorServices().pickSpecialChar = [&](QWidget*, const QString&, const QString& text, int selStart, const QString&) {
        SpecialCharChoice c;
        c.FormType = answer;
        c.ReturnString = text.left(selStart) + QStringLiteral("é") + text.mid(selStart);
        c.ReturnPos = selStart + 1;
        return std::optional<SpecialCharChoice>(c);
    };
    Formbm* w = Open(MakeRecord(QStringLiteral("cnmarc"), {{"300", "  ", "|aabc"}}), QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->specialCharsOffered);
    GridNode* a = NodeOfTag(w, QStringLiteral("300"))->children.front();
    auto* editor = qobject_cast<QLineEdit*>(EditCellOf(w, a, 5));
    ASSERT_TRUE(editor);
    EXPECT_TRUE(w->mnuInsertS->isEnabled());
    editor->setCursorPosition(1);
    w->mnuInsertS->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(1).content, QStringLiteral("|aaébc"));
    RecordGridControl* g = w->GridControl();
    EXPECT_TRUE(g->EditorVisible());
    // The editor is open again with the caret just after the inserted character, at the position
    // the picker returned.
    EXPECT_EQ(g->EditSelStart(), 2);

    // The picker still returns changed text with this answer, so the record staying as it was
    // shows that the answer decides, not the text.
    answer = QStringLiteral("Cancel");
    w->mnuInsertS->trigger();
    QApplication::processEvents();
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(1).content, QStringLiteral("|aaébc"));
    // The picker is a service shared beyond this test, and the lambda refers to a local variable,
    // so it must be removed before the test returns.
    EditorServices().pickSpecialChar = {};
}

TEST_F(EditingCommands, CtrlZAndACodeAddSubfieldBelowTheLast) {
    Formbm* w = Open(MakeRecord(QStringLiteral("cnmarc"), {{"200", "1 ", "|a题名|f著者"}, {"700", " 0", "|a著者"}}),
                     QStringLiteral("cnmarc"));
    ASSERT_TRUE(w);
    RecordGridControl* g = w->GridControl();
    ClickRow(w, RowOfTag(w, QStringLiteral("200")));
    g->setFocus();
    PressKey(g, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(w->state.flag_newrow, -1);
    const int row = w->state.n_newrow;
    // The field's row, then $a and $f, put the new row three below the field, ahead of the 700.
    EXPECT_EQ(row, RowOfTag(w, QStringLiteral("200")) + 3);
    if (!g->EditorWidget()) g->EditCell();
    QWidget* editor = g->EditorWidget();
    ASSERT_TRUE(editor);
    // The code is typed without its bar; the stored subfield and the code cell both get "|e".
    TypeKeys(editor, QStringLiteral("e"));
    PressKey(editor, Qt::Key_Return);
    QApplication::processEvents();
    // A subfield with a code and no data yet is already written to the record.
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(1).content, QStringLiteral("|a题名|f著者|e"));
    EXPECT_EQ(w->state.grid.TextMatrix(row, 4), QStringLiteral("|e"));
    // Back to 0: no new row is waiting any more.
    EXPECT_EQ(w->state.flag_newrow, 0);
}

}  // namespace
