// The present response while browsing, driven directly: batch numbering in
// both directions and in jumps, numbering within and across the databases of
// one connection, downloads for editing, refused and broken-off answers and
// the transfer hand-off.
#include "session_test_support.h"

#include <gtest/gtest.h>

using namespace stest;

namespace {

// A session with one connection over `dbs` databases (names "d1", "d2", ...).
struct PresentFixture {
    // The order of these two members matters: C++ initialises them as declared, and the session is
    // built on the host.
    FakeHost host;
    SearchSession s{host};
    explicit PresentFixture(int dbs) {
        s.SetConnectionCount(1);
        s.Element(0)->SetUp(QStringLiteral("GBK"), 3, dbs);
        // The databases hang below the host node in the order d1, d2, ..., and that order matches
        // entries 1, 2, ... of the connection. A row whose database is not in this tree gets no
        // number.
        const int root = s.treenodes.addRoot(QStringLiteral("host & database"));
        const int h = s.treenodes.addChild(root, QStringLiteral("H"));
        for (int k = 1; k <= dbs; ++k) s.treenodes.addChild(h, QStringLiteral("d%1").arg(k), QStringLiteral("0"));
        s.Client(0)->setHostAddress(QStringLiteral("127.0.0.1"));
        // Puts the connection where a finished login would have left it, so that answers can be
        // fed in without a server.
        s.Client(0)->setTag(ConnState::Initialised);
    }
    SearchConnection& c() { return *s.Element(0); }
    // Entry 0 holds the total of the connection and entry k the hits of database k, as in {20, 10,
    // 10}.
    void SetHits(const QList<int>& hits) {
        for (int e = 0; e < hits.size(); ++e) c().SetHits(e, hits[e]);
    }
    // The number shown for each row, counted within its database; 0 stands for a row that was not
    // numbered.
    QList<int> Shown() const {
        QList<int> out;
        for (const auto& r : host.rows) out << r.shown;
        return out;
    }
    // The place of each row in the combined result set of the connection, as text; empty for a row
    // without a number.
    QStringList Positions() const {
        QStringList out;
        for (const auto& r : host.rows) out << r.position;
        return out;
    }
};

QStringList Repeat(const QString& db, int n) { return QStringList(n, db); }

}  // namespace

TEST(SearchSessionPresent, OneDatabaseBatchesCountOnFromTheirBounds) {
    const struct {
        const char* name;
        bool forward, backward, jump;
        int first, last, jumpStart;
        QList<int> shown;
        int batchFirst;
    } cases[] = {
        {"first batch", true, false, false, 0, 0, 0, {1, 2, 3}, 1},
        {"next batch after 10", true, false, false, 1, 10, 0, {11, 12, 13}, 11},
        {"previous batch back to 1", false, true, false, 1, 30, 0, {1, 2, 3}, 1},
        {"jump to 50", false, false, true, 0, 0, 50, {50, 51, 52}, 50},
    };
    for (const auto& c : cases) {
        // A new fixture for each case, because an answer uses up the direction flags and moves the
        // bounds of the batch.
        PresentFixture f(1);
        // With a single database the hits are read from entry 1, while the flags and the bounds of
        // the batch are kept in entry 0.
        f.c().SetHits(1, 200);
        f.c().SetForward(0, c.forward);
        f.c().SetBackward(0, c.backward);
        // The bounds as they stand when the answer arrives. Going forward, the rows start after
        // the last one: 10 gives 11 to 13. Going back, they start at the first bound: 1 gives 1 to
        // 3, and the old last place 30 is replaced by 3.
        f.c().SetBatchFirst(0, c.first);
        f.c().SetBatchLast(0, c.last);
        // Flags of this kind use -1 for true. In a jump the rows start at n_jumpstart itself, so
        // 50 gives 50, 51 and 52, whatever the bounds say.
        f.s.flag_jump = c.jump ? -1 : 0;
        f.s.n_jumpstart = c.jumpStart;
        // These rows stand for the records that the answer delivers; their database name is what
        // decides how they are numbered.
        f.host.syntheticRows = Repeat(QStringLiteral("d1"), 3);
        f.s.OnPresentResponse(0, 3, 0, 0, {});
        EXPECT_EQ(f.Shown(), c.shown) << c.name;
        EXPECT_EQ(f.Positions().first(), QString::number(c.shown.first())) << c.name;
        EXPECT_EQ(f.c().BatchFirst(0), c.batchFirst) << c.name;
        EXPECT_EQ(f.c().BatchLast(0), c.shown.last()) << c.name;
        // The direction flags mark a request that is still out, so the answer has to clear them.
        EXPECT_FALSE(f.c().Forward(0)) << c.name;
        EXPECT_FALSE(f.c().Backward(0)) << c.name;
        EXPECT_EQ(f.s.State(0), ConnState::ResultsPresent) << c.name;
        EXPECT_EQ(f.s.v_hitstext, QStringLiteral("127.0.0.1返回3条/200条记录;")) << c.name;
        // A jump's count text waits for the jump command; the others show at once.
        EXPECT_EQ(f.host.batches.isEmpty(), c.jump) << c.name;
        EXPECT_EQ(f.host.highlighted, 1) << c.name;
    }
}

TEST(SearchSessionPresent, MultiDatabaseRowsShowTheirNumberWithinTheDatabase) {
    PresentFixture f(3);
    // The total is the sum of the databases: 230 + 57 + 3 = 290.
    f.SetHits({290, 230, 57, 3});
    for (int k = 0; k <= 3; ++k) f.c().SetForward(k, true);
    f.c().SetBatchLast(2, 2);  // d2's previous batch ended at 2
    // The last name is not in the tree, which stands for a record whose database cannot be told.
    f.host.syntheticRows = {QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3"), QStringLiteral("elsewhere")};
    f.s.OnPresentResponse(0, 4, 0, 0, {});
    // The d2 row goes on from its own last place, 2 + 1 = 3, while d1 and d3 start at 1. The row
    // of unknown origin gets 0.
    EXPECT_EQ(f.Shown(), (QList<int>{1, 3, 1, 0}));
    // The position adds the hits of the databases before it: d2 is at 230 + 3 = 233 and d3 at 230
    // + 57 + 1 = 288.
    EXPECT_EQ(f.Positions(), (QStringList{"1", "233", "288", ""}));
    // The count of 4 includes the row that could not be numbered, and the wording differs from
    // that of a host with one database.
    EXPECT_EQ(f.s.v_hitstext, QStringLiteral("127.0.0.1共返回4条/290条记录;"));
    for (int k = 0; k <= 3; ++k) EXPECT_FALSE(f.c().Forward(k)) << k;
}

TEST(SearchSessionPresent, ADatabaseOutsideThePendingRequestKeepsItsNumbers) {
    PresentFixture f(2);
    f.SetHits({20, 10, 10});
    // Entry 1 is left out on purpose, so the row from d1 was not part of the request and stays
    // without a number. The row from d2 is number 1 in its database and has position 10 + 1 = 11.
    f.c().SetForward(0, true);
    f.c().SetForward(2, true);
    f.host.syntheticRows = {QStringLiteral("d1"), QStringLiteral("d2")};
    f.s.OnPresentResponse(0, 2, 0, 0, {});
    EXPECT_EQ(f.Shown(), (QList<int>{0, 1}));
    EXPECT_EQ(f.Positions(), (QStringList{"", "11"}));
}

TEST(SearchSessionPresent, ADownloadForEditingAddsNoCountTextAndNoNumbers) {
    PresentFixture f(1);
    f.s.flag_download = -1;
    // The flag is set although this is a download, to show that the download decides: the row is
    // not numbered even with a forward request open.
    f.c().SetForward(0, true);
    // Started by hand, so that finding it stopped below proves that the answer stopped it.
    f.s.Timer(0)->start();
    f.host.syntheticRows = {QStringLiteral("d1")};
    f.s.OnPresentResponse(0, 1, 0, 0, {});
    EXPECT_TRUE(f.s.v_hitstext.isEmpty());
    EXPECT_EQ(f.Shown(), QList<int>{0});
    // The download flag covers one answer only; if it stayed set, the next batch would be left
    // without numbers and count text.
    EXPECT_EQ(f.s.flag_download, 0);
    EXPECT_FALSE(f.s.Timer(0)->isActive());
    EXPECT_EQ(f.host.highlighted, 0);
}

TEST(SearchSessionPresent, RefusedBrokenOffAndTransferAnswers) {
    {
        ScopedScriptedPrompts prompts;
        PresentFixture f(1);
        f.s.n_presentmode = 2;
        // No records, but an error code with its text. The text is shown as it came, the present
        // mode goes back to 0, and the connection remains usable for another search.
        f.s.OnPresentResponse(0, 0, 0, 13, QStringLiteral("Present request out-of-range"));
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Present request out-of-range")});
        EXPECT_EQ(f.s.n_presentmode, 0);
        EXPECT_EQ(f.s.State(0), ConnState::Initialised);
        EXPECT_TRUE(f.host.isEnabled(SessionCommand::Search));
    }
    {
        ScopedScriptedPrompts prompts;
        PresentFixture f(1);
        f.c().SetForward(0, true);
        f.host.syntheticRows = {QStringLiteral("d1")};
        // A status of 3 with no error code is taken as a broken-off answer. The record that came
        // with it is not listed, the session counts as lost, and the forward flag is cleared all
        // the same.
        f.s.OnPresentResponse(0, 1, 3, 0, {});
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("服务器127.0.0.1中断")});
        EXPECT_EQ(f.s.State(0), ConnState::NoSession);
        EXPECT_TRUE(f.host.rows.isEmpty());
        EXPECT_FALSE(f.c().Forward(0));
    }
    {
        PresentFixture f(1);
        QList<int> handed;
        f.s.SetTransferHandler([&](SearchSession&, int conn, int count, int status) { handed << conn << count << status; });
        // In present mode 1 the answer belongs to the transfer: the handler gets connection, count
        // and status, and neither the rows nor the count text are touched.
        f.s.n_presentmode = 1;
        f.host.syntheticRows = {QStringLiteral("d1")};
        f.s.OnPresentResponse(0, 1, 0, 0, {});
        EXPECT_EQ(handed, (QList<int>{0, 1, 0}));
        EXPECT_TRUE(f.host.rows.isEmpty());
        EXPECT_TRUE(f.s.v_hitstext.isEmpty());
    }
}
