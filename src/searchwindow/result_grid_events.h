#pragma once
// What the result grid's mouse and key events decide, apart from the widgets:
// the order of a header-click sort, the row that keeps the highlight after it,
// the marker column's toggle, and the query of a picked browse-list term.
#include <QList>
#include <QString>
#include <QStringList>

// The order of rows (each its cells) sorted ascending by the columns
// `fromColumn` .. `lastColumn`, the first column deciding first.  Two cells
// that both read as numbers compare as numbers, any others as texts; rows
// that compare equal keep their order.  Returns the old indices in the new
// order.
QList<int> SortedRowOrder(const QList<QStringList>& rows, int fromColumn, int lastColumn);

// The index of the first row whose cells at `columns` equal `key` (one text
// per column); -1 when none does.
int FindRowWithKey(const QList<QStringList>& rows, const QList<int>& columns, const QStringList& key);

// A marker cell after a click: "*" when it was empty, empty otherwise.
inline QString ToggledMark(const QString& cell) { return cell.isEmpty() ? QStringLiteral("*") : QString(); }

// The query that searches a picked browse-list term, with truncation 100 on
// the browsed access point's use attribute `numstr`: on a Unicode connection
// ("ucs-2", "unicode", "utf-8") the plain term in its Unicode form; on any
// other the term in double quotes, as the search command takes it (the
// command converts a locale charset's terms once, for the connection it
// searches).
QString ScanPickQuery(const QString& term, const QString& numstr, const QString& charset);
