#pragma once
// Thin Qt adapters that show one RecordGrid: a table model for the record
// grid view and an item model for the field tree view.  They hold no copy of
// the rows or nodes; every question goes to the RecordGrid.
//
// The table shows the grid rows 1 to Rows() - 1 that are not folded (height
// 0), in order; the grid's header row 0 gives the column headers.  A folded
// row is no table row at all rather than a hidden one: a table view keeps
// its hidden rows in a table it rebuilds whole on every row inserted or
// removed, which with a few thousand folded subfield rows was most of the
// cost of adding or deleting a field.  The tree shows the root node as its
// one top-level item.
#include "editor/record_grid.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>

#include <vector>

class RecordGridTableModel : public QAbstractTableModel, private RecordGridObserver {
    Q_OBJECT
public:
    explicit RecordGridTableModel(RecordGrid& grid, QObject* parent = nullptr);
    ~RecordGridTableModel() override;

    // The grid shown; nullptr once it is gone.
    RecordGrid* grid() const { return m_grid; }
    // Grid row of a table row and back; -1 for a row the table does not
    // have (out of range, the header row or a folded row).
    int GridRowOf(int tableRow) const;
    int TableRowOf(int gridRow) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Besides the usual roles, kInsetTextRole: whether the header caption is
    // drawn engraved.
    static constexpr int kInsetTextRole = Qt::UserRole + 40;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The grid changed a row's height or a column's width (twips); the view
    // applies it.
    void gridRowHeightChanged(int tableRow);
    void gridColumnWidthChanged(int column);
    void gridWasReset();
    void gridCursorChanged();
    void gridEditCellRequested(int tableRow, int column);
    void gridEditCellClosed();
    void gridStatusTextChanged();
    // Table rows first to last are about to go; sent before the removal
    // begins, so a view can let go of its current index there first.
    void tableRowsAboutToBeRemoved(int first, int last);

private:
    void gridAboutToReset() override;
    void gridReset() override;
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted(int first, int last) override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void BeginRowChange(int first, int last, bool insert);
    void EndRowChange(int first, bool insert);
    void cellsChanged(int firstRow, int lastRow, int firstCol, int lastCol) override;
    void rowHeightChanged(int row) override;
    void columnWidthChanged(int col) override;
    void cursorChanged() override;
    void editCellRequested(int row, int col) override;
    void editCellClosed() override { emit gridEditCellClosed(); }
    void statusTextChanged() override { emit gridStatusTextChanged(); }
    void recordRedrawn() override;

    void gridDestroyed() override;

    // The grid rows shown, ascending.
    void RebuildShownRows();
    // Index in m_shown of the first shown grid row at or after gridRow.
    int FirstShownAtOrAfter(int gridRow) const;
    // Grid rows at or after `from` move by `delta`.
    void ShiftShownRows(int from, int delta);
    bool Shown(int gridRow) const { return m_grid && m_grid->RowHeight(gridRow) != 0; }
    void BeginRemoveTableRows(int first, int last);

    RecordGrid* m_grid;
    std::vector<int> m_shown;
    // While the grid removes rows: the table rows going, [first, last).
    int m_removingFirst = 0, m_removingLast = 0;
    bool m_resetting = false;  // a change reaching the header row resets
};

class RecordTreeModel : public QAbstractItemModel, private RecordGridObserver {
    Q_OBJECT
public:
    explicit RecordTreeModel(RecordGrid& grid, QObject* parent = nullptr);
    ~RecordTreeModel() override;

    // The grid shown; nullptr once it is gone.
    RecordGrid* grid() const { return m_grid; }
    QModelIndex indexOf(GridNode* node) const;
    static GridNode* nodeOf(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void nodeShown(const QModelIndex& index);
    // The record may have changed under every line: the view repaints.
    void linesRedrawn();
    // The item is about to go with its children; sent before the removal
    // begins, so a view can let go of its current index there first.
    void itemAboutToBeRemoved(const QModelIndex& index);

private:
    void gridAboutToReset() override;
    void gridReset() override;
    void nodeAboutToBeInserted(GridNode* parent, int index) override;
    void nodeInserted(GridNode* parent, int index) override;
    void nodeAboutToBeRemoved(GridNode* parent, int index) override;
    void nodeRemoved(GridNode* parent, int index) override;
    void nodeChanged(GridNode* node) override;
    void nodeMadeVisible(GridNode* node) override;
    void recordRedrawn() override { emit linesRedrawn(); }

    void gridDestroyed() override;

    RecordGrid* m_grid;
};
