// The authority window's field tree follows the field clicked in the grid in
// full-screen editing, where the tree is hidden: shown again, its current
// line is the field last clicked, in view.
#include "formgf_test_support.h"

#include "editor/ui/record_grid_adapters.h"
#include "editor/ui/record_grid_views.h"
#include "shell/ui/MDIMainForm.h"

#include <QMenuBar>
#include <QTest>

namespace {

using AuthorityTreeFollows = authtest::AuthorityWindowTest;

// Chooses the item captioned `caption` of the window's 编辑 menu with the mouse.
bool ChooseEditItem(MDIMainForm& frame, Formgf& w, const QString& caption) {
    QMenu* menu = w.Menu(QStringLiteral("mnuedit"));
    QMenuBar* bar = frame.menuBar();
    if (!menu || !bar) return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QApplication::processEvents();
    if (!menu->isVisible()) return false;
    for (QAction* a : menu->actions())
        if (a->text() == caption && a->isEnabled()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            QApplication::processEvents();
            return true;
        }
    menu->hide();
    return false;
}

TEST_F(AuthorityTreeFollows, TheFieldClickedInFullScreenEditingIsTheTreesLineWhenItShowsAgain) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    auto current = [&] { return RecordTreeModel::nodeOf(w->tvwdb->currentIndex()); };
    auto click = [&](GridNode* field) {
        const int row = w->recordGrid().FindNodeRow(field->Key());
        QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, row, 2));
        QApplication::processEvents();
    };

    auto lineInView = [&] {
        const QRect line = w->tvwdb->visualRect(w->tvwdb->currentIndex());
        return line.isValid() && w->tvwdb->viewport()->rect().contains(line);
    };

    // The window opens in full-screen editing, the tree hidden; hidden, the
    // tree follows the field clicked, and shown again it has that field as
    // its current line, in view.  Twice: the second time hidden on purpose.
    for (const char* tag : {"400", "810"}) {
        SCOPED_TRACE(tag);
        if (w->tvwdb->isVisible()) ASSERT_TRUE(ChooseEditItem(*frame, *w, "全屏编辑"));
        ASSERT_FALSE(w->tvwdb->isVisible());
        click(FieldNode(*w, tag));
        EXPECT_EQ(current(), FieldNode(*w, tag));
        ASSERT_TRUE(ChooseEditItem(*frame, *w, "恢复原状"));
        ASSERT_TRUE(w->tvwdb->isVisible());
        EXPECT_EQ(current(), FieldNode(*w, tag));
        EXPECT_TRUE(lineInView());
    }
}

}  // namespace
