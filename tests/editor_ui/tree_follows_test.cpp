// The field tree beside the grid follows the field the cataloguer clicks in
// the grid: the field becomes the tree's current line and the tree scrolls to
// it once the clicks are handled.
#include "cell_editing_support.h"

#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_views.h"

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

}  // namespace
