/*
 * Sorts grid rows by lifting their items out, ordering the rows on a copy of the texts and putting
 * the same items back, so formatting travels with each row. The kept row's key texts are read
 * before anything is moved.
 */
#include "searchwindow/ui/result_grid_rows.h"

#include "searchwindow/result_grid_events.h"

#include <QStringList>
#include <QTableWidget>

QString GridText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

int SortGridRows(QTableWidget* grid, int column, int lastColumn, const QList<int>& keyColumns, int keepRow) {
    QStringList key;
    for (int c : keyColumns) key << GridText(grid, keepRow, c);
    const int rows = grid->rowCount();
    const int cols = grid->columnCount();
    QList<QStringList> texts;
    QList<QList<QTableWidgetItem*>> items;
    for (int r = 1; r < rows; ++r) {
        QStringList line;
        QList<QTableWidgetItem*> taken;
        for (int c = 0; c < cols; ++c) {
            line << GridText(grid, r, c);
            // takeItem hands the item over to this function, leaving the cell empty; setItem below
            // gives it back to the grid at its new row.
            taken << grid->takeItem(r, c);
        }
        texts << line;
        items << taken;
    }
    // The order holds indexes into texts, which starts at grid row 1: a first entry of 4 moves old
    // grid row 5 to grid row 1.
    const QList<int> order = SortedRowOrder(texts, column, lastColumn);
    QList<QStringList> sorted;
    for (int i = 0; i < order.size(); ++i) {
        for (int c = 0; c < cols; ++c)
            if (QTableWidgetItem* item = items.at(order.at(i)).at(c)) grid->setItem(i + 1, c, item);
        sorted << texts.at(order.at(i));
    }
    if (keepRow < 1) return -1;
    const int found = FindRowWithKey(sorted, keyColumns, key);
    return found >= 0 ? found + 1 : -1;
}
