// The search window's grid and record view keep their cells' laid-out texts
// between paints; what they show must be what the style draws: as listed,
// with texts too wide for their column cut short, and after the next batch
// replaced every text.
#include "frmqueryresult_fixture.h"
#include "image_compare.h"

#include <QStyledItemDelegate>

using namespace swtest;

namespace {

const QString kWord = QStringLiteral("长江大桥建设史料汇编");

// What the view's viewport shows with its own delegate and with the style's.
void ExpectSameAsStyle(QAbstractItemView& view, const char* which) {
    SCOPED_TRACE(which);
    QApplication::processEvents();
    QAbstractItemDelegate* own = view.itemDelegate();
    const QImage kept = view.viewport()->grab().toImage();
    const QImage again = view.viewport()->grab().toImage();
    QStyledItemDelegate plain;
    view.setItemDelegate(&plain);
    const QImage style = view.viewport()->grab().toImage();
    view.setItemDelegate(own);
    EXPECT_EQ(PixelsApart(kept, style), 0);
    EXPECT_EQ(PixelsApart(again, style), 0) << "drawn again from what was kept";
}

}  // namespace

TEST_F(SearchWindowFixture, GridAndRecordViewDrawWhatTheStyleDraws) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 0));
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, QStringLiteral("127.0.0.1返回10条/25条记录;"));
    ASSERT_EQ(Rows(), 10);
    ASSERT_GT(RecordView(*window)->rowCount(), 0);
    QTableView& grid = *Grid(*window);
    QTableWidget& view = *RecordView(*window);
    {
        SCOPED_TRACE("as listed");
        ExpectSameAsStyle(grid, "grid");
        ExpectSameAsStyle(view, "record view");
    }

    // Every display column and the record view's first column too narrow
    // for their texts: the texts are cut short with "…".
    for (int c = 1; c <= window->n_dispcols(); ++c) grid.setColumnWidth(c, 40);
    view.setColumnWidth(0, 14);
    {
        SCOPED_TRACE("texts cut short");
        ExpectSameAsStyle(grid, "grid");
        ExpectSameAsStyle(view, "record view");
    }

    // The next batch: new texts in every row and in the record view.
    window->mnuNextBatch->trigger();
    ASSERT_TRUE(ztest::WaitFor([&] { return Cell(1, 0) == QStringLiteral("11") && view.rowCount() > 0; }))
        << statuses.join(QLatin1Char('|')).toStdString();
    {
        SCOPED_TRACE("the next batch");
        ExpectSameAsStyle(grid, "grid");
        ExpectSameAsStyle(view, "record view");
    }
}
