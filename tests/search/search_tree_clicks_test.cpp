// The host tree's clicks on copies of the session's tables: the texts, the
// batch commands and the rows listed for root, host and database clicks, and
// the right click's state texts.
#include "search/search_tree_clicks.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Builds small in-memory trees and connection tables and checks what NodeClick and HostStateText
// answer for them, with no window or server. A Conn describes one connection, and World turns a
// list of them into a TreeClickState plus the rows each connection would list. NodeClick gets that
// state together with World's callbacks, which record every listing call and add up the rows. The
// outcome is then compared with literal texts and flags, and the recorded calls with the expected
// ones.
struct Conn {
    const char* state;
    bool timer;
    int dbs;
    const char* databases;
    // Entry 0 of a connection with several databases is its total and entries 1 on follow the
    // order of the names in databases: 67 = 25 + 30 + 12 in MultiDb. A connection with one
    // database keeps its hits in entry 1 but its batch bounds in entry 0, so {0, 25}, {1}, {10}
    // reads as 1 to 10 of 25.
    QList<int> hits, first, last;
    // Rows held per database name (one-database connections: key "").
    std::map<QString, int> held;
};

struct World {
    TreeClickState state;
    std::map<int, std::map<QString, int>> held;
    QStringList listed;  // "conn:db" per showDatabase call
    int rows = 0;

    // hosts: host text -> list of (leaf text, connection index)
    World(const QList<QPair<QString, QList<QPair<QString, int>>>>& hosts, const QList<Conn>& conns) {
        const int root = state.nodes.addRoot(QStringLiteral("host & database"));
        for (const auto& h : hosts) {
            const int host = state.nodes.addChild(root, h.first);
            // The leaf carries its connection's index as text, which must match a position in
            // conns. The root and the hosts are added without one.
            for (const auto& leaf : h.second) state.nodes.addChild(host, leaf.first, QString::number(leaf.second));
        }
        for (int c = 0; c < conns.size(); ++c) {
            const Conn& x = conns[c];
            state.connections << TreeConnectionInfo{QLatin1String(x.state), x.timer, QStringLiteral("127.0.0.1"), x.dbs,
                                                    QLatin1String(x.databases), x.hits, x.first, x.last};
            held[c] = x.held;
        }
    }
    // The callbacks capture this, so the World must stay alive and in place while the listing is
    // in use. A copied World needs a Listing of its own.
    TreeClickListing Listing() {
        TreeClickListing l;
        // An empty db counts all rows the connection holds; a name counts that database alone. For
        // MultiDb "0:" adds 10 + 10 + 2 = 22, and "0:C" adds 2. Rows under the key "" are reached
        // only by an empty db.
        l.showDatabase = [this](int c, const QString& db) {
            listed << QString::number(c) + QLatin1Char(':') + db;
            for (const auto& [name, n] : held[c])
                if (db.isEmpty() || name == db) rows += n;
        };
        l.listedRows = [this] { return rows; };
        return l;
    }
    // Gives the first node with this text, or -1 when there is none, so texts looked up must be
    // unique within a tree.
    int Node(const QString& text) const {
        for (int i = 0; i < state.nodes.count(); ++i)
            if (state.nodes.item(i).text == text) return i;
        return -1;
    }
};

// One multi-database host: A, B, C of 25, 30 and 12 hits, the second batch held.
World MultiDb() {
    return World({{QStringLiteral("UnionCN"), {{QStringLiteral("A"), 0}, {QStringLiteral("B"), 0}, {QStringLiteral("C"), 0}}}},
                 {Conn{"2", false, 3, "A,B,C", {67, 25, 30, 12}, {0, 11, 11, 11}, {0, 20, 20, 12},
                       {{QStringLiteral("A"), 10}, {QStringLiteral("B"), 10}, {QStringLiteral("C"), 2}}}});
}

TEST(TreeClicks, TextsAndBatchCommands) {
    struct Case {
        const char* name;
        World world;
        QString node;
        // atFirst and atLast are compared only when setButtons is true; otherwise their values in
        // the table have no effect.
        bool setButtons, atFirst, atLast, firstRow;
        QString batch, status;
        QStringList listed;
    };
    const QString root = QStringLiteral("host & database");
    // Connection 1 has state "0" yet holds 5 rows: listing it by mistake would make the root's
    // total 15 instead of 10.
    const World oneDb({{QStringLiteral("UnionCN"), {{QStringLiteral("demo_cn"), 0}}}, {QStringLiteral("Other"), {{QStringLiteral("x"), 1}}}},
                      {Conn{"2", false, 1, "demo_cn", {0, 25}, {1}, {10}, {{QString(), 10}}},
                       Conn{"0", false, 1, "x", {0, 5}, {1}, {5}, {{QString(), 5}}}});
    World scan = oneDb;
    scan.state.scanMode = true;
    World multiScan = MultiDb();
    multiScan.state.scanMode = true;
    // Leaf C stands at 11 to 12 of 12, so it is at the last batch but not the first. The host is
    // at neither end, since A stops at 20 of 25 and B at 20 of 30.
    const QList<Case> cases = {
        {"multi-db leaf C", MultiDb(), QStringLiteral("C"), true, false, true, true, QStringLiteral("第11到12条/12条"),
         QStringLiteral("C上 第11到12条/12条"), {QStringLiteral("0:C")}},
        {"multi-db host", MultiDb(), QStringLiteral("UnionCN"), true, false, false, true,
         QStringLiteral("共查询到67条记录，返回11--20/25;11--20/30;11--12/12"),
         QStringLiteral("共查询到67条记录，返回11--20/25;11--20/30;11--12/12"), {QStringLiteral("0:")}},
        {"multi-db root lists database by database", MultiDb(), root, true, false, false, true,
         QStringLiteral("共有22条"), QStringLiteral("共有22条"),
         {QStringLiteral("0:A"), QStringLiteral("0:B"), QStringLiteral("0:C")}},
        {"root skips a connection without results", oneDb, root, true, true, false, true, QStringLiteral("共有10条"),
         QStringLiteral("共有10条"), {QStringLiteral("0:")}},
        {"one-database host", oneDb, QStringLiteral("UnionCN"), true, true, false, true,
         QStringLiteral("第1到10条/25条"), QStringLiteral("第1到10条/25条"), {QStringLiteral("0:")}},
        {"leaf of a connection without results", oneDb, QStringLiteral("x"), false, true, true, false,
         QStringLiteral("没有查到记录"), QStringLiteral("x上 没有查到记录"), {}},
        {"host without results disables both", oneDb, QStringLiteral("Other"), true, true, true, false,
         QStringLiteral("没有查到记录"), QStringLiteral("没有查到记录"), {}},
        {"browse list of a multi-database host lists its terms once", multiScan, root, true, false, false, true,
         QStringLiteral("共有22条"), QStringLiteral("共有22条"), {QStringLiteral("0:")}},
        {"browse list leaf", scan, QStringLiteral("demo_cn"), true, true, false, true, QStringLiteral("共10条"),
         QStringLiteral("demo_cn上 共有10条"), {QStringLiteral("0:")}},
    };
    // Taken by value because Listing changes the World, and the table is const.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const TreeClickOutcome out = NodeClick(c.world.state, c.world.Node(c.node), c.world.Listing());
        EXPECT_EQ(out.setBatchButtons, c.setButtons);
        if (c.setButtons) {
            EXPECT_EQ(out.atFirst, c.atFirst);
            EXPECT_EQ(out.atLast, c.atLast);
        }
        EXPECT_EQ(out.showFirstRow, c.firstRow);
        EXPECT_EQ(out.batchText, c.batch);
        EXPECT_EQ(out.statusText, c.status);
        // Compares order and number of calls too, so a connection listed twice fails even if the
        // texts agree.
        EXPECT_EQ(c.world.listed, c.listed);
    }
}

TEST(TreeClicks, HostItemsAndHostsOfSeveralConnections) {
    // Database B without hits reads 0--0; it does not count for the commands.
    World ab({{QStringLiteral("H"), {{QStringLiteral("A"), 0}, {QStringLiteral("B"), 0}}}},
             {Conn{"2", false, 2, "A,B", {25, 25, 0}, {0, 1, 0}, {0, 10, 0}, {{QStringLiteral("A"), 10}}}});
    TreeClickOutcome out = NodeClick(ab.state, ab.Node(QStringLiteral("H")), ab.Listing());
    // A's batch 1 to 10 of 25 alone decides the flags below: it starts at 1, and 10 is short of
    // 25.
    EXPECT_EQ(out.batchText, QStringLiteral("共查询到25条记录，返回1--10/25;0--0/0"));
    EXPECT_TRUE(out.atFirst);
    EXPECT_FALSE(out.atLast);

    // Three databases, each on its own connection: the host counts its rows,
    // and each connection is listed once.
    World three({{QStringLiteral("H"), {{QStringLiteral("a"), 0}, {QStringLiteral("b"), 1}, {QStringLiteral("c"), 2}}}},
                {Conn{"2", false, 1, "a", {0, 3}, {1}, {3}, {{QString(), 3}}},
                 Conn{"2", false, 1, "b", {0, 4}, {1}, {4}, {{QString(), 4}}},
                 Conn{"2", false, 1, "c", {0, 30}, {11}, {20}, {{QString(), 10}}}});
    out = NodeClick(three.state, three.Node(QStringLiteral("H")), three.Listing());
    // 3 + 4 + 10 rows. Connections 0 and 1 show their whole results, so it is connection 2, at 11
    // to 20 of 30, that keeps both flags false.
    EXPECT_EQ(out.statusText, QStringLiteral("共有17条"));
    EXPECT_FALSE(out.atFirst);
    EXPECT_FALSE(out.atLast);
    EXPECT_EQ(three.listed, (QStringList{QStringLiteral("0:"), QStringLiteral("1:"), QStringLiteral("2:")}));

    // A one-database host whose search found nothing.
    World none({{QStringLiteral("H"), {{QStringLiteral("a"), 0}}}}, {Conn{"2", false, 1, "a", {0, 0}, {0}, {0}, {{QString(), 1}}}});
    // The text comes from the bounds and hits, all 0, and not from the one row held.
    EXPECT_EQ(NodeClick(none.state, none.Node(QStringLiteral("H")), none.Listing()).batchText,
              QStringLiteral("第0到0条/0条"));
}

TEST(TreeClicks, ClickingTwiceGivesTheSameOutcome) {
    World w = MultiDb();
    const int c = w.Node(QStringLiteral("C"));
    const TreeClickOutcome a = NodeClick(w.state, c, w.Listing());
    // The row count is never reset by Listing; without this the second click would see 4 rows for
    // C instead of 2.
    w.rows = 0;
    const TreeClickOutcome b = NodeClick(w.state, c, w.Listing());
    EXPECT_EQ(a.statusText, b.statusText);
    EXPECT_EQ(a.atFirst, b.atFirst);
}

TEST(TreeClicks, RightClickStateTexts) {
    struct Case {
        const char* state;
        bool timer;
        const char* leaf;
        // nullopt means no text is given at all, which differs from an empty text.
        std::optional<QString> text;
    };
    // State "0" wins over a running timer, while the timer wins over "1" and "2". B's 30 is hits
    // entry 2, as B is the second name.
    const Case cases[] = {
        {"0", false, "A", QStringLiteral("与服务器127.0.0.1连接已断")},
        {"0", true, "A", QStringLiteral("与服务器127.0.0.1连接已断")},
        {"1", true, "A", QStringLiteral("正在与服务器127.0.0.1通信")},
        {"2", true, "B", QStringLiteral("正在与服务器127.0.0.1通信")},
        {"1", false, "A", QStringLiteral("127.0.0.1的数据库A初始化成功")},
        {"2", false, "B", QStringLiteral("127.0.0.1的数据库B共查找到记录30条")},
        {"3", false, "A", std::nullopt},
        {"-1", false, "A", std::nullopt},
        {"", false, "A", std::nullopt},
    };
    for (const Case& c : cases) {
        // A fresh World for each case, since its state and timer are overwritten.
        World w = MultiDb();
        w.state.connections[0].state = QLatin1String(c.state);
        w.state.connections[0].timerRunning = c.timer;
        EXPECT_EQ(HostStateText(w.state, w.Node(QLatin1String(c.leaf))), c.text) << c.state << c.timer;
    }
    World one({{QStringLiteral("UnionCN"), {{QStringLiteral("demo_cn"), 0}}}},
              {Conn{"2", false, 1, "demo_cn", {0, 25}, {1}, {10}, {}}});
    EXPECT_EQ(HostStateText(one.state, one.Node(QStringLiteral("demo_cn"))),
              QStringLiteral("127.0.0.1的数据库demo_cn共查找到记录25条"));
    // Nodes with children give nothing, nor does a tree of its root alone.
    EXPECT_EQ(HostStateText(one.state, one.Node(QStringLiteral("UnionCN"))), std::nullopt);
    EXPECT_EQ(HostStateText(one.state, 0), std::nullopt);
    // This root has no children, like a leaf, but names no connection, and the connection table is
    // empty.
    TreeClickState bare;
    bare.nodes.addRoot(QStringLiteral("host & database"));
    EXPECT_EQ(HostStateText(bare, 0), std::nullopt);
}

}  // namespace
