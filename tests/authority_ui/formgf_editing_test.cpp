// Typing into the authority editor window, offscreen, with real keys: the
// in-grid editors over the cells of fg3, the editing strip, and a MARC 21
// 008 kept exactly as typed in both.
#include "formgf_test_support.h"
#include "ui_input.h"
#include "grid_pixels.h"
#include "editor/ui/record_grid_views.h"

#include "authority/ui/Formgf.h"
#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_control.h"
#include "localdb/local_schema.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "screenshot.h"
#include "seed/seed_defaults.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "test_env.h"
#include "ui_frame.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <optional>
#include <vector>

namespace {


class AuthorityTyping : public authtest::AuthorityWindowTest {
protected:
    void SetUp() override {
        SeedAndShowFrame();
        if (HasFatalFailure()) return;
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));  // typed keys go to the active window
        QApplication::processEvents();
    }
    void TearDown() override {
        prompts.clear();
        frame.reset();
    }

    static const field* RecordField(Formgf& w, const QString& tag) {
        for (int i = 1; i <= w.editor->col_record.count(); ++i)
            if (w.editor->col_record.Item(i).id == tag) return &w.editor->col_record.Item(i);
        return nullptr;
    }
    static int RowOf(Formgf& w, const GridNode* n) { return w.recordGrid().FindNodeRow(n->Key()); }
    static QRect CellRect(Formgf& w, int gridRow, int col) {
        return w.fg3->visualRect(qobject_cast<RecordGridView*>(w.fg3)->GridIndex(gridRow, col));
    }
    static void ClickCell(Formgf& w, int gridRow, int col) {
        QTest::mouseClick(w.fg3->viewport(), Qt::LeftButton, {}, CellCentre(w, gridRow, col));
        QApplication::processEvents();
    }
    // Selects `before` and presses Ctrl+A in the grid: the add-field command
    // inserts an empty row above it and opens the tag editor there.
    static void InsertFieldRow(Formgf& w, GridNode* before) {
        w.editor->editing().tvwdb_NodeClick(before);
        w.fg3->setFocus();
        PressKey(w.fg3, Qt::Key_A, Qt::ControlModifier);
        QApplication::processEvents();
    }
    // Selects the field and presses Ctrl+S in the grid: the add-subfield
    // command inserts an empty row after its last subfield and opens the
    // code list there.
    static void InsertSubfieldRow(Formgf& w, GridNode* fieldNode) {
        w.editor->editing().tvwdb_NodeClick(fieldNode);
        w.fg3->setFocus();
        PressKey(w.fg3, Qt::Key_S, Qt::ControlModifier);
        QApplication::processEvents();
    }
    static QStringList Items(QComboBox* box) {
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        return items;
    }
    // Types text key by key; a character without a key of its own (Chinese)
    // comes as a key event that carries only its text.
    static void TypeText(QWidget* w, const QString& text) {
        for (QChar c : text) {
            if (c.unicode() < 128) QTest::keyClick(w, c.toLatin1());
            else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QApplication::processEvents();
    }
    static void Key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        PressKey(w, key, mods);
        QApplication::processEvents();
    }

    ScopedScriptedPrompts prompts;
};

}  // namespace

TEST_F(AuthorityTyping, InGridEnterChainFromTagToIndicatorsToContent) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    AuthorityEditor& e = *w->editor;
    RecordGrid& g = w->recordGrid();
    GridNode* f200 = FieldNode(*w, "200");
    const int r200 = RowOf(*w, f200);
    EXPECT_EQ(g.TextMatrix(r200, 3), "_0");

    // A click on 200's content opens the text editor over that cell.
    ClickCell(*w, r200, 5);
    ASSERT_TRUE(w->Pictext->isVisible());
    EXPECT_TRUE(w->txt1->hasFocus());
    EXPECT_EQ(w->txt1->toPlainText(), "|a鲁迅|f1881-1936");
    EXPECT_EQ(w->Pictext->geometry().topLeft(), CellRect(*w, r200, 5).topLeft());
    // Ctrl+S in the text editor is its own binding (save), not the window's
    // (add a subfield): one key press, one command.
    Key(w->txt1, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(prompts.messages().contains("增加子字段尚不可用。"));
    EXPECT_LE(prompts.messages().size(), 1);
    prompts.clear();

    // The row the add interrupts keeps its colours (the cell it was edited
    // in was once painted black).
    std::vector<std::optional<quint32>> colours200;
    for (int c = 1; c <= 5; ++c) colours200.push_back(g.CellBackColor(RowOf(*w, f200), c));
    InsertFieldRow(*w, f200);
    const int row = g.n_editrow;
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(g.CellBackColor(RowOf(*w, f200), c), colours200[size_t(c - 1)]) << "col " << c;
    ASSERT_TRUE(w->Pictext->isVisible());
    EXPECT_EQ(w->Pictext->geometry().topLeft(), CellRect(*w, row, 2).topLeft());
    QTest::keyClicks(w->txt1, "801");
    Key(w->txt1, Qt::Key_Return);
    GridNode* f801 = FieldNode(*w, "801");
    ASSERT_TRUE(f801);
    EXPECT_EQ(RowOf(*w, f801), row);
    EXPECT_EQ(g.n_editcol, 3);
    EXPECT_EQ(w->Pictext->geometry().topLeft(), CellRect(*w, row, 3).topLeft());

    QTest::keyClicks(w->txt1, " 0");
    Key(w->txt1, Qt::Key_Return);
    EXPECT_EQ(RecordField(*w, "801")->indicator, " 0");
    EXPECT_EQ(g.TextMatrix(row, 3), "_0");
    EXPECT_EQ(g.n_editcol, 5);
    EXPECT_TRUE(w->txt1->hasFocus());

    QTest::keyClicks(w->txt1, "|aCN|bNLC");
    Key(w->txt1, Qt::Key_Return);
    EXPECT_EQ(RecordField(*w, "801")->content, "|aCN|bNLC");
    ASSERT_EQ(f801->children.size(), 2u);
    EXPECT_EQ(g.TextMatrix(row + 1, 4), "|a");
    EXPECT_EQ(g.TextMatrix(row + 1, 5), "CN");
    EXPECT_EQ(g.TextMatrix(row + 2, 5), "NLC");
    EXPECT_EQ(g.TextMatrix(row + 1, 6), "update");
    EXPECT_EQ(g.TextMatrix(row + 2, 6), "update");
    // The editor moved on to the next row.
    EXPECT_EQ(g.n_editrow, row + 1);
    EXPECT_TRUE(w->Pictext->isVisible());
    EXPECT_EQ(w->txt1->toPlainText(), "CN");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
    Snap(*w, "authority-incell.png");

    // A tag without rules: refused, the typed tag stays in the editor.
    InsertFieldRow(*w, FieldNode(*w, "810"));
    QTest::keyClicks(w->txt1, "999");
    Key(w->txt1, Qt::Key_Return);
    EXPECT_EQ(prompts.messages(), QStringList({"找不到该字段设置"}));
    EXPECT_EQ(w->txt1->toPlainText(), "999");
    EXPECT_TRUE(w->Pictext->isVisible());
    EXPECT_EQ(e.txt1Tag, "1");
    EXPECT_FALSE(FieldNode(*w, "999"));
}

TEST_F(AuthorityTyping, InGridCodeListAndRights) {
    Formgf* w = OpenLuXun("830", "|a" + QString(78, QChar(0x7b14)));
    ASSERT_TRUE(w);
    RecordGrid& g = w->recordGrid();
    GridNode* f200 = FieldNode(*w, "200");
    // 830's text, wider than its row of the usual height, shows on one
    // line: no cut-off top of a wrapped second line.
    {
        auto* view = dynamic_cast<RecordGridView*>(w->fg3);
        ASSERT_TRUE(view);
        const QRect shown = view->visualRect(view->GridIndex(RowOf(*w, FieldNode(*w, "830")), 5))
                                .intersected(view->viewport()->rect())
                                .adjusted(0, 1, -1, -1);
        const QImage image = view->viewport()->grab().toImage();
        EXPECT_EQ(InkedLines(image, shown), 1);
        // Nothing is cut off by the row's lower edge.
        EXPECT_LT(LowestInkedRow(image, shown), shown.bottom() - 2) << "cell " << shown.top() << ".." << shown.bottom();
    }

    InsertSubfieldRow(*w, f200);
    ASSERT_TRUE(w->Combo1->isVisible());
    EXPECT_FALSE(w->Pictext->isVisible());
    EXPECT_EQ(Items(w->Combo1), QStringList({"|a", "|A", "|b", "|c", "|d", "|f", "|g", "|j", "|x", "|y", "|z"}));
    Snap(*w, "authority-codelist.png", w->Combo1->view()->window());
    // |c highlighted in the list, Enter: the subfield is added and its
    // content cell opens.
    QAbstractItemView* list = w->Combo1->view();
    list->setCurrentIndex(list->model()->index(3, 0));
    Key(list, Qt::Key_Return);
    ASSERT_EQ(f200->children.size(), 3u);
    GridNode* c = f200->children.back();
    EXPECT_EQ(c->text, "|c");
    EXPECT_FALSE(w->Combo1->isVisible());
    EXPECT_TRUE(w->Pictext->isVisible());
    EXPECT_EQ(g.n_editrow, RowOf(*w, c));
    EXPECT_EQ(g.n_editcol, 5);

    // A choice, then a click elsewhere: nothing is added.
    const int rows = g.Rows();
    InsertSubfieldRow(*w, f200);
    ASSERT_TRUE(w->Combo1->isVisible());
    w->Combo1->hidePopup();
    w->Combo1->setCurrentIndex(4);
    ClickCell(*w, RowOf(*w, FieldNode(*w, "400")), 1);
    EXPECT_FALSE(w->Combo1->isVisible());
    EXPECT_EQ(f200->children.size(), 3u);
    EXPECT_EQ(g.Rows(), rows);
    EXPECT_EQ(w->editor->flag_newrow, 0);

    // A key in 001's content: refused.
    prompts.clear();
    GridNode* f001 = FieldNode(*w, "001");
    ClickCell(*w, RowOf(*w, f001), 5);
    ASSERT_TRUE(w->Pictext->isVisible());
    Key(w->txt1, Qt::Key_X);
    EXPECT_EQ(prompts.messages(), QStringList({"无权修改"}));
    EXPECT_EQ(w->txt1->toPlainText(), "CAL n2001000001");

    // An 80-character content makes its row 840 twips high.
    const int r830 = RowOf(*w, FieldNode(*w, "830"));
    ClickCell(*w, r830, 5);
    EXPECT_EQ(g.RowHeight(r830), 840);
    EXPECT_EQ(w->fg3->rowHeight(qobject_cast<RecordGridView*>(w->fg3)->GridIndex(r830, 0).row()), 840 / 15);
    EXPECT_TRUE(w->Pictext->isVisible());
}

TEST_F(AuthorityTyping, StripEnterChainAndItsRefusals) {
    Formgf* w = OpenLuXun("830", "|a中国人名大辞典");
    ASSERT_TRUE(w);
    w->mnufullscreen_Click();
    QApplication::processEvents();
    AuthorityEditor& e = *w->editor;
    RecordGrid& g = w->recordGrid();
    GridNode* f200 = FieldNode(*w, "200");
    ClickCell(*w, RowOf(*w, f200), 2);
    ASSERT_TRUE(w->rtx1->hasFocus());
    w->rtx1->selectAll();
    TypeText(w->rtx1, "|a鲁迅|f1881-1936|c作家");
    Key(w->rtx1, Qt::Key_Return);
    EXPECT_EQ(RecordField(*w, "200")->content, "|a鲁迅|f1881-1936|c作家");
    ASSERT_EQ(f200->children.size(), 3u);
    EXPECT_EQ(g.node_current, f200->children.front());
    EXPECT_EQ(w->rtx1->toPlainText(), "鲁迅");
    EXPECT_EQ(w->Label3->text(), "子字段");
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();

    // Content without a bar on a field with subfields.
    GridNode* f400 = FieldNode(*w, "400");
    ClickCell(*w, RowOf(*w, f400), 2);
    w->rtx1->selectAll();
    QTest::keyClicks(w->rtx1, "abc");
    Key(w->rtx1, Qt::Key_Return);
    EXPECT_EQ(prompts.messages(), QStringList({"请输入|符"}));
    EXPECT_EQ(RecordField(*w, "400")->content, "|a周树人|c作家");
    EXPECT_EQ(g.node_current, f400);

    // Indicators that do not fit the rules.
    prompts.clear();
    prompts.answer(vbCancel);  // the question when the content box is left
    ClickCell(*w, RowOf(*w, f200), 2);
    w->maskedbox2->setFocus();
    QApplication::processEvents();
    w->maskedbox2->selectAll();
    QTest::keyClicks(w->maskedbox2, "1 ");
    Key(w->maskedbox2, Qt::Key_Return);
    EXPECT_TRUE(prompts.messages().contains("200指示符输入有误\n指示符1取值范围:UN\n指示符2取值范围:01\n"))
        << prompts.messages().join("; ").toStdString();
    EXPECT_EQ(RecordField(*w, "200")->indicator, " 0");
    EXPECT_EQ(e.maskedbox2Tag, "1");

    // A 140-character content makes the content box 1215 twips high.
    prompts.clear();
    prompts.answer(vbCancel);
    GridNode* f830 = FieldNode(*w, "830");
    ClickCell(*w, RowOf(*w, f830), 2);
    w->rtx1->setFocus();
    w->rtx1->selectAll();
    QTest::keyClicks(w->rtx1, "|a" + QString(138, 'x'));
    QApplication::processEvents();
    EXPECT_EQ(e.rtx1Height, 1215);
    EXPECT_EQ(w->rtx1->height(), 1215 / 15);
    Snap(*w, "authority-strip-long.png");
}

TEST_F(AuthorityTyping, Marc21FixedFieldKeepsAllFortyPositionsInGridAndStrip) {
    DeleteSetting(AppState().str_appname, "defaultmodule\\gfdefaultmodule");
    prompts.answerText(AppState().str_apppath + "module/usbk.uml");
    EditorOpenRequest request;
    request.newAuthorityRecord = true;
    Formgf* w = OpenAuthorityEditorWindow(request);
    ASSERT_TRUE(w);
    QApplication::processEvents();
    ASSERT_EQ(w->editor->str_gfmarc, "gfusmarc");
    GridNode* f008 = FieldNode(*w, "008");
    ASSERT_TRUE(f008);
    const QString original = RecordField(*w, "008")->content;
    ASSERT_EQ(original.size(), 40);
    ASSERT_TRUE(original.contains('|'));

    // In the grid: the last position changed, Enter.
    ClickCell(*w, RowOf(*w, f008), 5);
    ASSERT_TRUE(w->Pictext->isVisible());
    Key(w->txt1, Qt::Key_End);
    Key(w->txt1, Qt::Key_Backspace);
    QTest::keyClicks(w->txt1, "d");
    Key(w->txt1, Qt::Key_Return);
    const QString inGrid = original.left(39) + "d";
    EXPECT_EQ(RecordField(*w, "008")->content, inGrid);
    EXPECT_EQ(w->recordGrid().TextMatrix(RowOf(*w, f008), 5), inGrid);

    // In the strip: the last position a blank, Enter.
    w->mnufullscreen_Click();
    QApplication::processEvents();
    ClickCell(*w, RowOf(*w, f008), 2);
    ASSERT_TRUE(w->rtx1->hasFocus());
    w->rtx1->moveCursor(QTextCursor::End);
    Key(w->rtx1, Qt::Key_Backspace);
    Key(w->rtx1, Qt::Key_Space);
    Key(w->rtx1, Qt::Key_Return);
    const QString inStrip = original.left(39) + " ";
    EXPECT_EQ(RecordField(*w, "008")->content, inStrip);
    EXPECT_EQ(RecordField(*w, "008")->content.size(), 40);
    EXPECT_EQ(w->recordGrid().TextMatrix(RowOf(*w, f008), 5), inStrip);
    EXPECT_FALSE(prompts.messages().contains("请输入|符"));
}

TEST_F(AuthorityTyping, ScrollingClosesTheOpenEditor) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    GridNode* f400 = FieldNode(*w, "400");
    ClickCell(*w, RowOf(*w, f400), 5);
    ASSERT_TRUE(w->Pictext->isVisible());
    QTest::keyClicks(w->txt1, "x");
    ASSERT_EQ(w->editor->txt1Tag, "1");
    prompts.answer(vbCancel);
    auto* grid = qobject_cast<RecordGridControl*>(w->fg3);
    ASSERT_TRUE(grid);
    emit grid->Scroll();
    QApplication::processEvents();
    EXPECT_EQ(prompts.messages().value(0), "是否保存已修改内容");
    EXPECT_EQ(RecordField(*w, "400")->content, "|a周树人|c作家");
    EXPECT_EQ(w->editor->txt1Tag, "0");
}

// The strip's content box: Tab puts no tab character into the content; it
// leaves the box, and Enter back in the box commits the content as it was.
TEST_F(AuthorityTyping, TabLeavesTheStripContentBoxAndTypesNothing) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    w->mnufullscreen_Click();
    QApplication::processEvents();
    GridNode* f400 = FieldNode(*w, "400");
    QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, f400));
    QApplication::processEvents();
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    w->rtx1->moveCursor(QTextCursor::End);
    Key(w->rtx1, Qt::Key_Tab);
    EXPECT_EQ(w->rtx1->toPlainText(), "|a周树人|c作家");
    EXPECT_FALSE(w->rtx1->hasFocus()) << FocusedName();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();

    QTest::mouseClick(w->rtx1->viewport(), Qt::LeftButton);
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    w->rtx1->moveCursor(QTextCursor::End);
    QTest::keyClicks(w->rtx1, "x");
    Key(w->rtx1, Qt::Key_Return);
    EXPECT_EQ(RecordField(*w, "400")->content, "|a周树人|c作家x");
}

// A subfield row inserted with Ctrl+S waits for its code in the open code
// list; a click on another row's cell while the list is still open leaves
// the list, and the row goes with it: the next commit of the field around
// it rebuilds its subfield rows with no row left over.
TEST_F(AuthorityTyping, AClickAwayFromTheOpenCodeListTakesTheWaitingRowAway) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    AuthorityEditor& e = *w->editor;
    RecordGrid& g = w->recordGrid();
    GridNode* f200 = FieldNode(*w, "200");
    GridNode* f400 = FieldNode(*w, "400");
    const int r200 = RowOf(*w, f200);
    const int rowsBefore = g.Rows();
    ASSERT_EQ(f200->children.size(), 2u);
    const int rowF = RowOf(*w, f200->children.back());  // 200 |f

    // 400's tag, Up to 200 |f, its code column, Ctrl+S: a row waits above
    // |f with the code list open over it.
    ClickCell(*w, RowOf(*w, f400), 2);
    Key(QApplication::focusWidget(), Qt::Key_Up);
    ClickCell(*w, rowF, 2);
    Key(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(e.flag_newrow, -1);
    ASSERT_EQ(g.Rows(), rowsBefore + 1);
    ASSERT_TRUE(w->Combo1->isVisible());
    ASSERT_TRUE(w->Combo1->view()->isVisible());

    // A click on 200's indicators, the list still open.
    ClickCell(*w, r200, 3);
    EXPECT_FALSE(w->Combo1->isVisible());
    EXPECT_EQ(e.flag_newrow, 0);
    EXPECT_EQ(g.Rows(), rowsBefore);
    EXPECT_EQ(f200->children.size(), 2u);
    for (int r = 2; r < g.Rows(); ++r) EXPECT_TRUE(g.NodeOfRow(r)) << "grid row " << r << " shows no node";

    // Enter to the content, m, Enter: 200's content is committed and its
    // subfield rows rebuilt.
    Key(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(g.n_editcol, 5);
    Key(QApplication::focusWidget(), Qt::Key_M);
    Key(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(RecordField(*w, "200")->content, "|a鲁迅|f1881-1936m");
    EXPECT_EQ(g.Rows(), rowsBefore);
    for (int r = 2; r < g.Rows(); ++r) EXPECT_TRUE(g.NodeOfRow(r)) << "grid row " << r << " shows no node";
    EXPECT_EQ(RowOf(*w, f400), RowOf(*w, f200) + 3);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join("; ").toStdString();
}
