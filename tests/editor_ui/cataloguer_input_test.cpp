// What a cataloguer meets in the editor window through the mouse and keys:
// 恢复原记录 chosen from the 编辑 menu and the grid and tree that follow it,
// a new coded field's content typed after its preset code, and the 窗口
// menu opened again and again.
#include "cell_editing_support.h"
#include "editor_input_support.h"

#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_views.h"
#include "platform/user_prompts.h"
#include "ui_input.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTreeView>

using celltest::CellEditing;

namespace {

using celltest::kHongloumengWithHeadings;

class CataloguerInput : public CellEditing {
protected:
    QLineEdit* LineEditor() { return qobject_cast<QLineEdit*>(C()->EditorWidget()); }
    QString RecordContent(const QString& tag) {
        const colfield& rec = w->state.Mcolfield_allRecord;
        for (int i = 1; i <= rec.count(); ++i)
            if (rec.Item(i).id == tag) return rec.Item(i).content;
        return QStringLiteral("<no %1>").arg(tag);
    }
    // What the table shows in a grid row's cell (empty when the row is not shown).
    QString Shown(int gridRow, int col) {
        const int tableRow = C()->adapter()->TableRowOf(gridRow);
        if (tableRow < 0) return QStringLiteral("<row not shown>");
        return C()->model()->index(tableRow, col).data().toString();
    }
    // The field or subfield the tree has as its current line.
    GridNode* TreeCurrent() { return RecordTreeModel::nodeOf(w->tvwdb->currentIndex()); }
    // Opens the content cell of the row of `tag`, selects all and types.
    void RetypeContent(const QString& tag, const QString& text) {
        ClickCell(Row(tag), 5);
        ASSERT_TRUE(LineEditor());
        LineEditor()->selectAll();
        Type(text);
        Key(Qt::Key_Return);
    }
};

// ---------------------------------------------------------------------------
// 恢复原记录

TEST_F(CataloguerInput, RestoringTheRecordShowsItAsOpenedAndClicksReachTheFieldClicked) {
    ASSERT_TRUE(Open("cnmarc", kHongloumengWithHeadings));
    ScopedScriptedPrompts prompts;
    RetypeContent("215", "|a3册|d20cm");
    ASSERT_EQ(RecordContent("215"), "|a3册|d20cm");
    ASSERT_EQ(Shown(Row("215"), 5), "|a3册|d20cm");

    // Enter left the next row's cell open: the restore closes it unwritten.
    ASSERT_TRUE(LineEditor());
    prompts.answer(vbOK);
    ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->mnuedit, "恢复原记录"));
    EXPECT_EQ(prompts.messages(), QStringList{"所有改动将丢失,是否继续?"});
    EXPECT_FALSE(C()->EditorWidget());
    EXPECT_EQ(RecordContent("215"), "|a3册|d21cm");
    // The grid shows the record as restored, every field row in its place.
    EXPECT_EQ(Shown(Row("215"), 5), "|a3册|d21cm");
    for (const char* tag : {"200", "210", "215", "606", "701"}) EXPECT_EQ(Shown(Row(tag), 2), tag);

    // A click on the 606 row makes 606 current in the grid and the tree.
    ClickCell(Row("606"), 1);
    ASSERT_TRUE(G().node_current);
    EXPECT_EQ(G().node_current->Tag, "606");
    ASSERT_TRUE(TreeCurrent());
    EXPECT_EQ(TreeCurrent()->Tag, "606");
    // A click on the 606 line in the tree makes its row current.
    ClickCell(Row("200"), 1);
    ASSERT_TRUE(ClickItemByText(*w->tvwdb, "606"));
    EXPECT_EQ(G().Row(), Row("606"));

    // Edited again after the restore, the edit lands on the field clicked.
    RetypeContent("606", "|a长篇小说");
    EXPECT_EQ(RecordContent("606"), "|a长篇小说");
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(8).content, "|a曹雪芹|4著");
    EXPECT_EQ(w->state.Mcolfield_allRecord.Item(9).content, "|a高鹗|4续");

    // Restored again, then the window back from normal size to maximised:
    // the grid still shows its rows.
    prompts.answer(vbOK);
    ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->mnuedit, "恢复原记录"));
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_TRUE(sub);
    sub->showNormal();
    QApplication::processEvents();
    sub->showMaximized();
    QApplication::processEvents();
    EXPECT_EQ(Shown(Row("606"), 5), "|a章回小说");
    EXPECT_TRUE(C()->isVisible());
    EXPECT_TRUE(C()->updatesEnabled());
    EXPECT_GT(C()->viewport()->height(), 200);
    const QRect first = C()->visualRect(C()->model()->index(0, 2));
    EXPECT_TRUE(first.isValid() && C()->viewport()->rect().intersects(first));
}

// The grid's popup item 恢复原记录 runs nothing: no question, every edit kept.
TEST_F(CataloguerInput, ThePopupsRestoreItemLeavesTheEditsAsTheyAre) {
    ASSERT_TRUE(Open("cnmarc", kHongloumengWithHeadings));
    ScopedScriptedPrompts prompts;
    RetypeContent("215", "|a3册|d20cm");
    ASSERT_EQ(RecordContent("215"), "|a3册|d20cm");
    ClickCell(Row("200"), 1);
    ClickCell(Row("200"), 1, Qt::RightButton);
    ASSERT_TRUE(w->pop_modify->isVisible());
    ASSERT_TRUE(w->pop_restore->isVisible() && w->pop_restore->isEnabled());
    QTest::mouseClick(w->pop_modify, Qt::LeftButton, {}, w->pop_modify->actionGeometry(w->pop_restore).center());
    QApplication::processEvents();
    EXPECT_FALSE(w->pop_modify->isVisible());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
    EXPECT_EQ(RecordContent("215"), "|a3册|d20cm");
    EXPECT_EQ(Shown(Row("215"), 5), "|a3册|d20cm");
}

// ---------------------------------------------------------------------------
// A new field whose rules preset its content

TEST_F(CataloguerInput, ANewCodedFieldTakesTypingAfterItsPresetCode) {
    ASSERT_TRUE(Open("cnmarc", kHongloumengWithHeadings));
    ScopedScriptedPrompts prompts;
    struct Case {
        const char* tag;
        const char* typed;
        const char* content;
    };
    for (const Case& c : {Case{"105", "r", "|ar"}, Case{"106", "Q", "|aQ"}}) {
        SCOPED_TRACE(c.tag);
        ClickCell(Row("010"), 1);
        Key(Qt::Key_A, Qt::ControlModifier);
        ASSERT_TRUE(LineEditor());
        Type(c.tag);
        Key(Qt::Key_Return);
        Key(Qt::Key_Return);
        ASSERT_EQ(G().Col(), 5);
        ASSERT_TRUE(LineEditor());
        EXPECT_EQ(LineEditor()->text(), "|a");
        EXPECT_EQ(LineEditor()->cursorPosition(), 2);
        ASSERT_TRUE(TypeIntoFocus(c.typed, Qt::Key_Return));
        EXPECT_EQ(RecordContent(c.tag), c.content);
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('/').toStdString();
    }
}

// ---------------------------------------------------------------------------
// The 窗口 menu

TEST_F(CataloguerInput, TheWindowMenuListsEachWindowOnceHoweverOftenItOpens) {
    ASSERT_TRUE(Open("cnmarc", kHongloumengWithHeadings));
    const QString title = qobject_cast<QMdiSubWindow*>(w->parentWidget())->windowTitle();
    for (int opening = 1; opening <= 4; ++opening) {
        SCOPED_TRACE(opening);
        ASSERT_TRUE(edinput::OpenMenu(*frame, w->mnuWindow));
        int listed = 0;
        for (QAction* a : w->mnuWindow->actions())
            if (a->text().endsWith(QLatin1Char(' ') + title)) ++listed;
        EXPECT_EQ(listed, 1);
        PressKey(w->mnuWindow, Qt::Key_Escape);
        QApplication::processEvents();
    }
}

// Ctrl+Z on 200 $f's content adds a subfield row that waits for its code;
// 恢复原记录 from the 编辑 menu, answered 确定, shows the record as opened,
// and no row waits any more: Esc on 200 $f's code cell leaves its row, and a
// click on 606's content, a key and Enter edit 606 alone, every grid row
// still showing its node.  Answered 取消,
// the row still waits and its code typed makes the subfield.  (Before, the
// restored grid kept the waiting row's number: the row shown there, 200 $f
// again, was taken for the waiting one, and Esc on its code cell took it
// from the grid while the record kept the subfield.)
TEST_F(CataloguerInput, RestoringTheRecordWhileACtrlZRowWaitsLeavesNoRowWaiting) {
    auto expectInStep = [this] {
        for (int r = 2; r < G().Rows(); ++r)
            if (!(w->state.flag_newrow == -1 && r == w->state.n_newrow)) EXPECT_TRUE(G().NodeOfRow(r)) << "grid row " << r;
        EXPECT_EQ(G().Rows(), int(G().Nodes().size()) + (w->state.flag_newrow == -1 ? 2 : 1));
        EXPECT_EQ(G().Root()->children.size(), size_t(w->state.Mcolfield_allRecord.count()));
    };
    for (const MsgResult answer : {vbOK, vbCancel}) {
        SCOPED_TRACE(answer == vbOK ? "确定" : "取消");
        ASSERT_TRUE(Open("cnmarc", kHongloumengWithHeadings));
        ScopedScriptedPrompts prompts;
        const int rows = G().Rows();
        ClickCell(Row("200", "|f"), 5);
        Key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(w->state.flag_newrow, -1) << "Ctrl+Z added a row";
        ASSERT_EQ(G().Rows(), rows + 1);
        prompts.answer(answer);
        ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w->mnuedit, "恢复原记录"));
        EXPECT_EQ(prompts.messages(), QStringList{"所有改动将丢失,是否继续?"});
        if (answer == vbOK) {
            EXPECT_EQ(w->state.flag_newrow, 0) << "no row waits";
            EXPECT_EQ(G().Rows(), rows);
            expectInStep();
            // The row where the waiting one stood is 200 $f again: its code
            // cell and Esc leave it in the grid.
            const int f = Row("200", "|f");
            ClickCell(f, 4);
            Key(Qt::Key_Escape);
            EXPECT_EQ(G().Rows(), rows);
            EXPECT_EQ(Row("200", "|f"), f);
            expectInStep();
            ClickCell(Row("606", "|a"), 5);
            ASSERT_TRUE(LineEditor());
            Type("x");
            Key(Qt::Key_Return);
            EXPECT_EQ(G().Rows(), rows);
            EXPECT_EQ(RecordContent("606"), "|a章回小说x");
            EXPECT_EQ(RecordContent("200"), "|a红楼梦|f曹雪芹著");
        } else {
            EXPECT_EQ(w->state.flag_newrow, -1) << "the row still waits";
            Key(Qt::Key_B);
            Key(Qt::Key_Return);
            EXPECT_EQ(w->state.flag_newrow, 0);
            EXPECT_EQ(RecordContent("200"), "|a红楼梦|b|f曹雪芹著");
        }
        expectInStep();
        EXPECT_EQ(prompts.messages(), QStringList{"所有改动将丢失,是否继续?"});
        w->close();
        QApplication::processEvents();
    }
}

// A subfield's data holding an emoji (two UTF-16 halves), opened by Enter
// on the grid with the caret an earlier edit left at the place between
// those halves (random input reached it after a paste, 约束检查 and Enter):
// "d" typed goes after the whole emoji, and the record writes in UTF-8.
// Before, the caret stood between the halves and the typing split the
// emoji into two halves no character set can write.
TEST_F(CataloguerInput, TypingNeverSplitsACharacterOutsideTheBasicPlane) {
    std::vector<celltest::FieldSpec> record = celltest::kHongloumeng;
    record.push_back({"300", "  ", "|a\xF0\x9F\x93\x9A书名"});
    ASSERT_TRUE(Open("cnmarc", record));
    ScopedScriptedPrompts prompts;
    const int row = Row("300", "|a");
    ClickCell(row, 5);
    Key(Qt::Key_Escape);
    ASSERT_FALSE(LineEditor());
    G().EditSelStart = 1;  // the caret the last edit left
    Key(Qt::Key_Return);
    ASSERT_TRUE(LineEditor());
    Type("d");
    Key(Qt::Key_Return);
    const QString content = RecordContent("300");
    EXPECT_EQ(content, QString::fromUtf8("|a\xF0\x9F\x93\x9A" "d书名"));
    EXPECT_EQ(QString::fromUtf8(content.toUtf8()), content) << "the content writes in UTF-8 and reads back";
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(" / ").toStdString();
}

}  // namespace
