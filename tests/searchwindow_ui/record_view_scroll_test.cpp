// The record view under the mouse, against the real test server: a click on
// one of its rows shows the row as the view's tip and leaves the view where
// it was (the caption column stays in sight), and every record shown in it
// starts from its left edge.
#include "frmqueryresult_fixture.h"
#include "query_dialog_kept.h"
#include "wait_limits.h"

#include <QScrollBar>

using namespace swtest;

namespace {

const QString kWord = QStringLiteral("黄河");
const QString kDone = QStringLiteral("127.0.0.1返回3条/3条记录;");

// The part of a cell of the record view that shows; empty when none does.
QRect ShownPart(QTableWidget& view, int row, int column) {
    return view.visualRect(view.model()->index(row, column)).intersected(view.viewport()->rect());
}

// A left click where a cell of the record view shows, as the mouse reaches
// it (nothing is scrolled first).
void ClickShownCell(QTableWidget& view, int row, int column) {
    const QRect shown = ShownPart(view, row, column);
    ASSERT_FALSE(shown.isEmpty()) << "row " << row << " column " << column << " is out of sight";
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, shown.center());
}

// Lets the time pass after which a view brings a clicked cell into sight
// (the double-click time and a little more), then takes what is due.
void PassTheDelayedScroll() {
    QTest::qWait(QApplication::doubleClickInterval() + 300);
    QApplication::processEvents();
}

// Whether the caption column of the record view shows whole.
bool CaptionColumnShows(QTableWidget& view) {
    const QRect caption = view.visualRect(view.model()->index(0, 0));
    return caption.left() >= 0 && caption.right() < view.viewport()->width();
}

class RecordViewScroll : public SearchWindowFixture {
protected:
    QueryDialogKept keptDialog;
};

}  // namespace

TEST_F(RecordViewScroll, AClickOnTheRecordViewLeavesItWhereItWasAndEachRecordShowsFromItsLeftEdge) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 3, 0));
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, kDone);
    ASSERT_EQ(window->n_currecord, 1);
    QTableWidget& view = *RecordView(*window);
    QScrollBar* across = view.horizontalScrollBar();
    ASSERT_GT(view.rowCount(), 3);
    // The content column is at least as wide as the view: there is room to
    // scroll sideways.
    ASSERT_GT(across->maximum(), 0);
    ASSERT_EQ(across->value(), 0);
    ASSERT_TRUE(CaptionColumnShows(view));

    // Clicks on the content of two rows and on a caption: each shows its
    // row as the tip, and the view stays where it was.
    for (const auto& [row, column] : {std::pair{2, 1}, std::pair{3, 1}, std::pair{1, 0}}) {
        ClickShownCell(view, row, column);
        PassTheDelayedScroll();
        const QString whole = view.item(row, 0)->text() + view.item(row, 1)->text();
        EXPECT_EQ(view.toolTip(), whole) << "row " << row;
        EXPECT_EQ(across->value(), 0) << "row " << row << " column " << column;
        EXPECT_TRUE(CaptionColumnShows(view)) << "row " << row << " column " << column;
    }

    // Scrolled sideways by its scroll bar (a click on its right arrow), the
    // view stays so until another record is shown; that one starts from its
    // left edge, as does the one after it.
    const QRect bar = across->rect();
    QTest::mouseClick(across, Qt::LeftButton, {}, QPoint(bar.right() - 3, bar.center().y()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return across->value() > 0; }, kWaitLimitMs));
    ASSERT_FALSE(CaptionColumnShows(view));
    for (int record : {2, 3}) {
        ClickCell(*window, record, 1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->n_currecord == record; }, kWaitLimitMs));
        EXPECT_EQ(across->value(), 0) << "record " << record;
        EXPECT_TRUE(CaptionColumnShows(view)) << "record " << record;
        ClickShownCell(view, 2, 1);
        PassTheDelayedScroll();
        EXPECT_EQ(across->value(), 0) << "record " << record;
    }
}
