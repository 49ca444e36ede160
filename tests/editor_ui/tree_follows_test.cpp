// The field tree beside the grid follows the field the cataloguer clicks in
// the grid: the field becomes the tree's current line and the tree scrolls to
// it once the clicks are handled.
#include "cell_editing_support.h"

#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_views.h"
#include "ui_input.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QTreeView>

#include <vector>

using celltest::CellEditing;
using celltest::FieldSpec;

namespace {

class TreeFollowsTheGrid : public CellEditing {
protected:
    // A record of 80 subject fields: their tree lines do not fit the tree.
    Formbm* OpenLong() {
        static const std::vector<QByteArray> subjects = [] {
            std::vector<QByteArray> texts;
            for (int i = 1; i <= 80; ++i) texts.push_back(QStringLiteral("|a主题%1").arg(i).toUtf8());
            return texts;
        }();
        std::vector<FieldSpec> fields = {{"000", "", "nam0 22"}, {"001", "", "012000000001"},
                                         {"200", "1 ", "|a红楼梦|f曹雪芹著"}};
        for (const QByteArray& s : subjects) fields.push_back({"606", "0 ", s.constData()});
        return Open("cnmarc", fields);
    }
    GridNode* TreeCurrent() { return RecordTreeModel::nodeOf(w->tvwdb->currentIndex()); }
    // Whether the tree's current line is inside what the tree shows.
    bool CurrentLineInView() {
        const QRect line = w->tvwdb->visualRect(w->tvwdb->currentIndex());
        return line.isValid() && w->tvwdb->viewport()->rect().contains(line);
    }
    GridNode* Field(const QString& tag, int n) { return G().NodeByKey(G().GetTagNodeKey(tag, n)); }
};

TEST_F(TreeFollowsTheGrid, AClickedFieldIsTheTreesCurrentLineAndInView) {
    ASSERT_TRUE(OpenLong());
    ASSERT_TRUE(w->tvwdb->isVisible());

    // The last subject, far below what the tree shows at first.
    ClickCell(Row("606", {}, 80), 2);
    QApplication::processEvents();
    ASSERT_TRUE(TreeCurrent());
    EXPECT_EQ(TreeCurrent(), Field("606", 80));
    EXPECT_TRUE(CurrentLineInView());

    // Back up to the title.
    ClickCell(Row("200"), 2);
    QApplication::processEvents();
    EXPECT_EQ(TreeCurrent(), Field("200", 1));
    EXPECT_TRUE(CurrentLineInView());

}

// The mouse resting on a line of the tree shows no tip: a line stands for
// its tag or code alone, and the tree's own numbering of its lines is
// nothing the cataloguer is to see.
TEST_F(TreeFollowsTheGrid, RestingOnATreeLineShowsNoTip) {
    ASSERT_TRUE(OpenLong());
    QTreeView* tree = w->tvwdb;
    ASSERT_TRUE(tree->isVisible());
    QAbstractItemModel* m = tree->model();
    const QModelIndex title = m->index(2, 0, m->index(0, 0));
    ASSERT_EQ(title.data().toString(), "200");
    const QRect line = tree->visualRect(title);
    ASSERT_TRUE(line.isValid() && tree->viewport()->rect().contains(line.center()));

    // The field's line and then the root's: the pause of the mouse on each
    // is what asks for a tip.
    for (const QModelIndex& at : {title, m->index(0, 0)}) {
        const QPoint p = tree->visualRect(at).center();
        QTest::mouseMove(tree->viewport(), p);
        QHelpEvent rest(QEvent::ToolTip, p, tree->viewport()->mapToGlobal(p));
        QApplication::sendEvent(tree->viewport(), &rest);
        EXPECT_FALSE(QToolTip::isVisible()) << at.data().toString().toStdString() << ": "
                                            << QToolTip::text().toStdString();
        QToolTip::hideText();
    }
}

// Page Down, Page Up, Home and End in the grid with no cell open move the
// cursor as a grid does: a page of rows, the first and the last column, with
// Ctrl the first and the last row.  The row the cursor lands on is the
// window's current field, the tree's current line with it, so a command
// that follows acts on the field the cataloguer sees.
TEST_F(TreeFollowsTheGrid, PageHomeAndEndKeysMoveTheCursorAndTheCurrentField) {
    ASSERT_TRUE(OpenLong());
    ClickCell(Row("200"), 1);
    ASSERT_FALSE(C()->EditorWidget());
    const int start = G().Row();
    ASSERT_EQ(start, Row("200"));
    auto view = [this] { return qobject_cast<RecordGridView*>(w->fg3); };
    auto inView = [&](int row) {
        const QRect r = view()->visualRect(view()->GridIndex(row, 1));
        return r.isValid() && view()->viewport()->rect().intersects(r);
    };
    auto currentIs = [&](int row) {
        QApplication::processEvents();
        EXPECT_EQ(G().Row(), row);
        ASSERT_TRUE(G().node_current);
        EXPECT_EQ(G().FindNodeRow(G().node_current->Key()), row);
        EXPECT_EQ(G().n_currow, row);
        EXPECT_EQ(TreeCurrent(), G().node_current);
        EXPECT_TRUE(inView(row));
    };

    PressKey(C(), Qt::Key_PageDown);
    const int paged = G().Row();
    EXPECT_GT(paged, start + 5);
    currentIs(paged);
    EXPECT_EQ(G().Col(), 1);
    EXPECT_EQ(G().node_current->Tag, "606");

    PressKey(C(), Qt::Key_End);
    EXPECT_EQ(G().Row(), paged);
    EXPECT_EQ(G().Col(), 5);
    PressKey(C(), Qt::Key_Home);
    EXPECT_EQ(G().Row(), paged);
    EXPECT_EQ(G().Col(), 1);

    PressKey(C(), Qt::Key_PageUp);
    EXPECT_LT(G().Row(), paged);
    currentIs(G().Row());

    PressKey(C(), Qt::Key_End, Qt::ControlModifier);
    currentIs(Row("606", {}, 80));
    EXPECT_EQ(G().Col(), 5);
    PressKey(C(), Qt::Key_Home, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(G().Row(), 1);
    EXPECT_EQ(G().Col(), 1);
    EXPECT_EQ(G().n_rowkind, 1);
    // No key opened a cell.
    EXPECT_FALSE(C()->EditorWidget());
}

}  // namespace
