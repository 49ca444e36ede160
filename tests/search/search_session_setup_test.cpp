// SearchSession set-ups: connections and tables built from the settings, the
// host tree and its lookups, logins, unlisted hosts, stopped set-ups, proxy
// settings and the rights level.
#include "config/host_records.h"
#include "session_test_support.h"

#include <QTimer>

#include <gtest/gtest.h>

using namespace stest;

namespace {

// No server listens here: the set-up itself is what these tests look at.
constexpr int kNoServer = 1;

// Collects the tags of the level-2 nodes, the databases under root and host, in tree order. A
// set-up writes each database's connection number there. Empty tags are kept, so a database
// without a connection still holds its place in the list and tests can compare by position.
QStringList Tags(const HostTreeNodes& t) {
    QStringList out;
    for (int i = 0; i < t.count(); ++i)
        if (t.level(i) == 2) out << t.item(i).tag;
    return out;
}

}  // namespace

TEST(SearchSessionSetup, DefaultSelectionBuildsOneConnectionPerMultiHostAndPerDatabaseOfOthers) {
    ScopedScriptedPrompts prompts;
    // With multiDB "True" the three databases share one connection. Y is written without it and
    // gets a connection for E and another for F, so the total is 1 + 2 = 3.
    WriteHost(QStringLiteral("X"), kNoServer, QStringLiteral("A,B,C"), {{QStringLiteral("multiDB"), QStringLiteral("True")}});
    WriteHost(QStringLiteral("Y"), kNoServer, QStringLiteral("E,F"), {{QStringLiteral("language"), QStringLiteral("unicode(UTF-8)")},
                                                                      {QStringLiteral("version"), QStringLiteral("2")}});
    // Z is selected with no databases and has no record written here. It adds neither a connection
    // nor a message, so Y's connections follow directly on X's.
    WriteDefaultSelection({{QStringLiteral("X"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}},
                           {QStringLiteral("Z"), {}},
                           {QStringLiteral("Y"), {QStringLiteral("E"), QStringLiteral("F")}}});
    FakeHost host;
    SearchSession s(host);
    s.mnucondefault_Click();

    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(s.ConnectionCount(), 3);
    EXPECT_EQ(s.ElementCount(), 3);
    // The tags follow the grouping: A, B and C all name connection 0, E names 1 and F names 2.
    // Tree order and connection order must agree, since a node finds its connection through this
    // number.
    EXPECT_EQ(Tags(s.treenodes), (QStringList{"0", "0", "0", "1", "2"}));
    EXPECT_EQ(EachConnection(s, &SearchConnection::DatabaseCount), (QList<int>{3, 1, 1}));
    EXPECT_EQ(EachConnection(s, &SearchConnection::IdleTicks), (QList<int>{4, 4, 4}));
    // X is written without a version here and comes out as 3, while both connections of Y carry
    // the 2 from its settings.
    EXPECT_EQ(EachConnection(s, &SearchConnection::Version), (QList<int>{3, 2, 2}));
    // X names no language and ends up with GBK. For Y it is enough that both connections agree and
    // differ from GBK, so the test does not depend on how the converted name is spelled.
    const QStringList charsets = EachConnection(s, &SearchConnection::Charset);
    EXPECT_EQ(charsets[0], QStringLiteral("GBK"));
    EXPECT_EQ(charsets[2], charsets[1]);
    EXPECT_NE(charsets[1], QStringLiteral("GBK"));
    EXPECT_EQ(s.GetConnectionDatabases(0), QStringLiteral("A,B,C"));
    EXPECT_EQ(s.GetConnectionDatabases(2), QStringLiteral("F"));
    EXPECT_EQ(s.GetConnectionHost(2), QStringLiteral("Y"));
    // Index 3 is the first one past the table and 7 lies well beyond it. Both readers answer with
    // an empty string, so callers may pass a number that has no connection.
    EXPECT_EQ(s.GetConnectionDatabases(3), QString());
    EXPECT_EQ(s.GetConnectionHost(7), QString());
    // The three-database connection has entries 0..3, the others 0..1.
    EXPECT_EQ(EachConnection(s, &SearchConnection::EntryCount), (QList<int>{4, 2, 2}));
    // Every connection started: NoSession with its timer on; the further
    // connection of Y speaks Y's charset too.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.State(i), ConnState::NoSession) << i;
        EXPECT_TRUE(s.Timer(i)->isActive()) << i;
    }
    EXPECT_TRUE(s.Client(1)->HexTerms());
    EXPECT_TRUE(s.Client(2)->HexTerms());
    EXPECT_FALSE(s.Client(0)->HexTerms());
    EXPECT_EQ(host.lastStatus(), QStringLiteral("正在连接......"));
    // While the connections are still being opened the user can break off, but can neither
    // reconnect nor build a query.
    EXPECT_TRUE(host.isEnabled(SessionCommand::Disconnect));
    EXPECT_FALSE(host.isEnabled(SessionCommand::Reconnect));
    EXPECT_FALSE(host.isEnabled(SessionCommand::QueryBuilder));
    EXPECT_EQ(host.lastTree, s.treenodes);
}

// The entry table has one entry more than the connection has databases, so a single database gives
// entries 0 and 1. The test writes on both sides of that limit, then repeats the set-up on the
// same session.
TEST(SearchSessionSetup, SingleDatabaseConnectionsKeepTwoEntries) {
    ScopedScriptedPrompts prompts;
    WriteHost(QStringLiteral("Y"), kNoServer, QStringLiteral("E,F"));
    WriteDefaultSelection({{QStringLiteral("Y"), {QStringLiteral("E"), QStringLiteral("F")}}});
    FakeHost host;
    SearchSession s(host);
    s.mnucondefault_Click();
    ASSERT_EQ(s.ConnectionCount(), 2);
    // The batch range at entry 0, the hits at entry 1; nothing past them.
    EXPECT_EQ(s.Connection(1).EntryCount(), 2);
    s.Element(1)->SetHits(1, 7);
    // Index 2 is one past the last valid entry, so the write is dropped and the read below gives
    // 0, not 7.
    s.Element(1)->SetBatchLast(2, 7);
    EXPECT_EQ(s.Connection(1).Hits(1), 7);
    EXPECT_EQ(s.Connection(1).BatchLast(2), 0);
    // A second set-up replaces the further elements and reuses element 0.
    ZClient* first = s.Client(0);
    WriteDefaultSelection({{QStringLiteral("Y"), {QStringLiteral("E"), QStringLiteral("F")}}});
    s.mnucondefault_Click();
    // Comparing the pointers shows that the client object of element 0 survives a new set-up.
    // Whatever it held before is therefore still there unless the set-up overwrites it, which is
    // why the login test below plants an old password in it.
    EXPECT_EQ(s.Client(0), first);
    // Two, not three or four: the further element of the first set-up is gone before the new one
    // is counted.
    EXPECT_EQ(s.ElementCount(), 2);
}

TEST(SearchSessionSetup, MoreThanAHundredAndOneConnectionsAreBuilt) {
    ScopedScriptedPrompts prompts;
    QStringList dbs;
    // k runs from 0 to 119, so connection 119 must hold db119. The host is not marked multiDB,
    // which makes every name a connection of its own.
    for (int k = 0; k < 120; ++k) dbs << QStringLiteral("db%1").arg(k);
    WriteHost(QStringLiteral("Big"), kNoServer, dbs.join(QLatin1Char(',')));
    WriteDefaultSelection({{QStringLiteral("Big"), dbs}});
    FakeHost host;
    SearchSession s(host);
    s.mnucondefault_Click();
    ASSERT_EQ(s.ConnectionCount(), 120);
    EXPECT_EQ(s.ElementCount(), 120);
    EXPECT_EQ(s.Connection(119).Charset(), QStringLiteral("GBK"));
    EXPECT_EQ(s.Connection(119).EntryCount(), 2);
    EXPECT_EQ(s.GetConnectionDatabases(119), QStringLiteral("db119"));
    EXPECT_EQ(s.State(119), ConnState::NoSession);
}

// One session runs through all three blocks, so their order matters: the first expects the count
// of a fresh session and the last changes it. Each block has its own prompts object, so it sees
// just its own messages.
TEST(SearchSessionSetup, NothingToSetUpLeavesTheWindowAsItWasOrReports) {
    FakeHost host;
    SearchSession s(host);
    {
        ScopedScriptedPrompts prompts;
        s.mnucondefault_Click();
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("没有缺省设置")});
        // A fresh session already counts one connection. A missing default selection is reported
        // without touching that count.
        EXPECT_EQ(s.ConnectionCount(), 1);
    }
    {
        ScopedScriptedPrompts prompts;
        s.mnuselecthost_Click();
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("主机注册表为空，请用配置窗体添加主机到注册表中")});
    }
    {
        ScopedScriptedPrompts prompts;
        // Unlike the two commands above, this one does change the session when it finds no local
        // host: the connection count drops to 0 and a single tree node remains.
        s.mnuconlocale_Click();
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("请选择主机和数据库")});
        EXPECT_EQ(s.ConnectionCount(), 0);
        EXPECT_EQ(s.treenodes.count(), 1);
        // The element left holds no host and no entries.
        EXPECT_EQ(s.ElementCount(), 1);
        // The count is 0, yet connection 0 can still be read because one element always stays; it
        // answers with empty values.
        EXPECT_TRUE(s.Connection(0).Charset().isEmpty());
        EXPECT_EQ(s.Connection(0).EntryCount(), 0);
    }
}

TEST(SearchSessionSetup, UnlistedHostIsLeftOutWithAMessageNamingIt) {
    ScopedScriptedPrompts prompts;
    WriteHost(QStringLiteral("Known"), kNoServer, QStringLiteral("K1"));
    WriteDefaultSelection({{QStringLiteral("Ghost"), {QStringLiteral("G1"), QStringLiteral("G2")}},
                           {QStringLiteral("known"), {QStringLiteral("K1")}}});
    FakeHost host;
    SearchSession s(host);
    s.mnucondefault_Click();
    // Ghost has two databases but is reported once, so the message belongs to the host and not to
    // each of its databases.
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains(QLatin1String("Ghost")));
    // The listed host (found without regard to case) is connection 0; the
    // unlisted one's databases name no connection.
    ASSERT_EQ(s.ConnectionCount(), 1);
    EXPECT_EQ(s.GetConnectionDatabases(0), QStringLiteral("K1"));
    // Numbering skips G1 and G2: K1 is the third database in the tree but carries "0", because
    // numbers count the connections built and not the nodes.
    EXPECT_EQ(Tags(s.treenodes), (QStringList{"", "", "0"}));
    EXPECT_EQ(s.Client(0)->Port(), kNoServer);
}

// The host list maps a host's name to the key of its record: the set-up reads
// the record under the listed value, and the login names that key.
TEST(SearchSessionSetup, AListedHostIsReadUnderTheKeyItsEntryHolds) {
    ScopedScriptedPrompts prompts;
    const QString listing = QStringLiteral("Hosts\\HostListing");
    SaveSetting(kAppMain, listing, QStringLiteral("Alias"), QStringLiteral("AliasRecord"));
    fixtures::WriteSection(kAppMain, HostSection(QStringLiteral("AliasRecord")),
                           {{QStringLiteral("port"), QStringLiteral("4242")},
                            {QStringLiteral("URL"), QStringLiteral("127.0.0.1")},
                            {QStringLiteral("checkuser"), QStringLiteral("False")},
                            {QStringLiteral("checkpasswd"), QStringLiteral("False")},
                            {QStringLiteral("username"), QStringLiteral("recorded")},
                            {QStringLiteral("database"), QStringLiteral("A1")}});
    // A record under the name itself is not the one read.
    fixtures::WriteSection(kAppMain, HostSection(QStringLiteral("Alias")),
                           {{QStringLiteral("port"), QStringLiteral("1111")},
                            {QStringLiteral("URL"), QStringLiteral("127.0.0.2")},
                            {QStringLiteral("checkuser"), QStringLiteral("True")}});
    // An entry without a value is keyed by its name.
    SaveSetting(kAppMain, listing, QStringLiteral("Bare"), QString());
    // This record has no database value, yet Bare still gets a connection for B1 below: the
    // selection decides which databases are connected.
    fixtures::WriteSection(kAppMain, HostSection(QStringLiteral("Bare")),
                           {{QStringLiteral("port"), QStringLiteral("4343")},
                            {QStringLiteral("URL"), QStringLiteral("127.0.0.1")},
                            {QStringLiteral("checkuser"), QStringLiteral("True")}});
    WriteDefaultSelection({{QStringLiteral("Alias"), {QStringLiteral("A1")}}, {QStringLiteral("Bare"), {QStringLiteral("B1")}}});
    FakeHost host;
    SearchSession s(host);
    // One scripted login is enough for two hosts. Bare has checkuser "True" and opens no dialog,
    // so the caption list below holds a single entry.
    host.logins = {HostLogin{QStringLiteral("u"), QStringLiteral("p")}};
    s.mnucondefault_Click();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(host.loginCaptions, QStringList{QStringLiteral("请输入AliasRecord的用户名和口令:")});
    ASSERT_EQ(s.ConnectionCount(), 2);
    EXPECT_EQ(s.Client(0)->Port(), 4242);
    EXPECT_EQ(s.Client(0)->HostAddress(), QStringLiteral("127.0.0.1"));
    // The name typed in the dialog wins over the "recorded" name in the host's settings.
    EXPECT_EQ(s.Client(0)->UserName(), QStringLiteral("u"));
    EXPECT_EQ(s.Client(1)->Port(), 4343);
}

// Covers both sources of a login. P and Q ask through the dialog, once per host however many
// databases are selected, while R, with checkpasswd "True", takes name and password from its
// record without asking.
TEST(SearchSessionSetup, LoginDialogPerHostAndACancelStopsEveryConnectionOfThatHost) {
    ScopedScriptedPrompts prompts;
    const Values login = {{QStringLiteral("checkuser"), QStringLiteral("False")},
                          {QStringLiteral("username"), QStringLiteral("cat")}};
    WriteHost(QStringLiteral("P"), kNoServer, QStringLiteral("P1,P2"), login);
    WriteHost(QStringLiteral("Q"), kNoServer, QStringLiteral("Q1"), login);
    WriteHost(QStringLiteral("R"), kNoServer, QStringLiteral("R1"),
              {{QStringLiteral("checkuser"), QStringLiteral("False")},
               {QStringLiteral("checkpasswd"), QStringLiteral("True")},
               {QStringLiteral("username"), QStringLiteral("ru")},
               {QStringLiteral("passwd"), QStringLiteral("rp")}});
    WriteDefaultSelection({{QStringLiteral("P"), {QStringLiteral("P1"), QStringLiteral("P2")}},
                           {QStringLiteral("Q"), {QStringLiteral("Q1")}},
                           {QStringLiteral("R"), {QStringLiteral("R1")}}});
    FakeHost host;
    SearchSession s(host);
    // Element 0 holds a password from before: a cancelled login must not send it.
    s.Client(0)->setPassword(QStringLiteral("stale"));
    // The answers are used up in the order of the hosts: the empty one cancels P, the next one
    // logs in to Q.
    host.logins = {std::nullopt, HostLogin{QStringLiteral("qu"), QStringLiteral("qp")}};
    s.mnucondefault_Click();
    EXPECT_EQ(host.loginCaptions, (QStringList{QStringLiteral("请输入P的用户名和口令:"), QStringLiteral("请输入Q的用户名和口令:")}));
    // Cancelled connections keep their places in the table, so P holds 0 and 1, Q is 2 and R is 3.
    ASSERT_EQ(s.ConnectionCount(), 4);
    EXPECT_EQ(s.State(0), ConnState::LoginCancelled);
    EXPECT_EQ(s.State(1), ConnState::LoginCancelled);
    // The timer must stay off as well as the state being set, since a started connection is one in
    // NoSession with its timer running.
    EXPECT_FALSE(s.Timer(0)->isActive());
    EXPECT_FALSE(s.Timer(1)->isActive());
    EXPECT_TRUE(s.Client(0)->Password().isEmpty());
    EXPECT_TRUE(s.Client(1)->Password().isEmpty());
    EXPECT_EQ(s.State(2), ConnState::NoSession);
    EXPECT_EQ(s.Client(2)->UserName(), QStringLiteral("qu"));
    EXPECT_EQ(s.Client(2)->Password(), QStringLiteral("qp"));
    EXPECT_EQ(s.Client(3)->UserName(), QStringLiteral("ru"));
    EXPECT_EQ(s.Client(3)->Password(), QStringLiteral("rp"));
}

// The set-up walks the hosts in tree order and stops at H2, which has no database. H1's two
// connections are already in the tables by then, and H3 is not reached. The test checks that
// counts, tables and tags all describe the same two connections.
TEST(SearchSessionSetup, AStoppedSetUpLeavesTablesMatchingTheConnectionsAndNoStrayTags) {
    ScopedScriptedPrompts prompts;
    WriteHost(QStringLiteral("H1"), kNoServer, QStringLiteral("a,b"));
    WriteHost(QStringLiteral("H2"), kNoServer, QString());
    WriteHost(QStringLiteral("H3"), kNoServer, QStringLiteral("c"));
    FakeHost host;
    // The host dialog tags database nodes with the host's charset, "2052" here.
    host.chooser = [](HostTreeNodes& t) {
        t.clear();
        const int root = t.addRoot(QStringLiteral("host & database"));
        const int h1 = t.addChild(root, QStringLiteral("H1"));
        // The tag starts as a charset and must be replaced by a connection number; left alone,
        // "2052" would be taken for connection 2052.
        t.addChild(h1, QStringLiteral("a"), QStringLiteral("2052"));
        t.addChild(h1, QStringLiteral("b"), QStringLiteral("2052"));
        t.addChild(root, QStringLiteral("H2"));
        const int h3 = t.addChild(root, QStringLiteral("H3"));
        t.addChild(h3, QStringLiteral("c"), QStringLiteral("0"));
        // Returning true lets the set-up go on with the tree built here.
        return true;
    };
    SearchSession s(host);
    s.mnuselecthost_Click();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("The host:H2 has no database")});
    ASSERT_EQ(s.ConnectionCount(), 2);
    EXPECT_EQ(s.ElementCount(), 2);
    EXPECT_EQ(EachConnection(s, &SearchConnection::IdleTicks), (QList<int>{4, 4}));
    EXPECT_EQ(EachConnection(s, &SearchConnection::EntryCount), (QList<int>{2, 2}));
    // Nothing was started, and the database of the host after the stop names
    // no connection (it held "0" from the dialog).
    EXPECT_EQ(s.State(0), ConnState::NotSetUp);
    // An uncleared "0" on c would point it at connection 0, which belongs to database a of H1.
    // Clearing it keeps c from showing another host's results.
    EXPECT_EQ(Tags(s.treenodes), (QStringList{"0", "1", ""}));
    EXPECT_EQ(s.GetConnectionDatabases(0), QStringLiteral("a"));
    // Connect again and the table readers stay inside the tables.
    s.mnuconnect_Click();
    EXPECT_EQ(s.State(1), ConnState::NoSession);
    EXPECT_EQ(s.Element(5), nullptr);
    EXPECT_EQ(s.Connection(5).Hits(9), 0);
    EXPECT_EQ(s.Connection(5).EntryCount(), 0);
    // Here the element exists but entry 9 does not, as the connection has two entries, so the
    // write is dropped.
    s.Element(1)->SetHits(9, 1);
    EXPECT_EQ(s.Connection(1).Hits(9), 0);
}

TEST(SearchSessionSetup, NoDisplayColumnsEmptiesTheTreeAndConnectsNothing) {
    ScopedScriptedPrompts prompts;
    WriteHost(QStringLiteral("Y"), kNoServer, QStringLiteral("E"));
    WriteDefaultSelection({{QStringLiteral("Y"), {QStringLiteral("E")}}});
    FakeHost host;
    host.displayColumns = 0;
    SearchSession s(host);
    s.mnucondefault_Click();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("请先配置显示字段")});
    EXPECT_TRUE(s.treenodes.isEmpty());
    // With the tree emptied no node index is valid any more, so the remembered one has to go back
    // to -1.
    EXPECT_EQ(s.node_batchnode, -1);
    EXPECT_EQ(s.State(0), ConnState::NotSetUp);
    EXPECT_EQ(s.ElementCount(), 1);
    // Two entries, one database plus one, show that the tables are built before the display
    // columns are checked. The check comes before the start, hence NotSetUp above.
    EXPECT_EQ(s.Connection(0).EntryCount(), 2);
}

TEST(SearchSessionSetup, LocalHostSetUpBuildsOneConnection) {
    ScopedScriptedPrompts prompts;
    WriteHost(QStringLiteral("Local"), kNoServer, QStringLiteral("ldb"), {{QStringLiteral("version"), QStringLiteral("2")}});
    // The host name and its database sit in two sections, and the key spelling must match what the
    // set-up reads. The host name leads to the ordinary host record, which is where version 2
    // comes from.
    SaveSetting(kAppMain, QStringLiteral("localehost"), QStringLiteral("hostname"), QStringLiteral("Local"));
    SaveSetting(kAppMain, QStringLiteral("localehost\\cndatabase"), QStringLiteral("databasename"), QStringLiteral("ldb"));
    FakeHost host;
    SearchSession s(host);
    s.mnuconlocale_Click();
    ASSERT_EQ(s.ConnectionCount(), 1);
    EXPECT_EQ(s.GetConnectionDatabases(0), QStringLiteral("ldb"));
    EXPECT_EQ(s.GetConnectionHost(0), QStringLiteral("Local"));
    EXPECT_EQ(EachConnection(s, &SearchConnection::Version), QList<int>{2});
    EXPECT_EQ(s.State(0), ConnState::NoSession);
}

TEST(SearchSessionSetup, ProxySettings) {
    // Expected port 77 means that the port was left as it was. "Yes" has to match in case, so
    // "yes" counts as off. "3128.7" loses its fraction, where rounding would give 3129, and text
    // that is no number gives 0.
    const struct {
        QString protocol, port;
        bool enabled;
        int expectedPort;
    } cases[] = {
        {QStringLiteral("Yes"), QStringLiteral("8080"), true, 8080},
        {QStringLiteral("Yes"), QStringLiteral("3128.7"), true, 3128},
        {QStringLiteral("Yes"), QStringLiteral("port"), true, 0},
        {QStringLiteral("yes"), QStringLiteral("8080"), false, 77},
        {QStringLiteral("Not"), QStringLiteral("8080"), false, 77},
    };
    for (const auto& c : cases) {
        SaveSetting(kAppMain, QStringLiteral("proxy"), QStringLiteral("proxy protocal"), c.protocol);
        SaveSetting(kAppMain, QStringLiteral("proxy"), QStringLiteral("proxy server"), QStringLiteral("px"));
        SaveSetting(kAppMain, QStringLiteral("proxy"), QStringLiteral("port"), c.port);
        SaveSetting(kAppMain, QStringLiteral("proxy"), QStringLiteral("user name"), QStringLiteral("pu"));
        ZClient z;
        // The client starts with the proxy on, so the cases expecting false prove that it is
        // switched off and not merely left at a default.
        z.setProxyEnabled(true);
        z.setProxyPort(77);
        ApplyProxySettings(z);
        EXPECT_EQ(z.ProxyEnabled(), c.enabled) << c.protocol.toStdString();
        EXPECT_EQ(z.ProxyPort(), c.expectedPort) << c.port.toStdString();
        if (c.enabled) {
            EXPECT_EQ(z.ProxyServer(), QStringLiteral("px"));
            EXPECT_EQ(z.ProxyUserName(), QStringLiteral("pu"));
        }
    }
}

// Only a final 3 or 2 changes the level: 3 gives 0 and 2 gives 1. Everything else here falls back
// to 2, including a missing digit, an empty string, digits out of range and "a 3 x", where the 3
// is not at the end.
TEST(SearchSessionSetup, RightsDigitGivesTheEditingLevel) {
    const struct {
        const char* rights;
        int level;
    } cases[] = {{"cataloger 3", 0}, {"cataloger 2", 1}, {"cataloger 1", 2}, {"cataloger 0", 2},
                 {"cataloger 9", 2}, {"cataloger", 2},   {"", 2},            {"a 3 x", 2}};
    for (const auto& c : cases)
        EXPECT_EQ(RemoteLevelForRights(QString::fromUtf8(c.rights)), c.level) << c.rights;
}
