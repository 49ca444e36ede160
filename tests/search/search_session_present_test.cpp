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
    FakeHost host;
    SearchSession s{host};
    explicit PresentFixture(int dbs) {
        s.n_connections = 1;
        s.n_conndbs = {dbs};
        s.str_conncharset = {QStringLiteral("GBK")};
        const int width = dbs > 1 ? dbs + 1 : 1;
        s.n_hits = {QList<int>(dbs + 1, 0)};
        s.n_batchfirst = s.n_batchlast = s.n_received = {QList<int>(width, 0)};
        s.flag_dbforward = s.flag_dbbackward = {QList<bool>(width, false)};
        const int root = s.treenodes.addRoot(QStringLiteral("host & database"));
        const int h = s.treenodes.addChild(root, QStringLiteral("H"));
        for (int k = 1; k <= dbs; ++k) s.treenodes.addChild(h, QStringLiteral("d%1").arg(k), QStringLiteral("0"));
        s.Client(0)->setHostAddress(QStringLiteral("127.0.0.1"));
        s.Client(0)->setTag(ConnState::Initialised);
    }
    QList<int> Shown() const {
        QList<int> out;
        for (const auto& r : host.rows) out << r.shown;
        return out;
    }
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
        PresentFixture f(1);
        SearchSession::Set(f.s.n_hits, 0, 1, 200);
        SearchSession::Set(f.s.flag_dbforward, 0, 0, c.forward);
        SearchSession::Set(f.s.flag_dbbackward, 0, 0, c.backward);
        SearchSession::Set(f.s.n_batchfirst, 0, 0, c.first);
        SearchSession::Set(f.s.n_batchlast, 0, 0, c.last);
        f.s.flag_jump = c.jump ? -1 : 0;
        f.s.n_jumpstart = c.jumpStart;
        f.host.syntheticRows = Repeat(QStringLiteral("d1"), 3);
        f.s.OnPresentResponse(0, 3, 0, 0, {});
        EXPECT_EQ(f.Shown(), c.shown) << c.name;
        EXPECT_EQ(f.Positions().first(), QString::number(c.shown.first())) << c.name;
        EXPECT_EQ(SearchSession::At(f.s.n_batchfirst, 0, 0), c.batchFirst) << c.name;
        EXPECT_EQ(SearchSession::At(f.s.n_batchlast, 0, 0), c.shown.last()) << c.name;
        EXPECT_FALSE(SearchSession::At(f.s.flag_dbforward, 0, 0)) << c.name;
        EXPECT_FALSE(SearchSession::At(f.s.flag_dbbackward, 0, 0)) << c.name;
        EXPECT_EQ(f.s.State(0), ConnState::ResultsPresent) << c.name;
        EXPECT_EQ(f.s.v_hitstext, QStringLiteral("127.0.0.1返回3条/200条记录;")) << c.name;
        // A jump's count text waits for the jump command; the others show at once.
        EXPECT_EQ(f.host.batches.isEmpty(), c.jump) << c.name;
        EXPECT_EQ(f.host.highlighted, 1) << c.name;
    }
}

TEST(SearchSessionPresent, MultiDatabaseRowsShowTheirNumberWithinTheDatabase) {
    PresentFixture f(3);
    f.s.n_hits = {{290, 230, 57, 3}};
    for (int k = 0; k <= 3; ++k) SearchSession::Set(f.s.flag_dbforward, 0, k, true);
    SearchSession::Set(f.s.n_batchlast, 0, 2, 2);  // d2's previous batch ended at 2
    f.host.syntheticRows = {QStringLiteral("d1"), QStringLiteral("d2"), QStringLiteral("d3"), QStringLiteral("elsewhere")};
    f.s.OnPresentResponse(0, 4, 0, 0, {});
    EXPECT_EQ(f.Shown(), (QList<int>{1, 3, 1, 0}));
    EXPECT_EQ(f.Positions(), (QStringList{"1", "233", "288", ""}));
    EXPECT_EQ(f.s.v_hitstext, QStringLiteral("127.0.0.1共返回4条/290条记录;"));
    for (int k = 0; k <= 3; ++k) EXPECT_FALSE(SearchSession::At(f.s.flag_dbforward, 0, k)) << k;
}

TEST(SearchSessionPresent, ADatabaseOutsideThePendingRequestKeepsItsNumbers) {
    PresentFixture f(2);
    f.s.n_hits = {{20, 10, 10}};
    SearchSession::Set(f.s.flag_dbforward, 0, 0, true);
    SearchSession::Set(f.s.flag_dbforward, 0, 2, true);
    f.host.syntheticRows = {QStringLiteral("d1"), QStringLiteral("d2")};
    f.s.OnPresentResponse(0, 2, 0, 0, {});
    EXPECT_EQ(f.Shown(), (QList<int>{0, 1}));
    EXPECT_EQ(f.Positions(), (QStringList{"", "11"}));
}

TEST(SearchSessionPresent, ADownloadForEditingAddsNoCountTextAndNoNumbers) {
    PresentFixture f(1);
    f.s.flag_download = -1;
    SearchSession::Set(f.s.flag_dbforward, 0, 0, true);
    f.s.Timer(0)->start();
    f.host.syntheticRows = {QStringLiteral("d1")};
    f.s.OnPresentResponse(0, 1, 0, 0, {});
    EXPECT_TRUE(f.s.v_hitstext.isEmpty());
    EXPECT_EQ(f.Shown(), QList<int>{0});
    EXPECT_EQ(f.s.flag_download, 0);
    EXPECT_FALSE(f.s.Timer(0)->isActive());
    EXPECT_EQ(f.host.highlighted, 0);
}

TEST(SearchSessionPresent, RefusedBrokenOffAndTransferAnswers) {
    {
        ScopedScriptedPrompts prompts;
        PresentFixture f(1);
        f.s.n_presentmode = 2;
        f.s.OnPresentResponse(0, 0, 0, 13, QStringLiteral("Present request out-of-range"));
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("Present request out-of-range")});
        EXPECT_EQ(f.s.n_presentmode, 0);
        EXPECT_EQ(f.s.State(0), ConnState::Initialised);
        EXPECT_TRUE(f.host.isEnabled(SessionCommand::Search));
    }
    {
        ScopedScriptedPrompts prompts;
        PresentFixture f(1);
        SearchSession::Set(f.s.flag_dbforward, 0, 0, true);
        f.host.syntheticRows = {QStringLiteral("d1")};
        f.s.OnPresentResponse(0, 1, 3, 0, {});
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("服务器127.0.0.1中断")});
        EXPECT_EQ(f.s.State(0), ConnState::NoSession);
        EXPECT_TRUE(f.host.rows.isEmpty());
        EXPECT_FALSE(SearchSession::At(f.s.flag_dbforward, 0, 0));
    }
    {
        PresentFixture f(1);
        QList<int> handed;
        f.s.SetTransferHandler([&](SearchSession&, int conn, int count, int status) { handed << conn << count << status; });
        f.s.n_presentmode = 1;
        f.host.syntheticRows = {QStringLiteral("d1")};
        f.s.OnPresentResponse(0, 1, 0, 0, {});
        EXPECT_EQ(handed, (QList<int>{0, 1, 0}));
        EXPECT_TRUE(f.host.rows.isEmpty());
        EXPECT_TRUE(f.s.v_hitstext.isEmpty());
    }
}
