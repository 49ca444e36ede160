#pragma once
// The browse (scan) list of a search window: the entries a scan response
// brings become rows of term and record count, tagged with the connection they
// came from; the rows of several connections follow one another in the order
// their responses arrived.  The paging of a browse list starts the next page
// at a connection's last term and the previous page at its first, with the
// attributes of the scan query last sent.
//
// Scan row r (1-based) in str_scancells: term, count, its grid row, the
// connection index.
#include "searchwindow/row_store.h"

#include <QList>
#include <QString>
#include <QStringList>

// An entry "term count": the count is the digits after the entry's last
// blank; without a blank followed only by digits the whole trimmed entry is
// the term and the count is empty.
struct ScanEntry {
    QString term;
    QString count;
    bool operator==(const ScanEntry& o) const = default;
};
ScanEntry SplitScanEntry(const QString& entry);

// One grid row of a scan list, columns 0 .. 3.
struct ScanGridRow {
    int gridRow = 0;      // 1 = the first data row
    bool append = false;  // false: written into row 1; true: added at the end
    QStringList cells;    // term, count, grid row, connection index
};

// Lists the entries of one scan response on connection `conn` (showscanresult):
// on a new list (the grid's row 1 holds no scan row yet) the first entry goes
// into row 1; every other entry is appended after gridRows, which grows with
// them.  On a Unicode
// connection the entries come as hex of their UTF-8 bytes and are decoded.
// An empty entry ends the list.  The rows are stored in `cells`.
QList<ScanGridRow> ShowScanResult(RowCellTable& cells, int& gridRows, bool newList, const QStringList& entries,
                                  bool unicode, int conn);

// The term that the next page of connection `conn` starts at: the term of its
// last row in the list (the last row of the list when its rows run to the end,
// it has none, or that term is empty).
QString LastScanTerm(const RowCellTable& cells, int rows, int conn);
// The term that its previous page ends at: the term of its first row ("" when
// it has none).
QString FirstScanTerm(const RowCellTable& cells, int rows, int conn);

// The query that searches a picked browse term: the term quoted, the browsed
// access point's use attribute and truncation 100 ("\"term\"/4////100/").
// It stays in this plain form; the search converts it once, for the
// connection it goes to.
QString ScanPickQuery(const QString& term, const QString& useAttribute);
