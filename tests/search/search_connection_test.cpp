// A connection's settings and batch entries, and a window's result sets: the
// entries a set-up gives, reads and writes past them, the idle ticks, the
// batch arithmetic's view of the entries; the rotation of set names, the
// stored queries and texts, forgetting and clearing.
#include "search/result_sets.h"
#include "search/search_connection.h"

#include <gtest/gtest.h>

TEST(SearchConnection, ASetUpGivesEntriesForItsDatabasesAndNothingPastThem) {
    const struct {
        int databases;
        int entries;
    } cases[] = {{1, 2}, {2, 3}, {5, 6}, {0, 2}};
    for (const auto& c : cases) {
        SearchConnection conn;
        conn.SetUp(QStringLiteral("utf-8"), 2, c.databases);
        EXPECT_EQ(conn.EntryCount(), c.entries) << c.databases;
        for (int e : {-1, 0, c.entries - 1, c.entries, 99}) {
            const bool inside = e >= 0 && e < c.entries;
            conn.SetHits(e, 10 + e);
            conn.SetBatchFirst(e, 20 + e);
            conn.SetBatchLast(e, 30 + e);
            conn.SetForward(e, true);
            conn.SetBackward(e, true);
            EXPECT_EQ(conn.Hits(e), inside ? 10 + e : 0) << c.databases << ' ' << e;
            EXPECT_EQ(conn.BatchFirst(e), inside ? 20 + e : 0) << c.databases << ' ' << e;
            EXPECT_EQ(conn.BatchLast(e), inside ? 30 + e : 0) << c.databases << ' ' << e;
            EXPECT_EQ(conn.Forward(e), inside) << c.databases << ' ' << e;
            EXPECT_EQ(conn.Backward(e), inside) << c.databases << ' ' << e;
        }
        conn.SetReceived(4);
        EXPECT_EQ(conn.Received(), 4);
        // A new set-up starts every entry from zero.
        conn.SetUp(QStringLiteral("GBK"), 3, c.databases);
        EXPECT_EQ(conn.Hits(1), 0);
        EXPECT_FALSE(conn.Forward(0));
        EXPECT_EQ(conn.Received(), 0);
    }
}

TEST(SearchConnection, AClearedElementHoldsNoHostAndDropsWrites) {
    SearchConnection conn;
    conn.SetUp(QStringLiteral("utf-8"), 2, 3);
    conn.SetWaitingSearch(QStringLiteral("q"), QStringLiteral("Set2"));
    conn.SetHits(0, 9);
    conn.Clear();
    EXPECT_TRUE(conn.Charset().isEmpty());
    EXPECT_EQ(conn.Version(), 0);
    EXPECT_EQ(conn.DatabaseCount(), 1);
    EXPECT_FALSE(conn.MultiDatabase());
    EXPECT_EQ(conn.IdleTicks(), 0);
    EXPECT_FALSE(conn.TakeIdleTick());
    EXPECT_TRUE(conn.WaitingQuery().isEmpty());
    EXPECT_TRUE(conn.WaitingSet().isEmpty());
    EXPECT_EQ(conn.EntryCount(), 0);
    EXPECT_EQ(conn.Hits(0), 0);
    conn.SetReceived(3);
    conn.SetBatchFirst(0, 3);
    EXPECT_EQ(conn.Received(), 0);
    EXPECT_EQ(conn.BatchFirst(0), 0);
    // An element without a component reads no state.
    EXPECT_EQ(conn.Client(), nullptr);
    EXPECT_TRUE(conn.State().isEmpty());
}

TEST(SearchConnection, FourIdleTicksThenTheTimeOut) {
    SearchConnection conn;
    conn.SetUp(QStringLiteral("GBK"), 3, 1);
    QList<int> left;
    while (conn.TakeIdleTick()) left << conn.IdleTicks();
    EXPECT_EQ(left, (QList<int>{3, 2, 1, 0}));
    EXPECT_FALSE(conn.TakeIdleTick());
}

TEST(SearchConnection, TheBatchArithmeticReadsAndWritesBackTheEntries) {
    SearchConnection conn;
    conn.SetUp(QStringLiteral("GBK"), 3, 3);
    const QList<int> hits = {69, 0, 57, 12};
    for (int e = 0; e < hits.size(); ++e) conn.SetHits(e, hits[e]);
    conn.SetBatchFirst(2, 1);
    conn.SetBatchLast(2, 10);
    conn.SetBatchFirst(3, 1);
    conn.SetBatchLast(3, 10);

    ConnectionBatches t = conn.Batches();
    EXPECT_EQ(t.dbs, 3);
    EXPECT_EQ(t.hits, hits);
    const BatchPresent p = PlanNextBatch(t, 10, 0, QStringLiteral("A,B,C"), QString());
    ASSERT_TRUE(p.send);
    EXPECT_EQ(p.start, 11);
    EXPECT_EQ(p.count, 10);
    EXPECT_EQ(p.ranges, QStringLiteral("(68,2)"));
    conn.StoreBatches(t);
    // The marks of the request are written back; hits and ranges move only
    // with the answer.
    EXPECT_TRUE(conn.Forward(0));
    EXPECT_FALSE(conn.Forward(1));
    EXPECT_TRUE(conn.Forward(2));
    EXPECT_TRUE(conn.Forward(3));
    EXPECT_EQ(conn.BatchLast(2), 10);
    EXPECT_EQ(conn.Hits(2), 57);

    // A one-database connection reads its hits at 1 and its range at 0.
    SearchConnection one;
    one.SetUp(QStringLiteral("GBK"), 3, 1);
    one.SetHits(1, 25);
    one.SetBatchLast(0, 10);
    ConnectionBatches u = one.Batches();
    EXPECT_FALSE(u.multi());
    EXPECT_EQ(u.Hits(1), 25);
    const BatchPresent q = PlanNextBatch(u, 10, 0, QStringLiteral("demo"), QString());
    EXPECT_EQ(q, (BatchPresent{true, 11, 10, QString()}));
    one.StoreBatches(u);
    EXPECT_TRUE(one.Forward(0));
}

TEST(ResultSets, NamesRotateThroughSet1ToSet8AndStoreOneQueryAndTextEach) {
    ResultSets sets;
    EXPECT_EQ(sets.Number(), 0);
    QStringList taken;
    for (int k = 1; k <= 10; ++k)
        taken << sets.Take(QStringLiteral("q%1").arg(k), QStringLiteral("t%1").arg(k));
    EXPECT_EQ(taken, (QStringList{"Set1", "Set2", "Set3", "Set4", "Set5", "Set6", "Set7", "Set8", "Set1", "Set2"}));
    EXPECT_EQ(sets.Number(), 2);
    EXPECT_EQ(sets.Names(), (QStringList{"Set1", "Set2", "Set3", "Set4", "Set5", "Set6", "Set7", "Set8"}));
    // A name taken again has its query and text replaced, and they move last.
    ASSERT_EQ(sets.Queries().size(), 8);
    ASSERT_EQ(sets.Texts().size(), 8);
    EXPECT_EQ(sets.StoredQuery(QStringLiteral("Set1")), QStringLiteral("q9"));
    EXPECT_EQ(sets.Queries().last(), (QPair<QString, QString>{QStringLiteral("Set2"), QStringLiteral("q10")}));
    EXPECT_EQ(sets.Texts().last(), (QPair<QString, QString>{QStringLiteral("Set2"), QStringLiteral("t10")}));
    EXPECT_EQ(sets.GetResultSetRpnString(3, QStringLiteral("GBK")), QStringLiteral("q3"));
    EXPECT_TRUE(sets.GetResultSetRpnString(9, QStringLiteral("GBK")).isEmpty());
}

TEST(ResultSets, ForgettingClearingAndRestarting) {
    ResultSets sets;
    for (int k = 1; k <= 3; ++k) sets.Take(QStringLiteral("q%1").arg(k), QStringLiteral("t%1").arg(k));
    sets.Forget(QStringLiteral("Set2"));
    EXPECT_EQ(sets.Names(), (QStringList{"Set1", "Set3"}));
    EXPECT_FALSE(sets.IsStored(QStringLiteral("Set2")));
    for (const auto& e : sets.Texts()) EXPECT_NE(e.first, QStringLiteral("Set2"));
    // A reference to the forgotten set stays for the server to answer.
    EXPECT_EQ(sets.RpnChangeResultSet(QStringLiteral("Set2 Set3 and"), QStringLiteral("GBK")), QStringLiteral("Set2 q3 and"));
    // Clearing forgets every set; the rotation goes on.
    sets.Clear();
    EXPECT_TRUE(sets.Names().isEmpty());
    EXPECT_TRUE(sets.Queries().isEmpty());
    EXPECT_TRUE(sets.Texts().isEmpty());
    EXPECT_EQ(sets.Take(QStringLiteral("q4"), QString()), QStringLiteral("Set4"));
    sets.RestartNumbering();
    EXPECT_EQ(sets.Take(QStringLiteral("q5"), QString()), QStringLiteral("Set1"));
    EXPECT_EQ(sets.Names(), (QStringList{"Set4", "Set1"}));
    // The set of the last search is what the session names it, apart from the rotation.
    EXPECT_TRUE(sets.LastName().isEmpty());
    sets.SetLastName(QStringLiteral("Set1"));
    EXPECT_EQ(sets.LastName(), QStringLiteral("Set1"));
}
