// SearchSession in an authority lookup window against the test union
// catalogue server: the one connection to the authority host, the heading
// query searched into "gf0" and a full batch fetched, the lookup's own query
// command, and a connection that fails.
#include "platform/settings_store.h"
#include "platform/user_prompts.h"
#include "search/authority_host.h"
#include "session_test_support.h"

#include <gtest/gtest.h>

using namespace stest;
using ztest::TestServer;
using ztest::WaitFor;

namespace {

// The window of a lookup, recording what the session asks of it.
class LookupHost : public FakeHost {
public:
    std::deque<std::optional<AuthorityQueryChoice>> choices;  // answers of the query dialog
    int dialogs = 0, toolbars = 0, connectFailures = 0, closes = 0;
    QStringList kinds;

    std::optional<AuthorityQueryChoice> ShowAuthorityQueryDialog() override {
        ++dialogs;
        if (choices.empty()) return std::nullopt;
        auto c = choices.front();
        choices.pop_front();
        return c;
    }
    bool AuthorityQueryChanged(const QString& winstate, const QString& marctype) override {
        kinds << winstate + " " + marctype;
        return true;
    }
    void SetupAuthorityToolbar() override { ++toolbars; }
    void AuthorityConnectFailed() override { ++connectFailures; }
    void CloseWindow() override { ++closes; }
};

QString UsAuthorityDb() {
    return QStringLiteral("demo_usgf=") + BuildPath(QStringLiteral("tools/testserver/data/usauth.mrc")) +
           QStringLiteral(",syntax=usmarc,charset=utf-8,authority");
}

// The authority host UnionGF on the server's port, in `language`.
void WriteAuthorityHost(int port, const QString& language = QStringLiteral("GBK")) {
    SaveSetting(kAppMain, "normhost", "hostname", "UnionGF");
    WriteHost(QStringLiteral("UnionGF"), port, QStringLiteral("demo_gf"), {{"language", language}});
    SaveSetting(kAppMain, "normhost\\cndatabase", "namedb", "demo_gf");
    SaveSetting(kAppMain, "normhost\\cndatabase", "titledb", "demo_gf");
    SaveSetting(kAppMain, "normhost\\usdatabase", "namedb", "demo_usgf");
    SaveSetting(kAppMain, "normhost\\usdatabase", "titledb", "demo_usgf");
}

QStringList LinesStarting(const TestServer& server, const QString& prefix) {
    QStringList out;
    for (const QString& l : server.log())
        if (l.startsWith(prefix)) out << l;
    return out;
}

int TreeCount(const HostTreeNodes& t) { return t.count(); }

}  // namespace

TEST(SearchSessionAuthority, HeadingSearchedIntoGf0AndAFullBatchFetched) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--demo")}));
    WriteAuthorityHost(server.port());
    LookupHost host;
    SearchSession s(host);
    s.winstate = QStringLiteral("gf_default1");
    s.str_RPN_Query = AuthorityHeadingQuery(QStringLiteral("曹雪芹"));
    ASSERT_TRUE(s.StartAuthoritySearch(ReadAuthorityHostSettings(s.winstate, QStringLiteral("cnmarc"))));
    EXPECT_EQ(s.State(0), ConnState::NoSession);
    EXPECT_EQ(s.ConnectionCount(), 1);
    EXPECT_EQ(s.Timer(0)->interval(), s.TimerInterval() / 2);
    EXPECT_EQ(s.str_authdb, "demo_gf");
    // One root, the host, its database.
    ASSERT_EQ(TreeCount(host.lastTree), 3);
    EXPECT_EQ(host.lastTree.item(1).text, "127.0.0.1");
    EXPECT_EQ(host.lastTree.item(2).text, "demo_gf");

    ASSERT_TRUE(WaitFor([&] { return host.rows.size() == 1 && s.State(0) == ConnState::ResultsPresent; }))
        << host.statuses.join('|').toStdString();
    const QStringList searches = LinesStarting(server, "search set=");
    ASSERT_EQ(searches.size(), 1);
    EXPECT_TRUE(searches[0].startsWith("search set=gf0 db=demo_gf ")) << searches[0].toStdString();
    // Use 1016, relation 111; the GBK term (the log shows its bytes) found
    // the one authority record of 曹雪芹.
    EXPECT_TRUE(searches[0].contains("@attr 1=1016 @attr 2=111 ")) << searches[0].toStdString();
    ASSERT_EQ(host.rows.size(), 1);
    EXPECT_TRUE(host.rows[0].record.contains("CALA01200000002"));
    // A full batch, whatever the number of hits.
    EXPECT_EQ(LinesStarting(server, "present set="), QStringList{"present set=gf0 start=1 count=10 ranges=0"});
    EXPECT_EQ(host.rows[0].shown, 1);
    EXPECT_EQ(host.rows[0].db, "demo_gf");
    EXPECT_TRUE(host.statuses.contains(QStringLiteral("127.0.0.1的demo_gf初始化成功")));
    EXPECT_TRUE(host.isEnabled(SessionCommand::QueryBuilder));
    EXPECT_EQ(host.connectFailures, 0);
}

// A term with a "/" and hex-looking text reach a UTF-8 authority host whole.
TEST(SearchSessionAuthority, QuotedTermsReachAUnicodeHostWhole) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--db"), UsAuthorityDb(), QStringLiteral("--anonymous=guest 3")}));
    WriteAuthorityHost(server.port(), QStringLiteral("unicode(UTF-8)"));
    for (const char* term : {"AC/DC (Musical group)", "CAFE"}) {
        LookupHost host;
        SearchSession s(host);
        s.winstate = QStringLiteral("gf_default2");
        s.str_RPN_Query = AuthorityHeadingQuery(QString::fromUtf8(term));
        ASSERT_TRUE(s.StartAuthoritySearch(ReadAuthorityHostSettings(s.winstate, QStringLiteral("usmarc"))));
        ASSERT_TRUE(WaitFor([&] { return host.rows.size() == 1; })) << term << host.statuses.join('|').toStdString();
        EXPECT_TRUE(LinesStarting(server, "search set=gf0 db=demo_usgf ").last().contains(QString::fromUtf8(term)))
            << LinesStarting(server, "search").join('\n').toStdString();
    }
}

TEST(SearchSessionAuthority, QueryCommandConnectsAgainForTheDialogsQuery) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--demo"), QStringLiteral("--db"), UsAuthorityDb()}));
    WriteAuthorityHost(server.port());
    LookupHost host;
    SearchSession s(host);
    s.winstate = QStringLiteral("gf_default1");
    s.str_RPN_Query = AuthorityHeadingQuery(QStringLiteral("鲁迅"));
    ASSERT_TRUE(s.StartAuthoritySearch(ReadAuthorityHostSettings(s.winstate, QStringLiteral("cnmarc"))));
    ASSERT_TRUE(WaitFor([&] { return host.rows.size() == 1; }));

    // Cancelled: nothing changes.
    host.choices.push_back(std::nullopt);
    s.mnuQueryBuilder_Click();
    EXPECT_EQ(host.dialogs, 1);
    EXPECT_EQ(s.winstate, "gf_default1");
    EXPECT_EQ(LinesStarting(server, "init").size(), 1);

    // A subject query on the USMARC database: a new kind and type, the host
    // read again, one root, host and database node.
    host.rows.clear();
    host.choices.push_back(MakeAuthorityQuery(QStringLiteral("AC/DC"), 2, QStringLiteral("usmarc")));
    s.mnuQueryBuilder_Click();
    EXPECT_EQ(s.winstate, "gf_default2");
    EXPECT_EQ(s.str_marctype, "usmarc");
    EXPECT_EQ(host.kinds, QStringList{"gf_default2 usmarc"});
    EXPECT_EQ(s.str_authdb, "demo_usgf");
    EXPECT_EQ(host.toolbars, 1);
    ASSERT_EQ(TreeCount(host.lastTree), 3);
    EXPECT_EQ(host.lastTree.item(2).text, "demo_usgf");
    ASSERT_TRUE(WaitFor([&] { return host.rows.size() == 1; })) << host.statuses.join('|').toStdString();
    EXPECT_EQ(LinesStarting(server, "init").size(), 2);
    EXPECT_TRUE(LinesStarting(server, "search set=gf0").last().contains("AC/DC"))
        << LinesStarting(server, "search").join('\n').toStdString();
    EXPECT_EQ(s.ConnectionCount(), 1);
    EXPECT_EQ(host.closes, 0);

    // Settings that no longer hold: said once, the window closes, nothing connects.
    SaveSetting(kAppMain, "normhost", "hostname", "");
    host.choices.push_back(MakeAuthorityQuery(QStringLiteral("Twain"), 1, QStringLiteral("usmarc")));
    s.mnuQueryBuilder_Click();
    EXPECT_EQ(prompts.messages(), QStringList{"配置表中无缺省主机信息。"});
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(LinesStarting(server, "init").size(), 2);
}

TEST(SearchSessionAuthority, ARefusedConnectionIsReported) {
    ScopedScriptedPrompts prompts;
    WriteAuthorityHost(ztest::FreePort());
    LookupHost host;
    SearchSession s(host);
    s.winstate = QStringLiteral("gf_default1");
    s.str_RPN_Query = AuthorityHeadingQuery(QStringLiteral("曹雪芹"));
    s.StartAuthoritySearch(ReadAuthorityHostSettings(s.winstate, QStringLiteral("cnmarc")));
    ASSERT_TRUE(WaitFor([&] { return host.connectFailures == 1; })) << host.statuses.join('|').toStdString();
    EXPECT_TRUE(host.lastStatus().endsWith(QStringLiteral("连接失败"))) << host.lastStatus().toStdString();
}
