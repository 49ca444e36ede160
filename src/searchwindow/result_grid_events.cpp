/*
 * Works out row orders, row matches and query texts from plain values, without changing the rows
 * it is given. SortedRowOrder returns indices for the caller to apply, and FindRowWithKey finds a
 * row again by its cells.
 */
#include "searchwindow/result_grid_events.h"

#include "query/term_encoding.h"
#include "query/term_quoting.h"

#include <algorithm>
#include <numeric>

namespace {

int CompareCells(const QString& a, const QString& b) {
    bool okA = false, okB = false;
    const double x = a.trimmed().toDouble(&okA);
    const double y = b.trimmed().toDouble(&okB);
    // "9" sorts before "10" as numbers, but "10" before "9a", since one cell that is no number
    // makes the pair compare as texts. An empty cell is no number.
    if (okA && okB) return x < y ? -1 : (x > y ? 1 : 0);
    return a.compare(b);
}

}  // namespace

QList<int> SortedRowOrder(const QList<QStringList>& rows, int fromColumn, int lastColumn) {
    QList<int> order(rows.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int l, int r) {
        for (int c = fromColumn; c <= lastColumn; ++c) {
            // value() gives an empty text past the end of a row, so rows of unequal length can be
            // compared.
            const int d = CompareCells(rows.at(l).value(c), rows.at(r).value(c));
            if (d != 0) return d < 0;
        }
        return false;
    });
    return order;
}

int FindRowWithKey(const QList<QStringList>& rows, const QList<int>& columns, const QStringList& key) {
    for (int i = 0; i < rows.size(); ++i) {
        bool same = true;
        for (int k = 0; k < columns.size() && same; ++k) same = rows.at(i).value(columns.at(k)) == key.value(k);
        if (same) return i;
    }
    return -1;
}

QString ScanPickQuery(const QString& term, const QString& numstr, const QString& charset) {
    const QString tail = QStringLiteral("/") + numstr + QStringLiteral("////100/");
    // Here term and tail are encoded together as one text; otherwise only the term is quoted and
    // the tail stays outside the quotes.
    if (IsUnicodeConnectionCharset(charset)) return EncodeQueryTerms(term + tail, QStringLiteral("ucs-2"));
    return QuoteTerm(term) + tail;
}
