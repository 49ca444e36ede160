#pragma once
// The held rows of a search window's result list between batches: dropping
// the rows of one connection (or one of its databases) before new ones are
// asked for, and listing the held rows of one connection again as grid rows
// (showdatabase) without asking any server.
//
// A held row k (1-based) is str_rowcells row k with its record in col_records
// slot k - 1; with n display columns its cells n .. n+4 hold the position in
// the result set, the connection index, the MARC type, the database and the
// record class.  The held rows run from row 1 to the first row whose
// connection cell is empty.
#include "searchwindow/row_store.h"

#include <functional>

// Rows held in the list.
int HeldRowCount(const ResultList& list, int n);

// Removes the held rows of connection `conn` (only those of `database` when it
// is not "", compared exactly) and closes the gap: the rows that stay keep
// their order and move up, their records with them.  Returns the rows kept.
int DropHeldRows(ResultList& list, int n, int conn, const QString& database);

// What showdatabase needs to know of the connection listed.
struct HeldRowsSource {
    int conn = 0;
    QString database;         // "" every database of the connection
    int dbs = 1;              // databases searched on the connection
    QString databases;        // its database list, comma-separated
    // The batch start of entry d (0: the connection; d >= 1: database d).
    std::function<int(int d)> batchStart;
};

// The grid rows that list the held rows of one connection again (record
// lists): running numbers from the batch start of each row's database,
// restarting at every change of database; the cells are laid out as the
// listing of presented records lays them (column n+1 the held row, n+5 the
// place in the result set).
// The first row goes into grid row 1 when gridReset is set (then cleared),
// the others are appended after gridRows (which grows with them).  The
// listing ends at the first held row without a connection.
QList<ResultGridRow> ListHeldRows(const ResultList& list, int n, const HeldRowsSource& source, bool& gridReset,
                                  int& gridRows);
