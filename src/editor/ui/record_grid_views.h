#pragma once
// The record grid `fg3` and field tree `tvwdb` of the editor windows: a
// table view and a tree view over the adapters of one RecordGrid.  The table
// view follows the grid's row heights (a folded row, height 0, is not in the
// table), column widths (twips, the room for a cell's text, to which the view
// adds the cell's padding; never narrower than the column's header) and
// cursor; neither view keeps a copy of the rows or nodes.
#include "editor/ui/record_grid_adapters.h"

#include <QTableView>
#include <QTreeView>

class RecordGridView : public QTableView {
    Q_OBJECT
public:
    explicit RecordGridView(RecordGrid& grid, QWidget* parent = nullptr);
    RecordGridTableModel* adapter() const { return m_adapter; }
    // The grid shown; nullptr once it is gone.
    RecordGrid* grid() const { return m_adapter->grid(); }
    // Pixels a cell takes beside its text: the style's text margins and the
    // grid line.
    int CellPadding() const;
    // The table index of a grid cell; invalid when its row is folded.
    QModelIndex GridIndex(int gridRow, int col) const;

    // Brings the cell into view.  A cell whose left edge is already in view
    // keeps the columns where they are: the content column is often wider
    // than the window, and scrolling to its start would push the caption and
    // tag columns out of sight.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ApplyRowHeight(int tableRow);
    void ApplyColumnWidth(int column);
    void ApplyAll();
    void ApplyCursor();

    RecordGridTableModel* m_adapter;
    int m_defaultHeight = 0;
};

class RecordTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit RecordTreeView(RecordGrid& grid, QWidget* parent = nullptr);
    RecordTreeModel* adapter() const { return m_adapter; }

    // Makes the node current, its parents open, and scrolls it into view.
    // The scroll (which lays out every row of the record once the record has
    // changed) waits for the event loop, so that a series of commands
    // scrolls once, and for the view to show (in full-screen editing the
    // tree is hidden).
    void ShowNode(GridNode* node);

protected:
    void showEvent(QShowEvent* event) override;
    // A right-button press or release leaves the current node as it is.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Posts a scroll to the current node; a hidden view scrolls when shown.
    void ScrollToCurrentLater();

    RecordTreeModel* m_adapter;
    bool m_scrollPending = false;  // a scroll to the current node is posted
};
