#pragma once
// A thin Qt table model that shows one SearchRows: the view's rows are the
// listed rows (table row r is listed row r + 1), its columns the rows'
// columns, its header the layout's captions.  It holds no copy of the rows;
// every question goes to the SearchRows.
//
// A list that is laid out but holds no row shows one blank row, as the grid
// always has.
#include "searchwindow/search_rows.h"

#include <QAbstractTableModel>
#include <QColor>

class SearchRowsTableModel : public QAbstractTableModel, private SearchRowsObserver {
    Q_OBJECT
public:
    explicit SearchRowsTableModel(SearchRows& rows, QObject* parent = nullptr);
    ~SearchRowsTableModel() override;

    SearchRows* rows() const { return m_rows; }
    // Listed row of a table row and back.
    static int RowOf(int tableRow) { return tableRow + 1; }
    static int TableRowOf(int row) { return row - 1; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The colour of a local row of status 6 (the palette's dark colour of
    // the view).
    void SetDarkColour(const QColor& colour) { m_dark = colour; }

signals:
    // The rows' current row changed (-1: none); the view follows it.
    void currentRowChanged(int tableRow);
    // The layout changed (a new list): the view sets its column widths.
    void layoutReset();

private:
    int ShownRows() const;
    void rowsAboutToReset() override;
    void rowsReset() override;
    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted(int first, int last) override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved(int first, int last) override;
    void rowsChanged(int first, int last) override;
    void currentChanged(int row) override;
    void headerChanged() override;
    void rowsDestroyed() override;

    SearchRows* m_rows;
    QColor m_dark;
    // A change that turns the blank row into a listed row or back.
    bool m_blankTurns = false;
    bool m_inserting = false;
};
