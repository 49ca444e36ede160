// What the authority window shows of its rows and tree, through keys and
// clicks on the shown window: status rows in bold, the tree open on its
// first field, a tree click in the strip layout putting the row at the top,
// and the grid's right click showing the popup without the grid's Click.
#include "formgf_test_support.h"
#include "../editor_ui/editor_input_support.h"

#include "authority/ui/Formgf.h"
#include "editor/ui/record_grid_views.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>

namespace {

class AuthorityRowsAndTree : public authtest::AuthorityWindowTest {
protected:
    // 编辑 › 恢复原状: from full-screen editing to the tree and the strip.
    void ToStripLayout(Formgf& w) {
        ASSERT_TRUE(edinput::ChooseMenuItem(*frame, w.Menu("mnuedit"), "恢复原状"));
        ASSERT_TRUE(w.tvwdb->isVisible());
    }
    // Whether the grid draws the cell bold (the font the view is given).
    static bool DrawnBold(Formgf& w, int gridRow, int col) {
        const QModelIndex i = qobject_cast<RecordGridView*>(w.fg3)->GridIndex(gridRow, col);
        return i.isValid() && i.data(Qt::FontRole).value<QFont>().bold();
    }
    static bool RowDrawnBold(Formgf& w, int gridRow) {
        for (int c = 1; c <= 5; ++c)
            if (!DrawnBold(w, gridRow, c)) return false;
        return true;
    }
    static int RowOf(Formgf& w, GridNode* node) { return node ? w.recordGrid().FindNodeRow(node->Key()) : -1; }
    // The grid row drawn at the top of the grid's viewport.
    static int TopGridRow(Formgf& w) {
        auto* view = qobject_cast<RecordGridView*>(w.fg3);
        const int tableRow = view->rowAt(1);
        return tableRow < 0 ? -1 : view->adapter()->GridRowOf(tableRow);
    }
    void ClickToolbarKey(Formgf& w, const QString& key) {
        for (QAction* a : w.Toolbar1->actions())
            if (a->objectName() == key) {
                QTest::mouseClick(w.Toolbar1->widgetForAction(a), Qt::LeftButton);
                QApplication::processEvents();
                return;
            }
        ADD_FAILURE() << "no toolbar key " << key.toStdString();
    }
    // Whether the tree shows the node: its parents open and a line for it.
    static bool TreeShows(Formgf& w, GridNode* node) {
        auto* model = qobject_cast<RecordTreeModel*>(w.tvwdb->model());
        const QModelIndex i = model->indexOf(node);
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
            if (!w.tvwdb->isExpanded(p)) return false;
        return i.isValid() && w.tvwdb->visualRect(i).isValid();
    }
};

}  // namespace

// Field rows a template builds ("zd", "unmodify") and a field added with
// Ctrl+A ("add") are drawn bold; subfield rows and untouched rows are not.
TEST_F(AuthorityRowsAndTree, StatusRowsAreDrawnBold) {
    SaveSetting(AppState().str_appname, "defaultmodule\\gfdefaultmodule", "filename",
                ProgramFolder() + "module/cnbk.cml");
    EditorOpenRequest request;
    request.newAuthorityRecord = true;
    Formgf* t = OpenAuthorityEditorWindow(request);
    ASSERT_TRUE(t);
    QApplication::processEvents();
    RecordGrid& tg = t->recordGrid();
    int fieldRows = 0;
    for (int r = 2; r < tg.Rows(); ++r) {
        const QString word = tg.TextMatrix(r, 6);
        if (!tg.TextMatrix(r, 4).isEmpty()) {
            // A subfield row (shown unfolded for the check).
            tg.SetRowHeight(r, -1);
            EXPECT_FALSE(DrawnBold(*t, r, 5)) << "subfield row " << r;
            continue;
        }
        ASSERT_TRUE(word == "zd" || word == "unmodify") << word.toStdString();
        EXPECT_TRUE(RowDrawnBold(*t, r)) << tg.TextMatrix(r, 2).toStdString() << " " << word.toStdString();
        ++fieldRows;
    }
    EXPECT_GT(fieldRows, 0);

    // A handed-over record: no row bold; Ctrl+A on the 400 row adds one.
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    RecordGrid& g = w->recordGrid();
    for (int r = 2; r < g.Rows(); ++r) EXPECT_FALSE(DrawnBold(*w, r, 2)) << r;
    const int r400 = RowOf(*w, FieldNode(*w, "400"));
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, r400, 1));
    QApplication::processEvents();
    if (QApplication::focusWidget() == w->txt1) PressKey(w->txt1, Qt::Key_Escape);
    const int rowsBefore = g.Rows();
    PressKey(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(g.Rows(), rowsBefore + 1) << FocusedName();
    int added = -1;
    for (int r = 2; r < g.Rows(); ++r)
        if (g.TextMatrix(r, 6) == "add") added = r;
    ASSERT_GT(added, 0);
    EXPECT_TRUE(RowDrawnBold(*w, added));
    EXPECT_FALSE(DrawnBold(*w, RowOf(*w, FieldNode(*w, "400")), 2));
}

// The tree opens on the record's first field when the record is shown and
// when it is shown again by 重置.
TEST_F(AuthorityRowsAndTree, TheTreeOpensOnTheFirstField) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ToStripLayout(*w);
    QApplication::processEvents();
    EXPECT_TRUE(TreeShows(*w, FieldNode(*w, "000")));
    EXPECT_TRUE(TreeShows(*w, FieldNode(*w, "810")));

    ScopedScriptedPrompts prompts;
    prompts.answer(vbOK);
    ClickToolbarKey(*w, "reset");
    EXPECT_EQ(prompts.messages(), QStringList{"所有改动将丢失,是否继续?"});
    EXPECT_TRUE(TreeShows(*w, FieldNode(*w, "000")));
    EXPECT_TRUE(TreeShows(*w, FieldNode(*w, "400")));
}

// With 60 fields, a click on the 30th 400 in the tree puts its row at the
// top of the grid, in the strip layout; in full-screen editing the grid
// only brings it into view.
TEST_F(AuthorityRowsAndTree, ATreeClickPutsTheRowAtTheTop) {
    auto rec = std::make_shared<colfield>();
    rec->append("000", "", "00000nz  2200000   450 ", "cnmarc", "nothing");
    rec->append("001", "", "CAL n2001000001", "cnmarc", "nothing");
    rec->append("100", "  ", "|a20011111acHIS", "cnmarc", "nothing");
    rec->append("200", " 0", "|a鲁迅|f1881-1936", "cnmarc", "nothing");
    for (int i = 1; i <= 60; ++i)
        rec->append("400", " 0", QString("|a别名%1").arg(i), "cnmarc", "nothing");
    Formgf* w = OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(rec, "cnmarc"));
    ASSERT_TRUE(w);
    QApplication::processEvents();
    ToStripLayout(*w);
    QApplication::processEvents();

    for (int n : {30, 12, 45}) {
        SCOPED_TRACE(n);
        GridNode* node = FieldNode(*w, "400", n);
        ASSERT_TRUE(node);
        QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, node));
        QApplication::processEvents();
        ASSERT_EQ(w->recordGrid().node_current, node);
        EXPECT_EQ(TopGridRow(*w), RowOf(*w, node));
    }
}

// A right click on the grid shows the popup for the current row as it
// stands: in the strip layout nothing happens (no menu, the content box
// does not take the focus); in full-screen editing the menu comes without
// the in-grid editor opening first.
TEST_F(AuthorityRowsAndTree, ARightClickOnTheGridRunsNoClick) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    const int r200 = RowOf(*w, FieldNode(*w, "200"));
    const int r400 = RowOf(*w, FieldNode(*w, "400"));
    int popups = 0;
    int looks = 0;
    bool editorAtPopup = true;
    // While it runs, every popup is closed as soon as it shows; `looks`
    // counts its turns, so the test can wait until it has looked after a
    // click.
    QTimer popupWatch;
    popupWatch.setInterval(10);
    QObject::connect(&popupWatch, &QTimer::timeout, [&] {
        ++looks;
        if (QWidget* p = QApplication::activePopupWidget()) {
            ++popups;
            editorAtPopup = w->Pictext->isVisible();
            p->close();
        }
    });
    auto watchPopup = [&] { popupWatch.start(); };

    // Full-screen editing: a click on the 200 tag cell opens its editor; a
    // right click on the 400 row takes the focus from it, which closes it,
    // and shows the menu with no editor reopened under it.
    QTest::mouseClick(w->fg3->viewport(), Qt::LeftButton, {}, CellCentre(*w, r200, 2));
    QApplication::processEvents();
    ASSERT_TRUE(w->Pictext->isVisible());
    watchPopup();
    QTest::mouseClick(w->fg3->viewport(), Qt::RightButton, {}, CellCentre(*w, r400, 5));
    QApplication::processEvents();
    popupWatch.stop();  // the menus of the menu bar come next
    EXPECT_EQ(popups, 1);
    EXPECT_FALSE(editorAtPopup);
    // The popup's row is the current one.
    EXPECT_EQ(w->recordGrid().node_current, FieldNode(*w, "200"));

    // The strip layout: no menu, and the focus stays with the grid.
    ToStripLayout(*w);
    // The closed popup hands the activation back to the window in a later
    // turn of the loop; without an active window no widget has the focus.
    w->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w->window(), kWaitLimitMs));
    QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, FieldNode(*w, "200")));
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), w->rtx1) << FocusedName();
    watchPopup();
    QTest::mouseClick(w->fg3->viewport(), Qt::RightButton, {}, CellCentre(*w, r400, 5));
    // A menu the click opened would be up or closed by the watch once it
    // has looked twice more.
    const int looked = looks;
    ASSERT_TRUE(QTest::qWaitFor([&] { return looks >= looked + 2; }, kWaitLimitMs));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(QApplication::focusWidget(), w->fg3) << FocusedName();
}

// The strip layout, 200 current: a right click on the 400 node shows the
// popup for 200 and leaves 200 the tree's selected node, so the menu's
// commands act on the node the tree shows selected.
TEST_F(AuthorityRowsAndTree, ARightClickOnTheTreeLeavesTheCurrentNodeSelected) {
    Formgf* w = OpenLuXun();
    ASSERT_TRUE(w);
    ToStripLayout(*w);
    GridNode* f200 = FieldNode(*w, "200");
    GridNode* f400 = FieldNode(*w, "400");
    QTest::mouseClick(w->tvwdb->viewport(), Qt::LeftButton, {}, NodeCentre(*w, f200));
    QApplication::processEvents();
    ASSERT_EQ(w->recordGrid().node_current, f200);

    int popups = 0;
    GridNode* selectedAtPopup = nullptr;
    // The popup is closed as soon as it shows, however late that is.
    QTimer popupWatch;
    popupWatch.setInterval(10);
    QObject::connect(&popupWatch, &QTimer::timeout, [&] {
        if (QWidget* p = QApplication::activePopupWidget()) {
            ++popups;
            selectedAtPopup = RecordTreeModel::nodeOf(w->tvwdb->currentIndex());
            p->close();
        }
    });
    popupWatch.start();
    // Through the window, as the platform delivers it: the press, the
    // context-menu request, the release.
    QWindow* window = w->window()->windowHandle();
    ASSERT_TRUE(window);
    const QPoint at = w->tvwdb->viewport()->mapTo(w->window(), NodeCentre(*w, f400));
    QTest::mouseClick(window, Qt::RightButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return popups > 0; }, kWaitLimitMs));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(selectedAtPopup, f200);
    EXPECT_EQ(RecordTreeModel::nodeOf(w->tvwdb->currentIndex()), f200);
    EXPECT_EQ(w->recordGrid().node_current, f200);
}
