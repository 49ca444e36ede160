// The search window's layout: the smallest size, the two splitters (grid
// above the tree and the record view, tree beside the record view) and the
// widths of the result grid's display columns.
#include "platform/twips.h"
#include "search/search_session.h"
#include "searchwindow/result_grid.h"
#include "searchwindow/ui/frmqueryresult.h"

#include <QResizeEvent>
#include <QSplitter>
#include <QTableView>

namespace {

// The window is never smaller than this (twips).
constexpr int kMinWidth = 12800;
constexpr int kMinHeight = 4000;
// Neither side of a splitter gets less than this (twips).
constexpr int kMinPane = 1500;

}  // namespace

void frmqueryresult::resizeEvent(QResizeEvent* event) {
    MdiChildForm::resizeEvent(event);
    Form_Resize();
}

QSize frmqueryresult::MinimumWindowSize() { return {TwipsToPixels(kMinWidth), TwipsToPixels(kMinHeight)}; }

void frmqueryresult::Form_Resize() {
    // The window's minimum size keeps it at 12800 x 4000 twips at the least.
    if (isMinimized()) return;
    ApplyColumnWidths();
}

// The display columns share the grid's width; picture columns and the
// publication date keep fixed widths.  The rows must be a record list (not a
// browse list).
void frmqueryresult::ApplyColumnWidths() {
    const int n = n_dispcols();
    if (n <= 0 || m_rows.kind() != RowsKind::Records || m_rows.ColumnCount() < n + 1) return;
    if (m_session->flag_scanmode != 0 && m_session->flag_scanrecords == 0) return;
    const GridLayout layout =
        ::SetupRecordGrid(str_dispcols(), PixelsToTwips(Grid1->viewport()->width()), flag_localwin == -1);
    for (int c = 1; c <= n && c < layout.cols(); ++c) {
        const int width = layout.columns.at(c).width;
        // A list of fixed-width columns only leaves the widths as they are.
        if (width > 0) Grid1->setColumnWidth(c, TwipsToPixels(width));
    }
}

void frmqueryresult::SizeControls(int x) {
    const int w = PixelsToTwips(Image1->width());
    x = qMax(x, kMinPane);
    if (x > w - kMinPane) x = w - kMinPane;
    if (x < 0) return;
    Image1->setSizes({TwipsToPixels(x), qMax(TwipsToPixels(w - x) - Image1->handleWidth(), 0)});
}

void frmqueryresult::SizeControl1(int y) {
    const int h = PixelsToTwips(Image2->height());
    y = qMax(y, kMinPane);
    if (y > h - kMinPane) y = h - kMinPane;
    if (y < 0) return;
    Image2->setSizes({TwipsToPixels(y), qMax(TwipsToPixels(h - y) - Image2->handleWidth(), 0)});
}
