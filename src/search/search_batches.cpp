/*
 * Plans the paging of a search window and rewrites scan queries. The two planners change a
 * caller's tables in place: they turn a database's own record numbers into positions of the
 * combined set through Offset and put the first database taking part into start and count, later
 * ones into ranges. Going back moves first and last at once, while going forward leaves them
 * alone.
 */
#include "search/search_batches.h"

#include "config/host_chooser.h"
#include "query/term_encoding.h"
#include "query/term_quoting.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <limits>

ConnectionBatches ConnectionBatches::Empty(int dbs) {
    ConnectionBatches t;
    t.dbs = dbs < 1 ? 1 : dbs;
    const int n = t.dbs + 1;
    // Even a count of 0 gives entries 0 and 1, so the planners may index either one directly.
    t.hits = t.first = t.last = QList<int>(n, 0);
    t.forward = t.backward = QList<bool>(n, false);
    return t;
}

int ConnectionBatches::Offset(int d) const {
    // Summed wide: the counts come from a server; held at the int limit.
    qint64 h = 0;
    // With hits of 5, 7 and 9, H(3) is 12 and H(1) is 0.
    for (int e = 1; e < d; ++e) h += hits.value(e);
    return int(qMin<qint64>(h, std::numeric_limits<int>::max()));
}

int FindDatabasePosition(const QString& list, const QString& name) {
    const QStringList items = list.split(QLatin1Char(','));
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i) == name) return i + 1;
    return 0;
}

namespace {

QString Range(int position, int count) { return QStringLiteral("(%1,%2)").arg(position).arg(count); }

// Moves entry e one batch back: to 1 .. min(hits, batch) when less than a
// batch lies before it.
void MoveBack(ConnectionBatches& t, int e, int hits, int batch) {
    // A batch of 20 from record 41 moves to 21. From record 11 it would start at -9, so it becomes
    // 1 to 20, or 1 to 15 with only 15 hits.
    const int s = t.first[e] - batch;
    if (s > 0) {
        t.first[e] = s;
        t.last[e] -= batch;
    } else {
        t.first[e] = 1;
        t.last[e] = qMin(hits, batch);
    }
}

}  // namespace

BatchPresent PlanNextBatch(ConnectionBatches& t, int batch, int jumpStart, const QString& databases,
                           const QString& database) {
    BatchPresent p;
    const bool jump = jumpStart >= 1;
    // Counts the records to pass over: a jump to 41 gives 40, and the 1 is added back near the
    // end.
    const int b = jump ? jumpStart - 1 : t.last.value(0);
    int remaining = 0;
    if (!t.multi()) {
        remaining = t.Hits(1) - b;
        p.start = b;
        if (remaining <= 0) return p;
    } else {
        const int k = database.isEmpty() ? 0 : FindDatabasePosition(databases, database);
        QList<int> rem(t.dbs + 1, 0);
        QList<bool> part(t.dbs + 1, false);
        for (int d = 1; d <= t.dbs; ++d) {
            // A jump past a database's end leaves nothing to fetch: 30 hits and b = 40 give -10,
            // so the database sits out.
            if (t.Hits(d) != 0) rem[d] = t.Hits(d) - (jump ? b : t.last[d]);
            part[d] = database.isEmpty() ? rem[d] > 0 : (d == k && rem[d] > 0);
            t.forward[d] = part[d];
        }
        int f = 0;
        for (int d = 1; d <= t.dbs && f == 0; ++d)
            if (part[d]) f = d;
        if (f == 0) return p;
        remaining = rem[f];
        // Held one below the int limit because start still gets 1 added.
        p.start = int(qMin<qint64>(qint64(t.Offset(f)) + (jump ? b : t.last[f]), std::numeric_limits<int>::max() - 1));
        QStringList ranges;
        // The limit test drops a range whose position would not fit, so the int sum after it
        // cannot overflow. With hits 50, 10, 30, last records 20, 10, 20 and a batch of 20, the
        // range is (81,10).
        for (int d = f + 1; d <= t.dbs && database.isEmpty(); ++d)
            if (part[d] && qint64(t.Offset(d)) + (jump ? b : t.last[d]) + 1 <= std::numeric_limits<int>::max())
                ranges << Range(t.Offset(d) + (jump ? b : t.last[d]) + 1, qMin(rem[d], batch));
        p.ranges = ranges.join(QLatin1Char(';'));
    }
    t.forward[0] = true;
    t.backward[0] = false;
    if (t.multi())
        for (int d = 1; d <= t.dbs; ++d)
            if (t.Hits(d) > 0) t.backward[d] = false;
    p.send = true;
    p.start += 1;
    p.count = qMin(remaining, batch);
    return p;
}

BatchPresent PlanPreviousBatch(ConnectionBatches& t, int batch, const QString& databases, const QString& database) {
    BatchPresent p;
    if (!t.multi()) {
        if (t.first[0] <= 1) return p;
        t.backward[0] = true;
        t.forward[0] = false;
        const int hits = t.Hits(1);
        MoveBack(t, 0, hits, batch);
        p.send = true;
        p.start = t.first[0];
        p.count = qMin(batch, hits - t.first[0] + 1);
        return p;
    }
    const int k = database.isEmpty() ? 0 : FindDatabasePosition(databases, database);
    // Reads first as it stands, so it must be asked before MoveBack changes that entry.
    auto takesPart = [&](int d) { return t.first[d] > 1 && (database.isEmpty() || d == k); };
    bool any = false;
    // A trial pass before any write, so the tables stay untouched when nothing is sent.
    for (int d = 1; d <= t.dbs; ++d) any = any || (t.Hits(d) > 0 && takesPart(d));
    if (!any) return p;
    t.backward[0] = true;
    t.forward[0] = false;
    QStringList ranges;
    for (int d = 1; d <= t.dbs; ++d) {
        t.forward[d] = false;
        const int hits = t.Hits(d);
        if (hits <= 0) continue;
        if (!takesPart(d)) {
            t.backward[d] = false;
            continue;
        }
        // Start and count need the moved first: 45 hits, first 41 and a batch of 20 give first 21,
        // and with H(d) = 100 the request is 20 records from 121.
        MoveBack(t, d, hits, batch);
        t.backward[d] = true;
        const int start = int(qMin<qint64>(qint64(t.Offset(d)) + t.first[d], std::numeric_limits<int>::max()));
        const int count = qMin(batch, hits - t.first[d] + 1);
        if (!p.send) {
            p.send = true;
            p.start = start;
            p.count = count;
        } else {
            ranges << Range(start, count);
        }
    }
    p.ranges = ranges.join(QLatin1Char(';'));
    return p;
}

BatchScope ScopeOfNode(const HostTreeNodes& nodes, int node, int connections) {
    BatchScope s;
    if (node < 0 || node >= nodes.count()) return s;
    auto add = [&s](const QString& tag) {
        bool ok = false;
        const int c = tag.toInt(&ok);
        // Only the previous tag is compared: 0, 0, 1 gives 0, 1, but 0, 1, 0 keeps all three.
        if (ok && (s.connections.isEmpty() || s.connections.last() != c)) s.connections << c;
    };
    const int level = nodes.level(node);
    if (level == 0) {
        s.kind = BatchScope::Root;
        for (int c = 0; c < connections; ++c) s.connections << c;
    } else if (!nodes.children(node).isEmpty()) {
        s.kind = BatchScope::Host;
        for (int db : nodes.children(node)) add(nodes.item(db).tag);
    } else {
        s.kind = BatchScope::Database;
        add(nodes.item(node).tag);
        s.database = nodes.item(node).text;
    }
    return s;
}

JumpNumber ParseJumpNumber(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return {JumpNumber::Blank, 0};
    static const QRegularExpression numeric(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!numeric.match(t).hasMatch()) return {JumpNumber::NotNumber, 0};
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return {JumpNumber::OutOfRange, 0};
    const double r = std::nearbyint(v);  // the default rounding: a half to the even one
    // Compared as a double, since casting a value outside int is undefined. 2.5 becomes 2 and
    // passes; 0.5 becomes 0 and is refused.
    if (r < 1 || r > double(std::numeric_limits<int>::max())) return {JumpNumber::OutOfRange, 0};
    return {JumpNumber::Ok, int(r)};
}

QString ScanTermQuery(const QString& term, const QString& scanQuery) {
    qsizetype from = 0;
    if (scanQuery.startsWith(QLatin1Char('"'))) {
        const QuotedTerm t = ReadQuotedTerm(scanQuery, 0);
        if (t.ok) from = t.end;
    }
    // Starting after a quoted term keeps a slash inside the quotes from being taken for the start
    // of the attributes.
    const qsizetype slash = scanQuery.indexOf(QLatin1Char('/'), from);
    return QuoteTerm(term) + (slash < 0 ? QString() : scanQuery.mid(slash));
}

QString PlainScanQuery(const QString& scanQuery) {
    if (scanQuery.startsWith(QLatin1Char('"'))) return scanQuery;
    const qsizetype slash = scanQuery.indexOf(QLatin1Char('/'));
    const QString term = slash < 0 ? scanQuery : scanQuery.left(slash);
    return ScanTermQuery(HexToText(term), scanQuery);
}
