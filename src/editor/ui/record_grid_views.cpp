#include "editor/ui/record_grid_views.h"

#include "platform/twips.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>

RecordGridView::RecordGridView(RecordGrid& grid, QWidget* parent)
    : QTableView(parent), m_adapter(new RecordGridTableModel(grid, this)) {
    setModel(m_adapter);
    verticalHeader()->hide();
    m_defaultHeight = verticalHeader()->defaultSectionSize();
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The current row is the one selected row, whole, in the highlight
    // colour (the rows' status colours are never mistaken for it).
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Narrow columns (the three-character tag) show what fits, not an ellipsis.
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    connect(m_adapter, &RecordGridTableModel::gridRowHeightChanged, this, &RecordGridView::ApplyRowHeight);
    connect(m_adapter, &RecordGridTableModel::gridColumnWidthChanged, this, &RecordGridView::ApplyColumnWidth);
    connect(m_adapter, &RecordGridTableModel::gridWasReset, this, &RecordGridView::ApplyAll);
    connect(m_adapter, &RecordGridTableModel::gridCursorChanged, this, &RecordGridView::ApplyCursor);
    // A header text sets the least width of its column.
    connect(m_adapter, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation, int first, int last) {
        for (int c = std::max(0, first); c <= last && c < kGridCols; ++c) ApplyColumnWidth(c);
    });
    connect(m_adapter, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int r = first; r <= last; ++r) ApplyRowHeight(r);
            });
    ApplyAll();
}

void RecordGridView::ApplyRowHeight(int tableRow) {
    if (!grid()) return;
    const RecordGrid& g = *grid();
    const int row = RecordGridTableModel::GridRowOf(tableRow);
    if (row < 1 || row >= g.Rows()) return;
    const int twips = g.RowHeight(row);
    if (twips == 0) {
        setRowHidden(tableRow, true);
        return;
    }
    if (isRowHidden(tableRow)) setRowHidden(tableRow, false);
    setRowHeight(tableRow, twips < 0 ? m_defaultHeight : std::max(1, TwipsToPixels(twips)));
}

int RecordGridView::CellPadding() const {
    // The style leaves a margin on either side of an item's text, and each
    // cell gives its last pixel column to the grid line.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    return 2 * margin + (showGrid() ? 1 : 0);
}

void RecordGridView::ApplyColumnWidth(int column) {
    if (!grid()) return;
    const int twips = grid()->ColWidth(column);
    setColumnHidden(column, twips == 0);
    if (twips <= 0) return;
    // The grid's width is the room for the text, as the widths and the
    // three-character tag column were made for; the cell's padding comes on
    // top.  A column is never narrower than its header text.
    int width = TwipsToPixels(twips) + CellPadding();
    if (!m_adapter->headerData(column, Qt::Horizontal).toString().isEmpty())
        width = std::max(width, horizontalHeader()->sectionSizeHint(column));
    setColumnWidth(column, width);
}

void RecordGridView::ApplyAll() {
    if (!grid()) return;
    const bool updates = updatesEnabled();
    setUpdatesEnabled(false);
    for (int c = 0; c < kGridCols; ++c) ApplyColumnWidth(c);
    const int rows = m_adapter->rowCount();
    for (int r = 0; r < rows; ++r) ApplyRowHeight(r);
    setUpdatesEnabled(updates);
}

void RecordGridView::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    // The padding and the header texts' widths follow the style and font.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
        for (int c = 0; c < kGridCols; ++c) ApplyColumnWidth(c);
    }
}

void RecordGridView::ApplyCursor() {
    if (!grid()) return;
    const RecordGrid& g = *grid();
    if (g.Row() >= 1 && g.Row() < g.Rows()) setCurrentIndex(m_adapter->index(RecordGridTableModel::TableRowOf(g.Row()), g.Col()));
}

void RecordGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const int left = index.isValid() ? columnViewportPosition(index.column()) : -1;
    const int horizontal = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (left >= 0 && left < viewport()->width()) horizontalScrollBar()->setValue(horizontal);
}

RecordTreeView::RecordTreeView(RecordGrid& grid, QWidget* parent)
    : QTreeView(parent), m_adapter(new RecordTreeModel(grid, this)) {
    setModel(m_adapter);
    setHeaderHidden(true);
    // Every node is one line: the view need not ask each row for its height.
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_adapter, &RecordTreeModel::nodeShown, this, [this](const QModelIndex& i) {
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) expand(p);
        scrollTo(i);
    });
}
