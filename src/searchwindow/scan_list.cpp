/*
 * Turns the entries of a scan response into numbered grid rows, and later finds the terms a browse
 * list pages from. ShowScanResult decodes and splits each entry, then stores the row in the cell
 * table. FirstScanTerm and LastScanTerm read that table back, matching rows by the connection
 * index in column 3.
 */
#include "searchwindow/scan_list.h"

#include "query/term_encoding.h"
#include "query/term_quoting.h"

namespace {

bool AllDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

int RowConnection(const RowCellTable& cells, int row) {
    bool ok = false;
    const int c = cells.cell(row, 3).toInt(&ok);
    return ok ? c : -1;
}

}  // namespace

ScanEntry SplitScanEntry(const QString& entry) {
    const QString text = entry.trimmed();
    const qsizetype blank = text.lastIndexOf(QLatin1Char(' '));
    // The text is trimmed, so a blank found lies after position 0: "data base 12" gives "data
    // base" and "12".
    if (blank > 0 && AllDigits(text.mid(blank + 1))) return {text.left(blank).trimmed(), text.mid(blank + 1)};
    return {text, QString()};
}

QList<ScanGridRow> ShowScanResult(RowCellTable& cells, int& gridRows, bool newList, const QStringList& entries,
                                  bool unicode, int conn) {
    QList<ScanGridRow> rows;
    for (const QString& raw : entries) {
        if (raw.trimmed().isEmpty()) break;
        const ScanEntry e = SplitScanEntry(unicode ? HexToText(raw.trimmed()) : raw);
        ScanGridRow row;
        if (newList) {
            row.gridRow = 1;
            newList = false;
            if (gridRows < 2) gridRows = 2;
        } else {
            // gridRows counts the header, so its old value is the new row's index: at 2, the entry
            // goes into row 2 and gridRows becomes 3.
            row.gridRow = gridRows++;
            row.append = true;
        }
        row.cells = {e.term, e.count, QString::number(row.gridRow), QString::number(conn)};
        for (int c = 0; c < 4; ++c) cells.setCell(row.gridRow, c, row.cells.at(c));
        rows << row;
    }
    return rows;
}

QString LastScanTerm(const RowCellTable& cells, int rows, int conn) {
    QString term;
    bool met = false;
    for (int r = 1; r <= rows; ++r) {
        const bool mine = RowConnection(cells, r) == conn;
        if (mine) {
            met = true;
        } else if (met) {
            // The connection's first run of rows ended at r - 1.
            term = cells.cell(r - 1, 0);
            break;
        }
    }
    if (term.isEmpty()) term = cells.cell(rows, 0);
    return term;
}

QString FirstScanTerm(const RowCellTable& cells, int rows, int conn) {
    for (int r = 1; r <= rows; ++r)
        if (RowConnection(cells, r) == conn) return cells.cell(r, 0);
    return {};
}

QString ScanPickQuery(const QString& term, const QString& useAttribute) {
    return QuoteTerm(term) + QLatin1Char('/') + useAttribute + QStringLiteral("////100/");
}
