// The record grid's table and tree views show the one model: what they show
// comes from the RecordGrid as it is now, folded rows are left out of the
// table, and the adapters stay consistent through row and node insertions and
// removals, folding and unfolding.
#include "../editor/record_grid_fixture.h"
#include "grid_edit_support.h"
#include "image_compare.h"

#include "editor/ui/record_grid_views.h"
#include "platform/twips.h"
#include "shell/ui/mdi_child_form.h"

#include <QAbstractItemModelTester>
#include <QFontDatabase>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>

#include <memory>

namespace {

class RecordGridViewTest : public RecordGridFixture {
protected:
    RecordGrid& ShowBook() {
        return Show(QStringLiteral("usmarc"), {{QStringLiteral("001"), {}, QStringLiteral("123")},
                                               {QStringLiteral("245"), QStringLiteral("10"), QStringLiteral("|aTitle|bsub")},
                                               {QStringLiteral("700"), QStringLiteral("1 "), QStringLiteral("|aSmith|7ba|eed.")}});
    }
};

// A child window that lays out the record panes over a grid of its own.
class PanesWindow : public MdiChildForm {
public:
    explicit PanesWindow(RecordGrid& grid) { BuildRecordPanes(grid, tvwdb, fg3); }
    QTreeView* tvwdb = nullptr;
    QTableView* fg3 = nullptr;
};

// The panes over the grid in a shown window `width` pixels wide.
std::unique_ptr<PanesWindow> ShownPanes(RecordGrid& g, int width) {
    auto w = std::make_unique<PanesWindow>(g);
    w->resize(width, 400);
    w->show();
    return w;
}

QString Cell(QTableView* view, int gridRow, int col) {
    return qobject_cast<RecordGridView*>(view)->GridIndex(gridRow, col).data().toString();
}

bool RowShown(QTableView* view, int gridRow) { return qobject_cast<RecordGridView*>(view)->GridIndex(gridRow, 0).isValid(); }

// The table's rows are the grid's unfolded rows, in order, each showing its
// grid row's cells.
void ExpectTableFollowsGrid(const RecordGridView& view, const RecordGrid& g) {
    std::vector<int> unfolded;
    for (int r = 1; r < g.Rows(); ++r)
        if (g.RowHeight(r) != 0) unfolded.push_back(r);
    const RecordGridTableModel& table = *view.adapter();
    ASSERT_EQ(table.rowCount(), static_cast<int>(unfolded.size()));
    for (int t = 0; t < table.rowCount(); ++t) {
        SCOPED_TRACE(t);
        const int r = unfolded[static_cast<size_t>(t)];
        EXPECT_EQ(table.GridRowOf(t), r);
        EXPECT_EQ(table.TableRowOf(r), t);
        for (int c = 1; c < kGridCols; ++c) EXPECT_EQ(table.index(t, c).data().toString(), g.TextMatrix(r, c));
    }
    for (int r = 1; r < g.Rows(); ++r)
        if (g.RowHeight(r) == 0) EXPECT_EQ(table.TableRowOf(r), -1) << r;
}

TEST_F(RecordGridViewTest, PanesShowTheModelWithoutACopy) {
    RecordGrid& g = ShowBook();
    PanesWindow w(g);
    ASSERT_NE(qobject_cast<RecordGridView*>(w.fg3), nullptr);
    ASSERT_NE(qobject_cast<RecordTreeView*>(w.tvwdb), nullptr);
    EXPECT_EQ(w.fg3->objectName(), QStringLiteral("fg3"));
    EXPECT_EQ(w.tvwdb->objectName(), QStringLiteral("tvwdb"));

    QAbstractItemModel* table = w.fg3->model();
    ExpectTableFollowsGrid(*qobject_cast<RecordGridView*>(w.fg3), g);  // the header row is the view's header
    EXPECT_EQ(table->columnCount(), kGridCols);
    EXPECT_EQ(table->headerData(1, Qt::Horizontal).toString(), QStringLiteral("说明"));
    EXPECT_EQ(Cell(w.fg3, 1, 1), QStringLiteral("编目字段"));
    EXPECT_EQ(Cell(w.fg3, 3, 5), QStringLiteral("|aTitle|bsub"));
    EXPECT_EQ(qobject_cast<RecordGridView*>(w.fg3)->GridIndex(3, 1).data(Qt::BackgroundRole).value<QColor>(),
              QColor(0xC0, 0xC0, 0xC0)) << "the zd colour";

    // A change in the model is what the view shows (an edit under way in
    // the cell).
    TypeIntoCell(g, 3, 5, QStringLiteral("|aOther"));
    EXPECT_EQ(Cell(w.fg3, 3, 5), QStringLiteral("|aOther"));

    // Folded subfield rows are not shown, field rows have their height, column 6 is hidden.
    EXPECT_TRUE(RowShown(w.fg3, 3));
    EXPECT_EQ(w.fg3->rowHeight(qobject_cast<RecordGridView*>(w.fg3)->GridIndex(3, 0).row()), TwipsToPixels(300));
    EXPECT_FALSE(RowShown(w.fg3, 4));
    EXPECT_TRUE(w.fg3->isColumnHidden(6));
    const int padding = static_cast<RecordGridView*>(w.fg3)->CellPadding();
    EXPECT_EQ(w.fg3->columnWidth(5) - padding, TwipsToPixels(6000)) << "the room for the text";
    g.SetRowHeight(4, -1);
    EXPECT_TRUE(RowShown(w.fg3, 4)) << "unfolded";
    EXPECT_EQ(Cell(w.fg3, 4, 4), g.TextMatrix(4, 4));
    g.SetColWidth(5, 3000);
    EXPECT_EQ(w.fg3->columnWidth(5) - padding, TwipsToPixels(3000));

    // The tree: the root, one node per field, the shown subfields under them.
    QAbstractItemModel* tree = w.tvwdb->model();
    ASSERT_EQ(tree->rowCount(), 1);
    const QModelIndex root = tree->index(0, 0);
    EXPECT_EQ(root.data().toString(), QStringLiteral("编目字段"));
    ASSERT_EQ(tree->rowCount(root), 3);
    const QModelIndex name = tree->index(2, 0, root);
    EXPECT_EQ(name.data().toString(), QStringLiteral("700"));
    EXPECT_EQ(tree->rowCount(name), 2);
    EXPECT_EQ(tree->index(1, 0, name).data().toString(), QStringLiteral("|e"));
    EXPECT_EQ(RecordTreeModel::nodeOf(tree->index(1, 0, name)), FieldNode("700")->children[1]);
    EXPECT_EQ(tree->parent(tree->index(1, 0, name)), name);
}

// A column's width in twips is the room for its text: the cells' margins
// and grid line come on top, so the default widths show a whole tag, a pair
// of indicators and a subfield code; and a column is never narrower than its
// header.  Measured with the view's own style and font (the editor's
// Chinese font when it is installed), set after the view is made.
TEST_F(RecordGridViewTest, ColumnsShowTheirTextAndHeaderWhole) {
    RecordGrid& g = ShowBook();
    RecordGridView view(g);
    if (QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")))
        view.setFont(QFont(QStringLiteral("WenQuanYi Micro Hei"), 9));
    QStyle* style = view.style();
    // The style's text margins either side, and the grid line.
    const int padding = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + (view.showGrid() ? 1 : 0);
    const QFontMetrics cellFont(view.font());
    struct Case {
        int column;
        const char* text;
    };
    for (const Case& c : {Case{2, "000"}, Case{3, "1_"}, Case{4, "|a"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(g.ColWidth(c.column), kDefaultColWidths[size_t(c.column)]) << "the grid keeps its twips";
        EXPECT_GE(view.columnWidth(c.column), cellFont.horizontalAdvance(QString::fromLatin1(c.text)) + padding);
        EXPECT_GE(view.columnWidth(c.column), TwipsToPixels(g.ColWidth(c.column)) + padding);
    }
    // The header's text, in its own font, with the style's header margins.
    const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, view.horizontalHeader());
    const auto headerNeeds = [&](int c) {
        const QString text = view.model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_FALSE(text.isEmpty());
        const QVariant font = view.model()->headerData(c, Qt::Horizontal, Qt::FontRole);
        const QFontMetrics headerFont(font.isValid() ? font.value<QFont>() : view.horizontalHeader()->font());
        return headerFont.horizontalAdvance(text) + 2 * headerMargin;
    };
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        EXPECT_GE(view.columnWidth(c), headerNeeds(c));
    }
    // A width the grid sets later is the text's room too, and the header
    // still bounds it from below.
    g.SetColWidth(2, 1500);
    EXPECT_EQ(view.columnWidth(2), TwipsToPixels(1500) + padding);
    g.SetColWidth(2, 15);
    EXPECT_GE(view.columnWidth(2), headerNeeds(2));
    EXPECT_EQ(g.ColWidth(2), 15);
}

// The header's captions are drawn engraved: under the caption's dark pixels,
// one pixel down and to the right, lie pixels of the light colour, which a
// flat caption does not have.
TEST_F(RecordGridViewTest, HeaderCaptionsAreDrawnInset) {
    RecordGrid& g = ShowBook();
    auto w = ShownPanes(g, 900);
    auto* view = qobject_cast<RecordGridView*>(w->fg3);
    ASSERT_TRUE(view);
    QHeaderView* header = view->horizontalHeader();
    QPalette palette = header->palette();
    // Colours no style uses for a header: the light copy and the text are
    // told apart from the section's own shading.
    palette.setColor(QPalette::Light, QColor(0, 255, 0));
    palette.setColor(QPalette::ButtonText, QColor(255, 0, 0));
    header->setPalette(palette);
    const QImage image = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto isText = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; };
    const auto isLight = [](QRgb p) { return qGreen(p) > 200 && qRed(p) < 80 && qBlue(p) < 80; };
    for (int c = 1; c <= 5; ++c) {
        SCOPED_TRACE(c);
        const int left = header->sectionViewportPosition(c), width = header->sectionSize(c);
        int textPixels = 0, lightBelowRight = 0;
        for (int y = 0; y + 1 < image.height(); ++y) {
            for (int x = std::max(0, left); x + 1 < std::min(image.width(), left + width); ++x) {
                if (!isText(image.pixel(x, y))) continue;
                ++textPixels;
                if (isLight(image.pixel(x + 1, y + 1))) ++lightBelowRight;
            }
        }
        EXPECT_GT(textPixels, 10) << "the caption is drawn in the text colour";
        EXPECT_GT(lightBelowRight, 0) << "a light copy lies below and to the right of the caption";
    }
}

TEST_F(RecordGridViewTest, AdaptersStayConsistentThroughChanges) {
    RecordGrid& g = ShowBook();
    RecordGridView table(g);
    RecordTreeView tree(g);
    QAbstractItemModelTester tableTester(table.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester treeTester(tree.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    const int rows = table.model()->rowCount();
    const int at = g.AddItem(GridRowKind::Field, QStringLiteral("new"), 3);
    g.SetTextMatrix(at, 2, QStringLiteral("650"));  // not bound yet: the row's own text
    EXPECT_EQ(table.model()->rowCount(), rows + 1);
    EXPECT_EQ(Cell(&table, at, 2), QStringLiteral("650"));
    GridNode* added = g.AddNode(g.Root(), 1, QStringLiteral("650"), QStringLiteral("650"), QStringLiteral("add"));
    g.SetRowData(at, added->number);
    const QModelIndex root = tree.model()->index(0, 0);
    EXPECT_EQ(tree.model()->rowCount(root), 4);
    EXPECT_EQ(tree.model()->index(1, 0, root).data().toString(), QStringLiteral("650"));

    g.RemoveItem(at);
    g.RemoveNode(added);
    EXPECT_EQ(table.model()->rowCount(), rows);
    EXPECT_EQ(tree.model()->rowCount(root), 3);

    // A subfield rebuild and a whole new display.
    GridNode* name = FieldNode("700");
    g.ReloadSubfieldRows(g.FindNodeRow(name->Key()), name);
    EXPECT_EQ(tree.model()->rowCount(tree.model()->index(2, 0, root)), 2);
    g.ShowRecord(-1);
    EXPECT_TRUE(tree.isExpanded(tree.model()->index(0, 0))) << "the first field is made visible";
    ExpectTableFollowsGrid(table, g);
    EXPECT_FALSE(RowShown(&table, 4));

    // Folding, unfolding, and rows inserted and removed across folded and
    // unfolded runs: the table keeps to the grid's unfolded rows.
    for (int r = 1; r < g.Rows(); ++r) g.SetRowHeight(r, -1);
    ExpectTableFollowsGrid(table, g);
    g.SetRowHeight(3, 0);
    g.SetRowHeight(5, 0);
    g.SetRowHeight(6, 0);
    ExpectTableFollowsGrid(table, g);
    GridNode* title = FieldNode("245");
    g.ReloadSubfieldRows(g.FindNodeRow(title->Key()), title);  // folded rows in, in one range
    ExpectTableFollowsGrid(table, g);
    g.SetTextMatrix(g.AddItem(GridRowKind::Field, QStringLiteral("new"), 4), 2, QStringLiteral("500"));
    g.SetTextMatrix(g.AddItem(GridRowKind::Field, QStringLiteral("new"), 6), 2, QStringLiteral("504"));
    g.SetRowHeight(5, 0);
    ExpectTableFollowsGrid(table, g);
    TypeIntoCell(g, 5, 2, QStringLiteral("folded"));  // a folded row's change shows nothing
    g.SetTextMatrix(6, 2, QStringLiteral("shown"));
    ExpectTableFollowsGrid(table, g);
    ASSERT_TRUE(g.RowHeight(3) == 0 || g.RowHeight(4) == 0 || g.RowHeight(5) == 0);
    ASSERT_TRUE(g.RowHeight(3) != 0 || g.RowHeight(4) != 0 || g.RowHeight(5) != 0);
    g.RemoveItems(3, 4);  // folded and shown rows
    ExpectTableFollowsGrid(table, g);
    int folded = 2;
    while (folded + 1 < g.Rows() && (g.RowHeight(folded) != 0 || g.RowHeight(folded + 1) != 0)) ++folded;
    ASSERT_LT(folded + 1, g.Rows()) << "two folded rows in a row";
    g.RemoveItems(folded, 2);  // folded rows only
    ExpectTableFollowsGrid(table, g);
    g.SetRowHeight(2, 0);
    g.SetRowHeight(g.Rows() - 1, 0);
    ExpectTableFollowsGrid(table, g);
    g.SetRowHeight(2, 300);
    ExpectTableFollowsGrid(table, g);
    EXPECT_EQ(table.rowHeight(table.GridIndex(2, 0).row()), TwipsToPixels(300)) << "an unfolded row gets its height";
    // The cursor on a folded row shows no current row; back on a shown one, that one.
    g.SetCursor(2, 5);
    EXPECT_EQ(table.currentIndex(), table.GridIndex(2, 5));
    g.SetCursor(g.Rows() - 1, 5);
    EXPECT_FALSE(table.selectionModel()->hasSelection());
    g.SetRowHeight(g.Rows() - 1, -1);  // the cursor's row unfolds: it is current
    EXPECT_EQ(table.currentIndex(), table.GridIndex(g.Rows() - 1, 5));
    EXPECT_TRUE(table.selectionModel()->isRowSelected(table.GridIndex(g.Rows() - 1, 5).row()));
    g.SetCursor(2, 5);
    EXPECT_EQ(table.currentIndex(), table.GridIndex(2, 5));
    EXPECT_TRUE(table.selectionModel()->isRowSelected(table.GridIndex(2, 5).row()));
}

// The views keep what they drew (laid-out cell texts, drawn tree items) to
// paint faster; what they show must be what the style draws, also after the
// kept items' text, icon or selection changed.
TEST_F(RecordGridViewTest, ViewsDrawWhatTheStyleDraws) {
    RecordGrid& g = ShowBook();
    const auto w = ShownPanes(g, 700);
    auto* tree = qobject_cast<RecordTreeView*>(w->tvwdb);
    auto* table = qobject_cast<RecordGridView*>(w->fg3);
    ASSERT_TRUE(tree && table);
    tree->expandAll();
    QAbstractItemDelegate* treeDelegate = tree->itemDelegate();
    QAbstractItemDelegate* tableDelegate = table->itemDelegate();
    QStyledItemDelegate plain;
    const auto expectSameAsStyle = [&](const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        const QImage treeKept = tree->viewport()->grab().toImage();
        const QImage tableKept = table->viewport()->grab().toImage();
        tree->setItemDelegate(&plain);
        table->setItemDelegate(&plain);
        const QImage treeStyle = tree->viewport()->grab().toImage();
        const QImage tableStyle = table->viewport()->grab().toImage();
        tree->setItemDelegate(treeDelegate);
        table->setItemDelegate(tableDelegate);
        EXPECT_EQ(PixelsApart(treeKept, treeStyle), 0);
        EXPECT_EQ(PixelsApart(tableKept, tableStyle), 0);
    };
    expectSameAsStyle("as shown");
    GridNode* name = FieldNode("700");
    tree->setCurrentIndex(tree->adapter()->indexOf(name));
    g.SetCursor(g.FindNodeRow(name->Key()), 5);
    expectSameAsStyle("a node and a row selected");
    expectSameAsStyle("drawn again from what was kept");
    g.SetNodeText(name, QStringLiteral("710"), QStringLiteral("710"));
    g.SetNodeImage(name, QStringLiteral("update"));
    TypeIntoCell(g, g.FindNodeRow(name->Key()), 2, QStringLiteral("710"));
    expectSameAsStyle("a node's text and icon changed");
    tree->setFocus();
    expectSameAsStyle("the tree has the focus");
}

TEST_F(RecordGridViewTest, ViewsOutliveTheirGrid) {
    auto* g = new RecordGrid();
    RecordGridView table(*g);
    RecordTreeView tree(*g);
    delete g;
    EXPECT_EQ(table.grid(), nullptr);
    EXPECT_EQ(table.model()->rowCount(), 0);
    EXPECT_EQ(tree.model()->rowCount(), 0);
}

}  // namespace

namespace {

// Making a cell of the wide content column current leaves the caption and tag
// columns in view when the cell's start is already visible; a column out of
// view to the right is still scrolled to.
TEST_F(RecordGridViewTest, CurrentContentCellKeepsTheCaptionColumnsInView) {
    RecordGrid& g = ShowBook();
    const auto w = ShownPanes(g, 600);
    auto* view = qobject_cast<RecordGridView*>(w->fg3);
    ASSERT_NE(view, nullptr);
    view->setColumnWidth(5, 2000);  // far wider than the window
    QApplication::processEvents();
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 0);
    ASSERT_EQ(view->horizontalScrollBar()->value(), 0);

    view->setCurrentIndex(view->GridIndex(3, 5));
    QApplication::processEvents();
    EXPECT_EQ(view->horizontalScrollBar()->value(), 0) << "the caption column stays in view";

    // With the content column scrolled out of sight, making it current brings it back.
    view->setColumnWidth(1, 2000);
    view->horizontalScrollBar()->setValue(0);
    view->setCurrentIndex(view->GridIndex(2, 5));
    QApplication::processEvents();
    EXPECT_GT(view->horizontalScrollBar()->value(), 0);
}

}  // namespace
