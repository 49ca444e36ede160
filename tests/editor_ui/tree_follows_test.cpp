// The field tree beside the grid follows the field the cataloguer clicks in
// the grid: the field becomes the tree's current line and the tree scrolls to
// it once the clicks are handled.
#include "cell_editing_support.h"

#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_views.h"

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

}  // namespace
