// Batch arithmetic: which Present the next and previous batch of one
// connection send and how its tables move; the jump number; the connections
// of a host-tree node; the scan query of a new page.
#include "config/host_chooser.h"
#include "query/term_encoding.h"
#include "search/search_batches.h"

#include <gtest/gtest.h>

namespace {

// A connection's tables from its hits (entry 0 first: the connection total of
// a multi-database connection, unused for one database) and batch ranges.
ConnectionBatches Tables(const QList<int>& hits, const QList<int>& first, const QList<int>& last) {
    // Each list carries entry 0 besides one entry per database, so the number of databases is the
    // list length less one: {0, 25} makes one database and {67, 25, 30, 12} makes three. The
    // forward and backward marks stay as Empty() leaves them, and the three lists of a case must
    // have the same length.
    ConnectionBatches t = ConnectionBatches::Empty(int(hits.size()) - 1);
    t.hits = hits;
    t.first = first;
    t.last = last;
    return t;
}

// One row of the next-batch table. With one database the hit count stands in entry 1 but the held
// range in entry 0; with several, entry n holds both for database n and entry 0 holds the total of
// the hits. An empty want means that no Present is sent.
struct NextCase {
    const char* name;
    QList<int> hits, first, last;
    int jump;
    QString database;
    BatchPresent want;
    QList<bool> forward;  // forward marks afterwards, entry 0 first
};

// A batch starts one past the last held record, or at the jump number if that is not 0, and is cut
// at the end of the hits: 25 hits held to 20 give start 21, count 5. An unknown database name, or
// a start past the hits, sends nothing.
TEST(SearchBatches, NextBatchTable) {
    const QString abc = QStringLiteral("A,B,C");
    // The databases of one connection share a combined set, so a later database's start is moved
    // by the hits before it. With 25/30/12 hits, each held to 10, the first range is 11,10, the
    // second starts at 25+11=36 and the third at 25+30+11=66 with its last 2 records. The first
    // database that has records to fetch supplies start and count; the others go into ranges as
    // "(start,count)" joined by ";".
    const QList<NextCase> cases = {
        {"one database, 25 hits, held 1-10", {0, 25}, {1, 0}, {10, 0}, 0, {}, {true, 11, 10, {}}, {true, false}},
        {"one database, last batch is short", {0, 25}, {11, 0}, {20, 0}, 0, {}, {true, 21, 5, {}}, {true, false}},
        {"one database, held to the end", {0, 25}, {21, 0}, {25, 0}, 0, {}, {}, {false, false}},
        {"one database of 40,000 hits pages past 32,767",
         {0, 40000},
         {32761, 0},
         {32770, 0},
         0,
         {},
         {true, 32771, 10, {}},
         {true, false}},
        {"one database of 40,000 hits: the last batch", {0, 40000}, {39981, 0}, {39990, 0}, 0, {}, {true, 39991, 10, {}},
         {true, false}},
        {"jump to 15 of 25", {0, 25}, {1, 0}, {10, 0}, 15, {}, {true, 15, 10, {}}, {true, false}},
        {"jump to 16 of 25", {0, 25}, {1, 0}, {10, 0}, 16, {}, {true, 16, 10, {}}, {true, false}},
        {"jump past the hits", {0, 25}, {1, 0}, {10, 0}, 26, {}, {}, {false, false}},
        {"three databases 25/30/12, each held 1-10",
         {67, 25, 30, 12},
         {0, 1, 1, 1},
         {0, 10, 10, 10},
         0,
         {},
         {true, 11, 10, QStringLiteral("(36,10);(66,2)")},
         {true, true, true, true}},
        {"only database 2 has records left",
         {28, 0, 25, 3},
         {0, 0, 1, 1},
         {0, 0, 10, 3},
         0,
         {},
         {true, 11, 10, {}},
         {true, false, true, false}},
        {"named database A alone",
         {67, 25, 30, 12},
         {0, 1, 1, 1},
         {0, 10, 10, 10},
         0,
         QStringLiteral("A"),
         {true, 11, 10, {}},
         {true, true, false, false}},
        {"named database C starts at its place in the combined set",
         {67, 25, 30, 12},
         {0, 1, 1, 1},
         {0, 10, 10, 10},
         0,
         QStringLiteral("C"),
         {true, 66, 2, {}},
         {true, false, false, true}},
        {"a database the connection does not have",
         {67, 25, 30, 12},
         {0, 1, 1, 1},
         {0, 10, 10, 10},
         0,
         QStringLiteral("D"),
         {},
         {false, false, false, false}},
        {"jump to 15 over 25/10/40: database 2 has nothing from 15 on",
         {75, 25, 10, 40},
         {0, 1, 1, 1},
         {0, 10, 10, 10},
         15,
         {},
         {true, 15, 10, QStringLiteral("(50,10)")},
         {true, true, false, true}},
        {"multi-database counts past 32,767 stay whole",
         {45000, 40000, 5000},
         {0, 32761, 1},
         {0, 32770, 10},
         0,
         {},
         {true, 32771, 10, QStringLiteral("(40011,10)")},
         {true, true, true}},
    };
    for (const NextCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionBatches t = Tables(c.hits, c.first, c.last);
        // The batch size is 10 throughout. The name list is passed only for a connection with
        // several databases; for a single one it is empty, and the plan must do without it.
        const BatchPresent p = PlanNextBatch(t, 10, c.jump, t.multi() ? abc : QString(), c.database);
        EXPECT_EQ(p.send, c.want.send);
        // Start, count and ranges are compared only for a Present that is to be sent; for the
        // other rows just the send flag counts.
        if (c.want.send) {
            EXPECT_EQ(p.start, c.want.start);
            EXPECT_EQ(p.count, c.want.count);
            EXPECT_EQ(p.ranges, c.want.ranges);
        }
        // The marks are checked for rows that send nothing too, where every entry must be false.
        // Otherwise entry 0 is true together with the entry of each database that takes part in
        // the request.
        EXPECT_EQ(t.forward, c.forward);
        // The request leaves the positions to the present response.
        EXPECT_EQ(t.first, c.first);
        EXPECT_EQ(t.last, c.last);
    }
}

// Unlike the next-batch rows, these give the ranges expected afterwards, because going back moves
// first and last while the request is planned.
struct PreviousCase {
    const char* name;
    QList<int> hits, first, last;
    QString database;
    BatchPresent want;
    QList<int> firstAfter, lastAfter;
    QList<bool> backward;
};

// The start goes back by ten but not below 1, so a batch held from 5 to 14 goes back to 1-10. A
// database already at record 1 takes no part and keeps its range.
TEST(SearchBatches, PreviousBatchTable) {
    const QString abc = QStringLiteral("A,B,C");
    // With 25/30/30 hits and starts 11/1/21, the first database goes back to 1, the second stays,
    // and the third goes back to 11, which is 25+30+11=66 in the combined set. Naming C alone
    // makes that 66 the start itself, with no ranges, and leaves the entries of A and B as they
    // were.
    const QList<PreviousCase> cases = {
        {"one database, held 11-20", {0, 25}, {11, 0}, {20, 0}, {}, {true, 1, 10, {}}, {1, 0}, {10, 0}, {true, false}},
        {"one database, held 21-25", {0, 25}, {21, 0}, {25, 0}, {}, {true, 11, 10, {}}, {11, 0}, {15, 0}, {true, false}},
        {"after a jump to 5 (held 5-14)", {0, 25}, {5, 0}, {14, 0}, {}, {true, 1, 10, {}}, {1, 0}, {10, 0},
         {true, false}},
        {"at the first batch nothing changes", {0, 25}, {1, 0}, {10, 0}, {}, {}, {1, 0}, {10, 0}, {false, false}},
        {"40,000 hits go back past 32,767", {0, 40000}, {32771, 0}, {32780, 0}, {}, {true, 32761, 10, {}},
         {32761, 0}, {32770, 0}, {true, false}},
        {"three databases 25/30/30, starts 11/1/21",
         {85, 25, 30, 30},
         {0, 11, 1, 21},
         {0, 20, 10, 30},
         {},
         {true, 1, 10, QStringLiteral("(66,10)")},
         {0, 1, 1, 11},
         {0, 10, 10, 20},
         {true, true, false, true}},
        {"named database C alone",
         {85, 25, 30, 30},
         {0, 11, 1, 21},
         {0, 20, 10, 30},
         QStringLiteral("C"),
         {true, 66, 10, {}},
         {0, 11, 1, 11},
         {0, 20, 10, 20},
         {true, false, false, true}},
        {"named database at its first batch",
         {85, 25, 30, 30},
         {0, 11, 1, 21},
         {0, 20, 10, 30},
         QStringLiteral("B"),
         {},
         {0, 11, 1, 21},
         {0, 20, 10, 30},
         {false, false, false, false}},
        {"a database the connection does not have",
         {85, 25, 30, 30},
         {0, 11, 1, 21},
         {0, 20, 10, 30},
         QStringLiteral("D"),
         {},
         {0, 11, 1, 21},
         {0, 20, 10, 30},
         {false, false, false, false}},
    };
    for (const PreviousCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionBatches t = Tables(c.hits, c.first, c.last);
        const BatchPresent p = PlanPreviousBatch(t, 10, t.multi() ? abc : QString(), c.database);
        EXPECT_EQ(p.send, c.want.send);
        if (c.want.send) {
            EXPECT_EQ(p.start, c.want.start);
            EXPECT_EQ(p.count, c.want.count);
            EXPECT_EQ(p.ranges, c.want.ranges);
        }
        // Compared for rows without a Present as well: a request that is not sent must leave both
        // range lists unchanged.
        EXPECT_EQ(t.first, c.firstAfter);
        EXPECT_EQ(t.last, c.lastAfter);
        EXPECT_EQ(t.backward, c.backward);
    }
}

// Positions count from 1 to match the entries of the batch tables, where entry 0 is not a
// database; 0 therefore means not found. An empty list counts as one empty item, so an empty name
// is found at 1.
TEST(SearchBatches, FindDatabasePositionTable) {
    const struct {
        QString list, name;
        int want;
    } cases[] = {
        {QStringLiteral("a,b,c"), QStringLiteral("c"), 3},
        {QStringLiteral("a,b,c"), QStringLiteral("a"), 1},
        {QStringLiteral("a,b,c"), QStringLiteral("B"), 0},    // case counts
        {QStringLiteral("a, b, c"), QStringLiteral("b"), 0},  // no trimming
        {QStringLiteral("a,b,a"), QStringLiteral("a"), 1},    // the first equal item wins
        {QString(), QString(), 1},
        {QString(), QStringLiteral("a"), 0},
        {QStringLiteral("demo_cn"), QStringLiteral("demo_cn"), 1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindDatabasePosition(c.list, c.name), c.want) << qPrintable(c.list + "|" + c.name);
}

// The text is read as a decimal number, rounded, and only then held against the range 1 to
// 2147483647. So "0.4" becomes 0 and is out of range, and "1e300" is a number but too large, while
// "inf" is no number at all. Blanks around the number are allowed, blanks inside it are not.
TEST(SearchBatches, JumpNumberTable) {
    using K = JumpNumber;
    const struct {
        QString text;
        JumpNumber want;
    } cases[] = {
        {QStringLiteral("15"), {K::Ok, 15}},
        {QStringLiteral(" 16 "), {K::Ok, 16}},
        {QStringLiteral("+3"), {K::Ok, 3}},
        {QStringLiteral("2.5"), {K::Ok, 2}},  // a half goes to the even number
        {QStringLiteral("3.5"), {K::Ok, 4}},
        {QStringLiteral("1e1"), {K::Ok, 10}},
        {QStringLiteral("2147483647"), {K::Ok, 2147483647}},
        {QString(), {K::Blank, 0}},
        {QStringLiteral("   "), {K::Blank, 0}},
        {QStringLiteral("abc"), {K::NotNumber, 0}},
        {QStringLiteral("1 2"), {K::NotNumber, 0}},
        {QStringLiteral("inf"), {K::NotNumber, 0}},
        {QStringLiteral("0"), {K::OutOfRange, 0}},
        {QStringLiteral("-4"), {K::OutOfRange, 0}},
        {QStringLiteral("0.4"), {K::OutOfRange, 0}},
        {QStringLiteral("2147483648"), {K::OutOfRange, 0}},
        {QStringLiteral("1e300"), {K::OutOfRange, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseJumpNumber(c.text), c.want) << qPrintable(c.text);
}

TEST(SearchBatches, ScopeOfNodeTable) {
    // root; host X with databases of connections 0, 0 (a multi-database
    // connection) and host Y with connection 1.
    HostTreeNodes nodes;
    // The last argument of addChild differs by level: a host node gets its character set, a
    // database node the number of its connection as text. A and B share "0", which makes them two
    // databases of one connection.
    const int root = nodes.addRoot(QStringLiteral("host & database"));
    const int x = nodes.addChild(root, QStringLiteral("X"), QStringLiteral("GBK"));
    const int a = nodes.addChild(x, QStringLiteral("A"), QStringLiteral("0"));
    nodes.addChild(x, QStringLiteral("B"), QStringLiteral("0"));
    const int y = nodes.addChild(root, QStringLiteral("Y"), QStringLiteral("utf-8"));
    const int c = nodes.addChild(y, QStringLiteral("C"), QStringLiteral("1"));

    // The 2 matches the connections 0 and 1 used in the tree. The root yields both, in ascending
    // order.
    const BatchScope r = ScopeOfNode(nodes, root, 2);
    EXPECT_EQ(r.kind, BatchScope::Root);
    EXPECT_EQ(r.connections, (QList<int>{0, 1}));
    const BatchScope hx = ScopeOfNode(nodes, x, 2);
    EXPECT_EQ(hx.kind, BatchScope::Host);
    EXPECT_EQ(hx.connections, QList<int>{0});  // two databases of one connection count once
    const BatchScope da = ScopeOfNode(nodes, a, 2);
    EXPECT_EQ(da.kind, BatchScope::Database);
    EXPECT_EQ(da.connections, QList<int>{0});
    // A database node also gives its name, which narrows the batch to that database although its
    // connection serves B too.
    EXPECT_EQ(da.database, QStringLiteral("A"));
    EXPECT_EQ(ScopeOfNode(nodes, c, 2).connections, QList<int>{1});
    // The tree has six nodes, so 99 names none of them and the scope is None.
    EXPECT_EQ(ScopeOfNode(nodes, 99, 2).kind, BatchScope::None);
}

// Only the term is replaced; everything from the "/" that ends the old term is kept. The new term
// comes out quoted even where the old one was hex, and quotes inside it are escaped with a
// backslash.
TEST(SearchBatches, ScanTermQueryKeepsTheAttributesOfTheQuerySent) {
    const struct {
        QString term, query, want;
    } cases[] = {
        {QStringLiteral("中国"), QStringLiteral("\"中\"/4////"), QStringLiteral("\"中国\"/4////")},
        // A quoted term may hold "/": the attributes start after it.
        {QStringLiteral("b"), QStringLiteral("\"a/x\"/21////"), QStringLiteral("\"b\"/21////")},
        // A hex term (Unicode connection) ends at its first "/".
        {QStringLiteral("鲁迅"), QStringLiteral("E4B8AD/4////"), QStringLiteral("\"鲁迅\"/4////")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"x\"/4////"), QStringLiteral("\"say \\\"hi\\\"\"/4////")},
    };
    for (const auto& c : cases) EXPECT_EQ(ScanTermQuery(c.term, c.query), c.want);
}

}  // namespace

namespace {

// The hex form is made with TermToHex rather than written out, so the two functions are tested as
// inverses for UTF-8. A query whose term is already quoted must come back unchanged, including the
// "/" inside its quotes.
TEST(SearchBatches, PlainScanQueryReadsAHexTermBack) {
    const QString hex = TermToHex(QStringLiteral("鲁迅"), QStringLiteral("utf-8"));
    EXPECT_EQ(PlainScanQuery(hex + QStringLiteral("/4////")), QStringLiteral("\"鲁迅\"/4////"));
    EXPECT_EQ(PlainScanQuery(QStringLiteral("\"a/b\"/21////")), QStringLiteral("\"a/b\"/21////"));
}

}  // namespace
