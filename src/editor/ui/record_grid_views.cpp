#include "editor/ui/record_grid_views.h"

#include "platform/twips.h"

#include <QHeaderView>

RecordGridView::RecordGridView(RecordGrid& grid, QWidget* parent)
    : QTableView(parent), m_adapter(new RecordGridTableModel(grid, this)) {
    setModel(m_adapter);
    verticalHeader()->hide();
    m_defaultHeight = verticalHeader()->defaultSectionSize();
    horizontalHeader()->setHighlightSections(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Narrow columns (the three-character tag) show what fits, not an ellipsis.
    setTextElideMode(Qt::ElideNone);
    setWordWrap(false);
    connect(m_adapter, &RecordGridTableModel::gridRowHeightChanged, this, &RecordGridView::ApplyRowHeight);
    connect(m_adapter, &RecordGridTableModel::gridColumnWidthChanged, this, &RecordGridView::ApplyColumnWidth);
    connect(m_adapter, &RecordGridTableModel::gridWasReset, this, &RecordGridView::ApplyAll);
    connect(m_adapter, &RecordGridTableModel::gridCursorChanged, this, &RecordGridView::ApplyCursor);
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

void RecordGridView::ApplyColumnWidth(int column) {
    if (!grid()) return;
    const int twips = grid()->ColWidth(column);
    setColumnHidden(column, twips == 0);
    if (twips > 0) setColumnWidth(column, TwipsToPixels(twips));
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

void RecordGridView::ApplyCursor() {
    if (!grid()) return;
    const RecordGrid& g = *grid();
    if (g.Row() >= 1 && g.Row() < g.Rows()) setCurrentIndex(m_adapter->index(RecordGridTableModel::TableRowOf(g.Row()), g.Col()));
}

RecordTreeView::RecordTreeView(RecordGrid& grid, QWidget* parent)
    : QTreeView(parent), m_adapter(new RecordTreeModel(grid, this)) {
    setModel(m_adapter);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_adapter, &RecordTreeModel::nodeShown, this, [this](const QModelIndex& i) {
        for (QModelIndex p = i.parent(); p.isValid(); p = p.parent()) expand(p);
        scrollTo(i);
    });
}
