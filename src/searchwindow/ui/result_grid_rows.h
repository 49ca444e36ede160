#pragma once
// Reading and sorting the rows of a search window's result grid (row 0 is
// its header row).
#include <QList>
#include <QString>

class QTableWidget;

// The text of a cell; "" when the cell has no item.
QString GridText(const QTableWidget* grid, int row, int column);

// Sorts rows 1 .. of the grid by the texts of `column` (compared as
// SortedRowOrder compares them, up to `lastColumn`); each row's items --
// texts, fonts, colours -- move with it.  The row `keepRow` (>= 1) is found
// again after the sort by the texts of `keyColumns`; answers its new row, or
// -1 (also when keepRow < 1).
int SortGridRows(QTableWidget* grid, int column, int lastColumn, const QList<int>& keyColumns, int keepRow);
