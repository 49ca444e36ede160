#pragma once
// Thin Qt adapters that show one RecordGrid: a table model for the record
// grid view and an item model for the field tree view.  They hold no copy of
// the rows or nodes; every question goes to the RecordGrid.
//
// The table shows grid rows 1 to Rows() - 1 as its rows 0 to Rows() - 2; the
// grid's header row 0 gives the column headers.  The tree shows the root
// node as its one top-level item.
#include "editor/record_grid.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>

class RecordGridTableModel : public QAbstractTableModel, private RecordGridObserver {
    Q_OBJECT
public:
    explicit RecordGridTableModel(RecordGrid& grid, QObject* parent = nullptr);
    ~RecordGridTableModel() override;

    // The grid shown; nullptr once it is gone.
    RecordGrid* grid() const { return m_grid; }
    // Grid row of a table row and back.
    static int GridRowOf(int tableRow) { return tableRow + 1; }
    static int TableRowOf(int gridRow) { return gridRow - 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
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

    void gridDestroyed() override;

    RecordGrid* m_grid;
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

private:
    void gridAboutToReset() override;
    void gridReset() override;
    void nodeAboutToBeInserted(GridNode* parent, int index) override;
    void nodeInserted(GridNode* parent, int index) override;
    void nodeAboutToBeRemoved(GridNode* parent, int index) override;
    void nodeRemoved(GridNode* parent, int index) override;
    void nodeChanged(GridNode* node) override;
    void nodeMadeVisible(GridNode* node) override;

    void gridDestroyed() override;

    RecordGrid* m_grid;
};
