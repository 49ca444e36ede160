/*
 * Works on the rows a result list holds, finding their end by the connection cell rather than by
 * the list's counters. Dropping rows rebuilds the cell table and the record slots together, so
 * that a row and its record keep matching numbers, and then sets the counters. Listing leaves the
 * list unchanged and builds grid rows for one connection, while the caller's grid state moves
 * along with it.
 */
#include "searchwindow/held_rows.h"

#include "search/search_batches.h"

namespace {

// False means an empty cell, the end of the held rows. Text that is no number becomes -1: toInt
// alone would give 0 and pass the row off as one of connection 0.
bool Connection(const ResultList& list, int n, int row, int* conn) {
    const QString text = list.str_rowcells.cell(row, n + 1);
    if (text.isEmpty()) return false;
    bool ok = false;
    *conn = text.toInt(&ok);
    if (!ok) *conn = -1;
    return true;
}

}  // namespace

int HeldRowCount(const ResultList& list, int n) {
    int rows = 0;
    int conn = 0;
    while (Connection(list, n, rows + 1, &conn)) ++rows;
    return rows;
}

int DropHeldRows(ResultList& list, int n, int conn, const QString& database) {
    const int held = HeldRowCount(list, n);
    RowCellTable cells;
    RecordSlots records;
    int kept = 0;
    // With connections 0, 1, 0, 1 in rows 1 to 4, dropping connection 1 keeps rows 1 and 3. Row 3
    // becomes row 2, and its record moves from slot 2 to slot 1.
    for (int r = 1; r <= held; ++r) {
        int c = -1;
        Connection(list, n, r, &c);
        if (c == conn && (database.isEmpty() || list.str_rowcells.cell(r, n + 3) == database)) continue;
        ++kept;
        const QStringList row = list.str_rowcells.row(r);
        for (int col = 0; col < row.size(); ++col) cells.setCell(kept, col, row.at(col));
        records.set(kept - 1, list.col_records.at(r - 1));
    }
    // Only the rows kept are held: the dropped records are freed.
    list.str_rowcells = std::move(cells);
    list.col_records = std::move(records);
    list.n_rows = list.n_rowsdone = kept;
    return kept;
}

QList<ResultGridRow> ListHeldRows(const ResultList& list, int n, const HeldRowsSource& source, bool& gridReset,
                                  int& gridRows) {
    QList<ResultGridRow> rows;
    const bool multi = source.dbs > 1;
    auto start = [&](int d) { return source.batchStart ? source.batchStart(d) : 0; };
    int number = start(0);
    if (multi) {
        const int d = FindDatabasePosition(source.databases, source.database);
        if (d > 0) number = start(d);
    }
    QString current;
    bool first = true;
    const int held = HeldRowCount(list, n);
    for (int i = 1; i <= held; ++i) {
        int c = -1;
        Connection(list, n, i, &c);
        const QString db = list.str_rowcells.cell(i, n + 3);
        if (c != source.conn || (!source.database.isEmpty() && db != source.database)) continue;
        // Starts of 1 for database A and 21 for B number the rows A, A, B as 1, 2, 21. A database
        // not found in the list lets the numbers run on. The flag is needed because an empty
        // database name equals the initial value of current.
        if (multi && (first || db != current)) {
            current = db;
            const int d = FindDatabasePosition(source.databases, db);
            if (d > 0) number = start(d);
        }
        first = false;
        ResultGridRow row;
        // With gridReset set and gridRows at 2, three rows go to grid rows 1, 2 and 3 and gridRows
        // ends at 4. If no row matches, the flag stays set for the caller.
        if (gridReset) {
            row.gridRow = 1;
            row.append = false;
            gridReset = false;
        } else {
            row.gridRow = gridRows++;
            row.append = true;
        }
        // The number, n display cells, the slot, three cells from n+1 to n+3, the place, the class
        // and the marker make n + 8.
        row.cells.reserve(n + 8);
        row.cells << QString::number(number++);
        for (int col = 0; col < n; ++col) row.cells << list.str_rowcells.cell(i, col);
        // As a listed row: its slot, connection, type and database, then its
        // place in the result set, its class and the empty marker.
        row.cells << QString::number(i);
        for (int col = n + 1; col <= n + 3; ++col) row.cells << list.str_rowcells.cell(i, col);
        row.cells << list.str_rowcells.cell(i, n) << list.str_rowcells.cell(i, n + 4) << QString();
        row.fontName = list.str_rowcells.cell(i, n + 2) == QLatin1String("cnmarc") ? QStringLiteral("宋体")
                                                                                  : QStringLiteral("Times New Roman");
        rows << row;
    }
    return rows;
}
