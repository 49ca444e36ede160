/*
 * Turns a click on a tree node into a listing and an outcome, working from a read-only snapshot of
 * the tree and its connections. The node's place in the tree picks one of three paths: root, host
 * or database leaf. Each path first has the held rows listed through the callbacks and folds the
 * batch ranges of what it lists into one BatchTest. Only then does it ask for the row count, which
 * decides between the no-records text and a count or range, so listing has to come before
 * counting. The right-click text is built separately from the same snapshot and lists nothing.
 */
#include "search/search_tree_clicks.h"

#include "platform/shown_text.h"
#include "search/search_session.h"

#include <QStringList>

namespace {

const QString kNoRecords = QStringLiteral("没有查到记录");

// Entry k of connection c's hits and batch ranges; 0 past the connections and
// past the entries.
const TreeConnectionInfo& Conn(const TreeClickState& s, int c) {
    // Static because a reference is returned: a local would be gone by the time the caller reads
    // it. Its lists are empty, so value(k) on them gives 0.
    static const TreeConnectionInfo none;
    return c >= 0 && c < s.connections.size() ? s.connections.at(c) : none;
}
int Hits(const TreeClickState& s, int c, int k) { return Conn(s, c).hits.value(k); }
int First(const TreeClickState& s, int c, int k) { return Conn(s, c).batchFirst.value(k); }
int Last(const TreeClickState& s, int c, int k) { return Conn(s, c).batchLast.value(k); }

// The batch test of database index j of connection c against its hits at h.
struct BatchTest {
    const TreeClickState& s;
    // Both flags start true and run() only ever clears them, so one instance can be carried across
    // many databases: a single one with more records is enough to clear a flag for the whole
    // click.
    bool atFirst = true;
    bool atLast = true;
    // j picks the batch range and h the hit count; they differ for a one-database connection,
    // which keeps them at 0 and 1.
    void run(int c, int j, int h, bool onlyWithHits) {
        if (onlyWithHits && Hits(s, c, h) <= 0) return;
        // With a batch of 11 to 20 out of 35 hits, 20 < 35 clears atLast and 11 > 1 clears
        // atFirst. With 1 to 8 out of 8, both stay true.
        if (Last(s, c, j) < Hits(s, c, h)) atLast = false;
        if (First(s, c, j) > 1) atFirst = false;
    }
    // Every database of connection c: index 0 against 1 for one database,
    // each database d against itself for several.
    void runConnection(int c, bool onlyWithHits) {
        const int dbs = s.connections.value(c).dbs;
        if (dbs > 1) {
            for (int j = 1; j <= dbs; ++j) run(c, j, j, onlyWithHits);
        } else {
            run(c, 0, 1, onlyWithHits);
        }
    }
};

bool HasResults(const TreeClickState& s, int c) {
    return c >= 0 && c < s.connections.size() && s.connections.at(c).state == ConnState::ResultsPresent;
}

int LeafConnection(const TreeClickState& s, int node) {
    bool ok = false;
    // A tag that is not a number gives -1, which HasResults rejects, so callers need no check of
    // their own.
    const int c = s.nodes.item(node).tag.toInt(&ok);
    return ok ? c : -1;
}

QString Range(int first, int last, int hits) {
    return QStringLiteral("第") + QString::number(first) + QStringLiteral("到") + QString::number(last) +
           QStringLiteral("条/") + QString::number(hits) + QStringLiteral("条");
}

QString CountText(int n) { return QStringLiteral("共有") + QString::number(n) + QStringLiteral("条"); }

void SetBoth(TreeClickOutcome& out, const QString& text) {
    out.batchText = text;
    out.statusText = text;
}

TreeClickOutcome RootClick(const TreeClickState& s, const TreeClickListing& listing) {
    TreeClickOutcome out;
    BatchTest test{s};
    bool anyPresent = false;
    for (int c = 0; c < s.connections.size(); ++c) {
        if (!HasResults(s, c)) continue;
        anyPresent = true;
        const TreeConnectionInfo& conn = s.connections.at(c);
        if (conn.dbs > 1) {
            // Database by database, in the order of the connection's list.  A
            // browse list holds its terms per connection, not per database:
            // they are listed once.
            const QStringList names = conn.databases.split(QLatin1Char(','));
            if (s.scanMode) listing.showDatabase(c, QString());
            for (int j = 1; j <= conn.dbs; ++j) {
                if (!s.scanMode) listing.showDatabase(c, names.value(j - 1));
                test.run(c, j, j, true);
            }
        } else {
            listing.showDatabase(c, QString());
            test.run(c, 0, 1, true);
        }
    }
    // When no connection has results the buttons are left as they were, since the flags would
    // describe nothing.
    if (anyPresent) {
        out.setBatchButtons = true;
        out.atFirst = test.atFirst;
        out.atLast = test.atLast;
    }
    const int n = listing.listedRows();
    if (n > 0) {
        SetBoth(out, CountText(n));
        out.showFirstRow = true;
    } else {
        SetBoth(out, kNoRecords);
    }
    return out;
}

TreeClickOutcome HostClick(const TreeClickState& s, int node, const TreeClickListing& listing) {
    TreeClickOutcome out;
    BatchTest test{s};
    int c = -1;
    bool severalConnections = false;
    bool first = true;
    for (int child : s.nodes.children(node)) {
        const int index = LeafConnection(s, child);
        // Only the previous child is compared, so a connection is listed once as long as its
        // leaves are adjacent: tags 0, 0, 1 list connection 0, then 1. The separate flag is needed
        // because c starts at -1, which is also what an unreadable tag gives.
        if (!first && index == c) continue;  // the same connection as the child before
        if (!first) severalConnections = true;
        first = false;
        // Set before the results test, so after the loop c is the connection walked last, with or
        // without results; the texts below read that one.
        c = index;
        if (!HasResults(s, c)) continue;
        listing.showDatabase(c, QString());
        test.runConnection(c, true);
    }
    // Both commands follow the walk, so a host without results disables both.
    out.setBatchButtons = true;
    out.atFirst = test.atFirst;
    out.atLast = test.atLast;
    const int n = listing.listedRows();
    if (n <= 0) {
        SetBoth(out, kNoRecords);
        return out;
    }
    const int dbs = s.connections.value(c).dbs;
    QString text;
    if (dbs > 1) {
        QStringList items;
        for (int j = 1; j <= dbs; ++j) {
            const int hits = Hits(s, c, j);
            // A database with hits 25 and batch 1 to 10 reads "1--10/25"; one without hits reads
            // "0--0/0", whatever range it holds.
            const QString range = hits == 0 ? QStringLiteral("0--0")
                                            : QString::number(First(s, c, j)) + QStringLiteral("--") +
                                                  QString::number(Last(s, c, j));
            items << range + QLatin1Char('/') + QString::number(hits);
        }
        // Entry 0 is the total over the connection's databases, while the items count from 1.
        text = QStringLiteral("共查询到") + QString::number(Hits(s, c, 0)) + QStringLiteral("条记录，返回") +
               items.join(QLatin1Char(';'));
    } else if (severalConnections) {
        text = CountText(n);
    } else if (Hits(s, c, 1) == 0) {
        text = Range(0, 0, 0);
    } else {
        text = Range(First(s, c, 0), Last(s, c, 0), Hits(s, c, 1));
    }
    SetBoth(out, text);
    out.showFirstRow = true;
    return out;
}

TreeClickOutcome LeafClick(const TreeClickState& s, int node, const TreeClickListing& listing) {
    TreeClickOutcome out;
    const QString d = s.nodes.item(node).text;
    const QString label = IsolatedText(d) + QStringLiteral("上 ");
    const int c = LeafConnection(s, node);
    // Returns before anything is listed and leaves the batch buttons untouched. Only the status
    // text names the database; the batch box gets the bare message.
    if (!HasResults(s, c)) {
        out.batchText = kNoRecords;
        out.statusText = label + kNoRecords;
        return out;
    }
    BatchTest test{s};
    const TreeConnectionInfo& conn = s.connections.at(c);
    if (conn.dbs > 1) {
        listing.showDatabase(c, d);
        // Its place in the connection's database list (0 when absent).
        const int k = int(conn.databases.split(QLatin1Char(',')).indexOf(d)) + 1;
        // Passing false tests the database even without hits; when its entries are all 0, both
        // flags stay true.
        test.run(c, k, k, false);
    } else {
        listing.showDatabase(c, QString());
        test.run(c, 0, 1, false);
    }
    out.setBatchButtons = true;
    out.atFirst = test.atFirst;
    out.atLast = test.atLast;
    const int n = listing.listedRows();
    if (n <= 0) {
        out.batchText = kNoRecords;
        out.statusText = label + kNoRecords;
        return out;
    }
    out.showFirstRow = true;
    // Browse rows are terms, so the text gives their number instead of a batch range over record
    // hits.
    if (s.scanMode) {
        out.batchText = QStringLiteral("共") + QString::number(n) + QStringLiteral("条");
        out.statusText = label + CountText(n);
        return out;
    }
    const int p = conn.dbs > 1 ? LeafPosition(s.nodes, node) : 0;
    // For a single database the range is read at 0 but the hits at 1; for several, both are at the
    // leaf's position.
    const int q = conn.dbs > 1 ? p : 1;
    const QString text = Range(First(s, c, p), Last(s, c, p), Hits(s, c, q));
    out.batchText = text;
    out.statusText = label + text;
    return out;
}

}  // namespace

// Counts from 1 to match the per-database entries of the hit and batch lists, where 0 is the
// connection's total.
int LeafPosition(const HostTreeNodes& nodes, int leaf) {
    const int parent = nodes.item(leaf).parent;
    if (parent < 0) return 0;
    const QList<int> siblings = nodes.children(parent);
    for (int i = 0; i < siblings.size(); ++i)
        if (nodes.item(siblings.at(i)).text == nodes.item(leaf).text) return i + 1;
    return 0;
}

TreeClickOutcome NodeClick(const TreeClickState& state, int node, const TreeClickListing& listing) {
    // An index outside the tree gives the default outcome: empty texts, no highlighted row and no
    // change to the buttons.
    if (node < 0 || node >= state.nodes.count()) return {};
    // Tested before the children, so a root that has none still takes the root path. Any other
    // node without children counts as a database leaf.
    if (state.nodes.item(node).parent < 0) return RootClick(state, listing);
    if (!state.nodes.children(node).isEmpty()) return HostClick(state, node, listing);
    return LeafClick(state, node, listing);
}

std::optional<QString> HostStateText(const TreeClickState& state, int node) {
    if (state.nodes.count() <= 1 || node < 0 || node >= state.nodes.count()) return std::nullopt;
    if (!state.nodes.children(node).isEmpty()) return std::nullopt;
    const int c = LeafConnection(state, node);
    if (c < 0 || c >= state.connections.size()) return std::nullopt;
    const TreeConnectionInfo& conn = state.connections.at(c);
    const QString a = IsolatedText(conn.hostAddress);
    const QString d = IsolatedText(state.nodes.item(node).text);
    if (conn.state == ConnState::NoSession) return QStringLiteral("与服务器") + a + QStringLiteral("连接已断");
    const bool up = conn.state == ConnState::Initialised || conn.state == ConnState::ResultsPresent;
    if (!up) return std::nullopt;
    // Comes before the two state texts, so a connection with a request out reads as communicating
    // even when it already holds results.
    if (conn.timerRunning) return QStringLiteral("正在与服务器") + a + QStringLiteral("通信");
    if (conn.state == ConnState::Initialised) return a + QStringLiteral("的数据库") + d + QStringLiteral("初始化成功");
    const int h = conn.dbs > 1 ? conn.hits.value(LeafPosition(state.nodes, node)) : conn.hits.value(1);
    return a + QStringLiteral("的数据库") + d + QStringLiteral("共查找到记录") + QString::number(h) + QStringLiteral("条");
}
