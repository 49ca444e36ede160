// A row inserted by an add command that still waits for its tag or code,
// under real keys and clicks on the shown authority window: moving off it,
// typing where the cursor went and cutting from the popup on it leave grid,
// tree and record in step, and no handler shows an error box.
#include "formgf_test_support.h"

#include "editor/field_clipboard.h"
#include "platform/user_prompts.h"
#include "shown_boxes.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTreeView>
#include <QTimer>

namespace {

class AuthorityWaitingRow : public authtest::AuthorityInputTest {
protected:
};

}  // namespace

// 670's code cell, Ctrl+A, Down, then typing where the cursor went: with a
// key and Enter and another key, or with a character of the input method,
// Enter and Ctrl+Z.  No error box, and grid and record keep one order.
TEST_F(AuthorityWaitingRow, TypingAfterMovingOffTheWaitingRowKeepsGridAndRecord) {
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* text;  // committed by the input method instead of a key
    };
    struct Case {
        const char* name;
        std::vector<Step> after;
        const char* content670;  // 670 in the record afterwards: Down went to its $a
    } cases[] = {
        {"c Enter l",
         {{Qt::Key_C, {}, nullptr}, {Qt::Key_Return, {}, nullptr}, {Qt::Key_L, {}, nullptr}},
         "|aHuck Finn, 1884c"},
        {"京 Enter Ctrl+Z",
         {{Qt::Key_unknown, {}, "京"}, {Qt::Key_Return, {}, nullptr}, {Qt::Key_Z, Qt::ControlModifier, nullptr}},
         "|aHuck Finn, 1884京"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedScriptedPrompts prompts;
        Formgf* w = OpenTwain();
        ASSERT_TRUE(w);
        ASSERT_EQ(w->editor->str_gfmarc, "gfusmarc");
        RecordGrid& g = w->recordGrid();
        const std::string before = RecordTags(*w);
        ClickCell(*w, g.FindNodeRow(FieldNode(*w, "670")->Key()), 4);
        Key(*w, Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(w->editor->flag_newrow, -1) << "Ctrl+A inserted a row";
        Key(*w, Qt::Key_Down);
        for (const Step& s : c.after) {
            if (s.text) Committed(*w, QString::fromUtf8(s.text));
            else Key(*w, s.key, s.mods);
        }
        EXPECT_FALSE(AnErrorBox(prompts.messages())) << prompts.messages().join("; ").toStdString();
        EXPECT_EQ(w->editor->flag_newrow == -1 ? g.Rows() - 1 : g.Rows(), int(g.Nodes().size()) + 1)
            << "only a row still waiting shows no node";
        EXPECT_EQ(RecordTags(*w), before);
        EXPECT_EQ(TreeTags(*w), before);
        const field& f670 = w->editor->col_record.Item(w->editor->col_record.count());
        EXPECT_EQ(f670.content, QString::fromUtf8(c.content670));
        w->close();
        QApplication::processEvents();
    }
}

// 670's code cell, Ctrl+S, then the popup's 剪切 on the waiting row: the
// waiting row goes, as Ctrl+D takes it, and 670 stays in record, grid and
// tree; the clipboard is not touched.
TEST_F(AuthorityWaitingRow, CutOnTheWaitingRowTakesThatRowAndNothingElse) {
    ScopedScriptedPrompts prompts;
    Formgf* w = OpenTwain();
    ASSERT_TRUE(w);
    RecordGrid& g = w->recordGrid();
    const std::string before = RecordTags(*w);
    const int rows = g.Rows();
    ClickCell(*w, g.FindNodeRow(FieldNode(*w, "670")->Key()), 4);
    Key(*w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w->editor->flag_newrow, -1) << "Ctrl+S inserted a row";
    ASSERT_EQ(g.Rows(), rows + 1);
    const int waiting = w->editor->n_newrow;
    ASSERT_EQ(g.RowData(waiting), 0);

    const QString chosen = ChooseFromGridPopup(*w, CellCentre(*w, waiting, 1), "剪切(&T)");
    ASSERT_EQ(chosen, "剪切(&T)") << "the popup offered the cut";

    EXPECT_EQ(RecordTags(*w), before);
    EXPECT_EQ(w->editor->flag_newrow, 0);
    EXPECT_EQ(g.Rows(), rows);
    ExpectInStep(*w);
    EXPECT_EQ(EditorClipboard().Kind(), 0) << "nothing reached the clipboard";
    EXPECT_FALSE(AnErrorBox(prompts.messages())) << prompts.messages().join("; ").toStdString();
}

// A resize of the window or of the frame changes nothing of the record and
// says nothing: a field row Ctrl+A inserted keeps waiting with the tag typed
// into it, a content cell keeps the text typed (one the commit would
// refuse), a subfield row Ctrl+S inserted keeps its code list; each editor
// stays over its cell where the grid now shows it.  Before, a resize closed
// the text editor as a lost focus does: it asked "是否保存已修改字段" and
// said the commit's refusal, or took an untyped waiting row away.
TEST_F(AuthorityWaitingRow, AResizeLeavesTheEditAsItWas) {
    struct Case {
        const char* name;
        int col;                 // the cell of 670 clicked first
        Qt::Key add;             // with Ctrl: the add command, or none
        const char* typed;       // then typed into the open editor
    } cases[] = {
        {"new field, tag typed", 4, Qt::Key_A, "5"},
        {"new field, nothing typed", 4, Qt::Key_A, ""},
        {"content typed", 5, Qt::Key_unknown, "8|"},
        {"new subfield", 4, Qt::Key_S, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownBoxes boxes;
        Formgf* w = OpenTwain();
        ASSERT_TRUE(w);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        ASSERT_TRUE(sub);
        RecordGrid& g = w->recordGrid();
        const std::string before = RecordTags(*w);
        ClickCell(*w, g.FindNodeRow(FieldNode(*w, "670")->Key()), c.col);
        if (c.add != Qt::Key_unknown) {
            Key(*w, c.add, Qt::ControlModifier);
            ASSERT_EQ(w->editor->flag_newrow, -1) << "a row waits";
        }
        for (const QChar ch : QString::fromUtf8(c.typed)) Key(*w, Qt::Key(ch.toUpper().unicode()));
        QWidget* codes = w->Combo1;
        QWidget* open = w->Pictext->isVisible() ? w->Pictext : codes;
        ASSERT_TRUE(open->isVisible());
        const int row = g.n_editrow, col = open == codes ? 4 : g.n_editcol;
        const QString text = w->txt1->toPlainText();
        const int waiting = w->editor->flag_newrow;
        const int rows = g.Rows();
        auto expectUnchanged = [&](const char* after) {
            SCOPED_TRACE(after);
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
            EXPECT_EQ(RecordTags(*w), before);
            EXPECT_EQ(w->editor->flag_newrow, waiting);
            EXPECT_EQ(g.Rows(), rows);
            ASSERT_TRUE(open->isVisible()) << "the editor is still open";
            EXPECT_EQ(g.n_editrow, row);
            EXPECT_EQ(w->txt1->toPlainText(), text);
            const QRect cell = w->fg3->visualRect(qobject_cast<RecordGridView*>(w->fg3)->GridIndex(row, col));
            EXPECT_EQ(open->geometry().topLeft(), cell.topLeft());
        };
        sub->resize(sub->size() + QSize(160, 120));
        QApplication::processEvents();
        expectUnchanged("window larger");
        sub->resize(sub->size() - QSize(240, 200));
        QApplication::processEvents();
        expectUnchanged("window smaller");
        sub->showMaximized();
        QApplication::processEvents();
        expectUnchanged("window maximised");
        frame->resize(frame->size() + QSize(155, 117));
        QApplication::processEvents();
        expectUnchanged("frame larger");
        w->close();
        QApplication::processEvents();
    }
}

// 编辑 › 插入 › 字段, a tag the rules do not know and Enter (refused), then
// 编辑 › 恢复原状, whose question about the typed tag is answered 确定 and
// refuses it again: the strip layout shows the record without the waiting
// row, and the next edit finds rows and nodes in step.
TEST_F(AuthorityWaitingRow, ARefusedTagLeftByLeavingFullScreenTakesItsWaitingRowAway) {
    for (const bool marc21 : {true, false}) {
        SCOPED_TRACE(marc21 ? "MARC 21" : "CNMARC");
        Formgf* w = OpenInActiveFrame(marc21);
        ASSERT_TRUE(w);
        RecordGrid& g = w->recordGrid();
        const std::string before = RecordTags(*w);
        const int rows = g.Rows();
        ShownBoxes boxes;
        ClickMenuItem(*w, QStringLiteral("mnuEditInsertWord"));
        ASSERT_EQ(w->editor->flag_newrow, -1) << "字段 inserted a row";
        ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
        Key(*w, Qt::Key_6);
        Key(*w, Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList{"找不到该字段设置"});
        ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
        EXPECT_EQ(boxes.texts, (QStringList{"找不到该字段设置", "是否保存已修改字段", "找不到该字段设置"}));
        ASSERT_EQ(w->editor->flag_gridedit, 0) << "the strip layout";
        EXPECT_EQ(w->editor->flag_newrow, 0);
        EXPECT_EQ(g.Rows(), rows);
        ExpectInStep(*w);
        EXPECT_EQ(RecordTags(*w), before);
        // A click on a field's row shows it in the strip.
        ClickCell(*w, g.FindNodeRow(w->recordGrid().Root()->children.back()->Key()), 2);
        EXPECT_EQ(w->recordGrid().node_current, w->recordGrid().Root()->children.back());
        ExpectInStep(*w);
        w->close();
        QApplication::processEvents();
    }
}

// A field row added in full-screen editing and given up (a click on
// another cell takes it away), then the strip layout: Ctrl+A on the root
// row waits in the strip's boxes for a tag, a tree click chooses 200, a
// key is typed into the content box and a click on 810's line commits it
// (是否保存已修改内容 answered 确定).  The commit takes no row of the grid
// for the row given up long before.
TEST_F(AuthorityWaitingRow, AContentCommitInTheStripTakesNoRowForARowGivenUpBefore) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    RecordGrid& g = w->recordGrid();
    const std::string before = RecordTags(*w);
    const int rows = g.Rows();
    ShownBoxes boxes;
    ClickCell(*w, g.FindNodeRow(FieldNode(*w, "810")->Key()), 5);
    Key(*w, Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(w->editor->flag_newrow, -1) << "Ctrl+A inserted a row";
    ClickCell(*w, g.FindNodeRow(FieldNode(*w, "200")->Key()), 5);
    ASSERT_EQ(g.Rows(), rows) << "the row given up went";
    ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
    ASSERT_EQ(w->editor->flag_gridedit, 0) << "the strip layout";
    ClickCell(*w, 1, 2);
    Key(*w, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("200")));
    QApplication::processEvents();
    ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
    Key(*w, Qt::Key_End);
    Key(*w, Qt::Key_X);
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, QStringLiteral("810")));
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts, QStringList{"是否保存已修改内容"});
    EXPECT_EQ(g.Rows(), rows);
    ExpectInStep(*w);
    EXPECT_EQ(RecordTags(*w), before);
    EXPECT_EQ(FieldNode(*w, "200")->boundField->content, "|a鲁迅|f1881-1936x");
}

// A double click on 400's content, then 编辑 › 恢复原状 (the strip layout,
// 400 still current) and Ctrl+D on the grid: 400 leaves record, grid and
// tree together.
TEST_F(AuthorityWaitingRow, CtrlDAfterLeavingFullScreenDeletesTheFieldFromRecordGridAndTree) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    RecordGrid& g = w->recordGrid();
    const int rows = g.Rows();
    ShownBoxes boxes;
    const QPoint at = CellCentre(*w, g.FindNodeRow(FieldNode(*w, "400")->Key()), 5);
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->fg3->viewport(), Qt::LeftButton, {}, at);
    QApplication::processEvents();
    ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
    ASSERT_EQ(w->editor->flag_gridedit, 0) << "the strip layout";
    ASSERT_EQ(g.node_current, FieldNode(*w, "400"));
    PressKey(w->fg3, Qt::Key_D, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("; ").toStdString();
    EXPECT_EQ(RecordTags(*w), "000,001,100,200,810");
    ExpectInStep(*w);
    EXPECT_EQ(g.Rows(), rows - 3) << "400 and its two subfield rows";
}

// In full-screen editing a key typed into a subfield's data, then
// 编辑 › 插入 › 子字段 (是否保存已修改内容 answered 确定, which takes the
// window's focus), the code list's popup closed with Esc and a code typed
// into the list, then 编辑 › 恢复原状 and Enter: leaving full-screen editing
// leaves the list as a lost focus does, so the waiting subfield row goes and
// Enter takes no code for it; no row is left without a node.  Before, the
// hidden list kept the focus and Enter took the code for a row the strip
// layout showed with no node.
TEST_F(AuthorityWaitingRow, LeavingFullScreenWithTheCodeListOpenTakesTheWaitingSubfieldRowAway) {
    for (const bool marc21 : {true, false}) {
        SCOPED_TRACE(marc21 ? "MARC 21" : "CNMARC");
        Formgf* w = OpenInActiveFrame(marc21);
        ASSERT_TRUE(w);
        RecordGrid& g = w->recordGrid();
        const std::string before = RecordTags(*w);
        const int rows = g.Rows();
        GridNode* last = g.Root()->children.back();
        const QString content = last->boundField->content;
        ShownBoxes boxes;
        ClickCell(*w, g.FindNodeRow(last->children.front()->Key()), 5);
        Key(*w, Qt::Key_Z);
        ClickMenuItem(*w, QStringLiteral("mnuEditInsertSubword"));
        ASSERT_EQ(w->editor->flag_newrow, -1) << "子字段 inserted a row";
        if (QWidget* list = QApplication::activePopupWidget()) {
            PressKey(list, Qt::Key_Escape);
            QApplication::processEvents();
        }
        // The box gave the window up: the cataloguer comes back to it.
        if (!w->isActiveWindow()) {
            w->activateWindow();
            QApplication::processEvents();
        }
        ASSERT_TRUE(w->Combo1->hasFocus()) << FocusedName();
        Key(*w, Qt::Key_F);
        ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
        ASSERT_EQ(w->editor->flag_gridedit, 0) << "the strip layout";
        EXPECT_EQ(w->editor->flag_newrow, 0) << "no row waits";
        EXPECT_FALSE(w->Combo1->hasFocus());
        Key(*w, Qt::Key_Return);
        EXPECT_EQ(boxes.texts, QStringList{"是否保存已修改内容"});
        EXPECT_EQ(RecordTags(*w), before);
        EXPECT_EQ(last->boundField->content, content + "z") << "the key typed was kept, no subfield added";
        EXPECT_EQ(g.Rows(), rows);
        EXPECT_EQ(g.Rows(), int(g.Nodes().size()) + 1) << "every row shows a node";
        ExpectInStep(*w);
        w->close();
        QApplication::processEvents();
    }
}

// In full-screen editing 编辑 › 插入 › 字段 (the tag editor open on the
// waiting row), nothing or a key the tag refuses typed, then 编辑 › 恢复原状:
// the strip layout shows the record without the waiting row, no row is left
// without a node, and a key the strip's tag box refuses followed by a click
// on a field's row leaves rows and nodes in step.  Before, the
// untyped row stayed in the grid with no node while its editor was hidden.
TEST_F(AuthorityWaitingRow, LeavingFullScreenTakesAnUntypedWaitingFieldRowAway) {
    for (const bool marc21 : {true, false}) {
        for (const char* typed : {"", "b"}) {
            SCOPED_TRACE(std::string(marc21 ? "MARC 21" : "CNMARC") + ", typed \"" + typed + "\"");
            Formgf* w = OpenInActiveFrame(marc21);
            ASSERT_TRUE(w);
            RecordGrid& g = w->recordGrid();
            const std::string before = RecordTags(*w);
            const int rows = g.Rows();
            ShownBoxes boxes;
            ClickMenuItem(*w, QStringLiteral("mnuEditInsertWord"));
            ASSERT_EQ(w->editor->flag_newrow, -1) << "字段 inserted a row";
            ASSERT_EQ(g.Rows(), rows + 1);
            ASSERT_TRUE(w->txt1->hasFocus()) << FocusedName();
            for (const char* c = typed; *c; ++c) Key(*w, Qt::Key(QChar(*c).toUpper().unicode()));
            ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
            ASSERT_EQ(w->editor->flag_gridedit, 0) << "the strip layout";
            EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
            EXPECT_EQ(w->editor->flag_newrow, 0) << "no row waits";
            EXPECT_EQ(g.Rows(), rows);
            ExpectInStep(*w);
            // A click on the last field's row, into the strip's tag box, a
            // key it refuses, then a click on the first field's row.
            GridNode* first = g.Root()->children.front();
            GridNode* last = g.Root()->children.back();
            ClickCell(*w, g.FindNodeRow(last->Key()), 5);
            ASSERT_EQ(g.node_current, last);
            QTest::mouseClick(w->maskedbox1, Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_TRUE(w->maskedbox1->hasFocus()) << FocusedName();
            Key(*w, Qt::Key_W);
            ClickCell(*w, g.FindNodeRow(first->Key()), 5);
            EXPECT_EQ(g.node_current, first);
            EXPECT_EQ(g.Rows(), rows);
            ExpectInStep(*w);
            EXPECT_EQ(RecordTags(*w), before);
            w->close();
            QApplication::processEvents();
        }
    }
}

// In the strip layout a key typed into the content box of a subfield or a
// field, then 编辑 › 全屏编辑: its question "是否保存已修改内容" answered
// 确定 commits the typed text into the record as the strip commits it, 取消
// gives it up; either way grid, tree and record agree in full-screen
// editing.  A content the commit refuses is given up after its message, and
// nothing more is asked.  Before, the question came only once the layout had
// changed, and 确定 showed the typed text in the row while the record's
// subfield was emptied.
TEST_F(AuthorityWaitingRow, EnteringFullScreenSettlesTheStripContentFirst) {
    struct Case {
        const char* name;
        const char* tag;        // the field of the 鲁迅 record
        int subfield;           // its subfield clicked (1-based), 0 the field's own row
        bool deleteFirst;       // Ctrl+D on the tree first takes the subfield clicked
        Qt::Key where;          // Home or End in the content box, then "f"
        const char* answer;
        QStringList boxes;
        const char* content;    // the field's content afterwards
    } cases[] = {
        {"subfield, 确定", "400", 2, false, Qt::Key_Home, "确定", {"是否保存已修改内容"}, "|a周树人|cf作家"},
        {"subfield, 取消", "400", 2, false, Qt::Key_Home, "取消", {"是否保存已修改内容"}, "|a周树人|c作家"},
        {"subfield after Ctrl+D, 确定", "400", 1, true, Qt::Key_Home, "确定", {"是否保存已修改内容"}, "|cf作家"},
        {"field, 确定", "810", 0, false, Qt::Key_End, "确定", {"是否保存已修改内容"}, "|a中国人名大辞典f"},
        {"field refused", "810", 0, false, Qt::Key_Home, "确定", {"是否保存已修改内容", "请输入|符"},
         "|a中国人名大辞典"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Formgf* w = OpenInStripLayout(false);
        ASSERT_TRUE(w) << "the strip layout";
        RecordGrid& g = w->recordGrid();
        ShownBoxes boxes;
        const QString tag = QString::fromUtf8(c.tag);
        GridNode* f = FieldNode(*w, tag);
        ASSERT_TRUE(f);
        GridNode* chosen = c.subfield > 0 ? f->children.at(size_t(c.subfield - 1)) : f;
        // The strip layout folds subfield rows: the tree chooses.
        QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, chosen));
        QApplication::processEvents();
        ASSERT_EQ(g.node_current, chosen);
        if (c.deleteFirst) {
            PressKey(w->tvwdb, Qt::Key_D, Qt::ControlModifier);
            QApplication::processEvents();
            ASSERT_EQ(f->children.size(), 1u) << "Ctrl+D took a subfield";
            ASSERT_EQ(g.node_current, f->children.front());
        }
        QTest::mouseClick(w->rtx1->viewport(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
        Key(*w, c.where);
        Key(*w, Qt::Key_F);
        boxes.next = {QString::fromUtf8(c.answer)};
        ClickMenuItem(*w, QStringLiteral("mnufullscreen"));
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(w->editor->flag_gridedit, -1) << "full-screen editing";
        EXPECT_EQ(FieldNode(*w, tag)->boundField->content.toStdString(), c.content);
        ExpectInStep(*w);
        for (int r = 2; r < g.Rows(); ++r)
            if (const GridNode* n = g.NodeOfRow(r); n && n->boundSubfield)
                EXPECT_EQ(g.TextMatrix(r, 5).toStdString(), n->boundSubfield->subcontent.toStdString()) << "row " << r;
        w->close();
        QApplication::processEvents();
    }
}

// In the strip layout 400's subfields deleted one by one with Ctrl+D on the
// tree, text typed into its empty content box, 编辑 › 剪切, then
// 编辑 › 粘贴 on 670: a content that begins with its bar is pasted as a
// field with that subfield; one without a bar (a field that takes
// subfields cannot hold it, as when it is typed there) is refused with
// "请输入|符" and nothing is pasted.  Before, the record took a 400 whose
// content was "z" and whose subfields held nothing.
TEST_F(AuthorityWaitingRow, PastingAFieldCutWithContentItsSubfieldsCannotHoldIsRefused) {
    struct Case {
        const char* typed;
        QStringList boxes;      // the boxes the paste shows
        const char* tags;       // the record's tags afterwards
        const char* content;    // the pasted 400's content; none when refused
    } cases[] = {
        {"|az", {}, "000,001,008,100,400,670", "|az"},
        {"z", {"请输入|符"}, "000,001,008,100,670", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Formgf* w = OpenInStripLayout(true);
        ASSERT_TRUE(w) << "the strip layout";
        RecordGrid& g = w->recordGrid();
        ShownBoxes boxes;
        GridNode* f = FieldNode(*w, "400");
        ASSERT_TRUE(f);
        while (!f->children.empty()) {
            const size_t before = f->children.size();
            QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, f->children.front()));
            QApplication::processEvents();
            PressKey(w->tvwdb, Qt::Key_D, Qt::ControlModifier);
            QApplication::processEvents();
            ASSERT_EQ(f->children.size(), before - 1) << "Ctrl+D took a subfield";
        }
        ASSERT_EQ(f->boundField->content, "");
        QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, f));
        QApplication::processEvents();
        ASSERT_EQ(g.node_current, f);
        QTest::mouseClick(w->rtx1->viewport(), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(w->rtx1->hasFocus()) << FocusedName();
        TypeText(w->rtx1, QString::fromUtf8(c.typed));
        QApplication::processEvents();
        ClickMenuItem(*w, QStringLiteral("mnuEditCut"));
        ASSERT_EQ(RecordTags(*w), "000,001,008,100,670") << "the cut took 400";
        QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, FieldNode(*w, "670")));
        QApplication::processEvents();
        boxes.texts.clear();
        ClickMenuItem(*w, QStringLiteral("mnuEditPaste"));
        EXPECT_EQ(boxes.texts, c.boxes);
        EXPECT_EQ(RecordTags(*w), c.tags);
        if (c.content) {
            GridNode* pasted = FieldNode(*w, "400");
            ASSERT_TRUE(pasted && pasted->boundField);
            EXPECT_EQ(pasted->boundField->content.toStdString(), c.content);
            EXPECT_EQ(pasted->boundField->contentrefresh().toStdString(), c.content);
        }
        for (int i = 1; i <= w->editor->col_record.count(); ++i) {
            const field& x = w->editor->col_record.Item(i);
            if (x.subfields) EXPECT_EQ(x.content.toStdString(), x.contentrefresh().toStdString()) << x.id.toStdString();
        }
        ExpectInStep(*w);
        w->close();
        QApplication::processEvents();
    }
}

// 400's code cell (the last field), Ctrl+S, then as a person reaches the
// waiting row's popup: a right click on the row while its code list is open
// only closes the list, a second one opens the popup over the row, and its
// 剪切, 删除 or 复制 is chosen.  The popup acts on the waiting row: 剪切 and
// 删除 take it away, as Ctrl+D does, 复制 finds nothing on it to copy and
// leaves it waiting; 400 stays in record, grid and tree, the clipboard is
// not touched and nothing is said.  Before, the second press took the focus
// from the list, whose lost focus took the waiting row away, and 剪切 took
// 400 out of grid and record into the clipboard without a word.
TEST_F(AuthorityWaitingRow, ThePopupReachedAfterTheClickThatClosesTheCodeListActsOnTheWaitingRow) {
    struct Case {
        const char* item;
        bool waits;  // the row still waits afterwards
    } cases[] = {{"剪切(&T)", false}, {"删除(&D)", false}, {"复制(&C)", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        ShownBoxes boxes;
        Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(LuXunRecord(false), "cnmarc"));
        QApplication::processEvents();
        ASSERT_TRUE(w);
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
        RecordGrid& g = w->recordGrid();
        const int rows = g.Rows();
        ClickCell(*w, g.FindNodeRow(FieldNode(*w, "400")->Key()), 4);
        Key(*w, Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(w->editor->flag_newrow, -1) << "Ctrl+S inserted a row";
        const int waiting = w->editor->n_newrow;
        ASSERT_EQ(waiting, rows) << "after 400's last subfield, the grid's last row";
        QWidget* list = QApplication::activePopupWidget();
        ASSERT_TRUE(list) << "the code list is open";
        // The press lands on the open list, outside it: it closes the list.
        const QPoint at = CellCentre(*w, waiting, 1);
        QTest::mouseClick(list, Qt::RightButton, {}, list->mapFromGlobal(w->fg3->viewport()->mapToGlobal(at)));
        QApplication::processEvents();
        ASSERT_FALSE(QApplication::activePopupWidget()) << "the click closed the list";
        ASSERT_EQ(w->editor->flag_newrow, -1) << "and nothing else";
        ASSERT_EQ(ChooseFromGridPopup(*w, at, QString::fromUtf8(c.item)), QString::fromUtf8(c.item));

        EXPECT_EQ(RecordTags(*w), "000,001,100,200,400");
        EXPECT_EQ(FieldNode(*w, "400")->boundField->content, "|a周树人|c作家");
        EXPECT_EQ(TreeTags(*w), RecordTags(*w));
        EXPECT_EQ(w->editor->flag_newrow, c.waits ? -1 : 0);
        EXPECT_EQ(g.Rows(), c.waits ? rows + 1 : rows);
        if (!c.waits) ExpectInStep(*w);
        EXPECT_EQ(EditorClipboard().Kind(), 0) << "nothing reached the clipboard";
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(" / ").toStdString();
        w->close();
        QApplication::processEvents();
    }
}
