// SearchSession life cycle against the test server: logins and where their
// passwords go, refused logins and the idle time-out, a version-2 host that
// drops and is reconnected by the next search, closing all connections, and
// the association and error notices of the component.
#include "session_test_support.h"

#include "search/notification_service.h"

#include <gtest/gtest.h>

using namespace stest;
using ztest::TestServer;
using ztest::WaitFor;

namespace {

// The order of the pairs matters: the test for a remembered login turns mempasswd to True by its
// index, 2.
const Values kAskLogin = {{QStringLiteral("checkuser"), QStringLiteral("False")},
                          {QStringLiteral("checkpasswd"), QStringLiteral("False")},
                          {QStringLiteral("mempasswd"), QStringLiteral("False")}};

// UnionCN asks for a login; the server knows demo/demo with rights "cataloger 2".
bool StartLoginServer(TestServer& server, const Values& host = kAskLogin) {
    // The 3 records for "alpha" are there only to give the server a database; the tests that log
    // in through this helper run no search.
    return StartUnionCN(server, QStringLiteral("alpha"), 3, {QStringLiteral("--user"), QStringLiteral("demo:demo:cataloger 2")}, host);
}

}  // namespace

TEST(SearchSessionLife, AnUnrememberedLoginIsKeptForThisRunOnly) {
    // Logins kept for the run are held outside the session object. One left over for UnionCN by an
    // earlier test would be used without asking, and the caption checked below would be missing.
    ForgetRunLogins();
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(StartLoginServer(server));
    // Starting from 0 makes sure that the level 1 expected below was set by this login and not by
    // something before it.
    AppState().n_remotelevel = 0;
    FakeHost host;
    host.logins = {HostLogin{QStringLiteral("demo"), QStringLiteral("demo")}};
    SearchSession s(host);
    s.mnucondefault_Click();
    // The status begins with the address and the database, so the count goes by its ending. The
    // statuses pile up over the test: 1 here means the first set-up is done, and 2 further down
    // means the second.
    ASSERT_TRUE(WaitFor([&] { return CountEnding(host.statuses, QStringLiteral("初始化成功")) == 1; }));
    EXPECT_EQ(host.loginCaptions, QStringList{QStringLiteral("请输入UnionCN的用户名和口令:")});
    // The server was given the rights "cataloger 2", yet the level ends at 1 and the rights name
    // arrives without its number. Do not expect the digit to be copied into the level.
    EXPECT_EQ(AppState().n_remotelevel, 1);
    EXPECT_EQ(RemoteInfo(), QStringLiteral("cataloger"));
    EXPECT_TRUE(prompts.messages().isEmpty());
    // Nothing of the login reached the settings.
    EXPECT_TRUE(fixtures::Host(QStringLiteral("UnionCN"), QStringLiteral("passwd")).isEmpty());
    // With checkpasswd still False, the host record goes on saying that a login has to be asked
    // for, although this run already holds one.
    EXPECT_EQ(fixtures::Host(QStringLiteral("UnionCN"), QStringLiteral("checkpasswd")), QStringLiteral("False"));

    // A second set-up asks nothing and logs in again with the kept login.
    s.mnucondefault_Click();
    ASSERT_TRUE(WaitFor([&] { return CountEnding(host.statuses, QStringLiteral("初始化成功")) == 2; }));
    // Still one caption after two set-ups: the second did not ask. The count of inits below adds
    // that the kept login was really sent, since a set-up without a login would not show a caption
    // either.
    EXPECT_EQ(host.loginCaptions.size(), 1);
    int demoInits = 0;
    // The blank after "demo" in the prefix keeps a longer user name that begins with the same
    // letters out of the count.
    for (const QString& l : server.log())
        if (l.startsWith(QLatin1String("init user=demo "))) ++demoInits;
    EXPECT_EQ(demoInits, 2);
    // Clears the kept login again, so that a later test using UnionCN starts by being asked.
    ForgetRunLogins();
}

TEST(SearchSessionLife, ARememberedLoginIsSavedInTheHostRecord) {
    ForgetRunLogins();
    ScopedScriptedPrompts prompts;
    TestServer server;
    // Works on a copy, as the other login tests need the shared values with mempasswd at False.
    Values remember = kAskLogin;
    remember[2].second = QStringLiteral("True");
    ASSERT_TRUE(StartLoginServer(server, remember));
    FakeHost host;
    host.logins = {HostLogin{QStringLiteral("demo"), QStringLiteral("demo")}};
    SearchSession s(host);
    s.mnucondefault_Click();
    ASSERT_TRUE(WaitFor([&] { return CountEnding(host.statuses, QStringLiteral("初始化成功")) == 1; }));
    // With mempasswd at True the user name and password are written to the host record, and
    // checkpasswd turns from False to True along with them.
    EXPECT_EQ(fixtures::Host(QStringLiteral("UnionCN"), QStringLiteral("passwd")), QStringLiteral("demo"));
    EXPECT_EQ(fixtures::Host(QStringLiteral("UnionCN"), QStringLiteral("username")), QStringLiteral("demo"));
    EXPECT_EQ(fixtures::Host(QStringLiteral("UnionCN"), QStringLiteral("checkpasswd")), QStringLiteral("True"));
    // A login goes to one place only: what was saved in the host record is not also kept among the
    // logins of this run.
    EXPECT_FALSE(RunLoginFor(QStringLiteral("UnionCN")).has_value());
}

TEST(SearchSessionLife, ARefusedLoginShowsTheMessageAndTheFifthTickTimesOut) {
    ForgetRunLogins();
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(StartLoginServer(server));
    FakeHost host;
    // The user exists on the server but the password does not match, so the connect succeeds and
    // it is the init that is refused.
    host.logins = {HostLogin{QStringLiteral("demo"), QStringLiteral("wrong")}};
    SearchSession s(host);
    // Ticks that count from the connect completion on; long enough for the
    // connect and the init to be answered before the first.
    s.SetTimerInterval(300);
    QList<int> ticksLeft;
    // The observer is attached before the set-up, so Timer(0) has to stay the same object through
    // it. It notes the ticks left at each time-out, and the whole list is compared later, which
    // makes one tick too many or too few fail.
    QObject::connect(s.Timer(0), &QTimer::timeout, [&] { ticksLeft << s.Connection(0).IdleTicks(); });
    s.mnucondefault_Click();
    ASSERT_TRUE(WaitFor([&] { return !prompts.messages().isEmpty(); }));
    EXPECT_FALSE(prompts.messages()[0].isEmpty());
    // Stays 0 because no init succeeded; a completed set-up leaves -1 here.
    EXPECT_EQ(s.flag_initdone, 0);
    // A refused login must not be kept for the run, or the next set-up would send the wrong
    // password again without asking.
    EXPECT_FALSE(RunLoginFor(QStringLiteral("UnionCN")).has_value());
    // The refusal has been seen, so the slow ticks are no longer needed. At 20 instead of 300
    // milliseconds, five ticks take about 100 ms rather than 1.5 seconds.
    s.SetTimerInterval(20);
    ASSERT_TRUE(WaitFor([&] { return host.lastStatus() == QStringLiteral("127.0.0.1连接超时"); }));
    // Four ticks count down, the fifth times the connection out.
    EXPECT_EQ(ticksLeft, (QList<int>{3, 2, 1, 0, 0}));
    // The time-out ends like a lost connection: the state falls back to NoSession, the timer stops
    // so that no sixth tick follows, and the user can reconnect but has nothing left to
    // disconnect.
    EXPECT_EQ(s.State(0), ConnState::NoSession);
    EXPECT_FALSE(s.Timer(0)->isActive());
    EXPECT_TRUE(host.isEnabled(SessionCommand::Reconnect));
    EXPECT_FALSE(host.isEnabled(SessionCommand::Disconnect));
    EXPECT_EQ(host.images.last(), QStringLiteral("ravozo.ico"));
}

TEST(SearchSessionLife, AVersion2HostThatDroppedIsReconnectedByTheNextSearch) {
    ScopedScriptedPrompts prompts;
    const QString cn = MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("数据库"), 12, 1);
    // Held by pointer because this server has to be destroyed and started anew in the middle of
    // the test, while the UTF-8 one runs on to the end.
    auto gbk = std::make_unique<TestServer>();
    ASSERT_TRUE(gbk->start({QStringLiteral("--db"), cn, QStringLiteral("--anonymous=guest 3"), QStringLiteral("--version2")}));
    // Noted now because the port cannot be asked for once the server is gone, and the host record
    // written below keeps pointing to it.
    const int gbkPort = gbk->port();
    TestServer utf8;
    ASSERT_TRUE(utf8.start({QStringLiteral("--db"), MakeDatabase(QStringLiteral("demo_us"), QStringLiteral("数据库"), 4, 1, false),
                            QStringLiteral("--anonymous=guest 3")}));
    WriteHost(QStringLiteral("CN2"), gbkPort, QStringLiteral("demo_cn"), {{QStringLiteral("version"), QStringLiteral("2")}});
    WriteHost(QStringLiteral("US"), utf8.port(), QStringLiteral("demo_us"), {{QStringLiteral("language"), QStringLiteral("unicode(UTF-8)")}});
    // The order of the selection gives the connection numbers: CN2 becomes connection 0 and US
    // connection 1. The checks on State(0) and on rows with conn 0 depend on it.
    WriteDefaultSelection({{QStringLiteral("CN2"), {QStringLiteral("demo_cn")}}, {QStringLiteral("US"), {QStringLiteral("demo_us")}}});
    FakeHost host;
    SearchSession s(host);
    ASSERT_TRUE(SetUpAndWait(s, 2));
    host.SetTitleQuery(QStringLiteral("数据库"));
    s.mnuQueryBuilder_Click();
    // Each host adds one piece ending in this text, so two of them mean that both have answered,
    // in whichever order.
    ASSERT_TRUE(WaitFor([&] { return s.v_hitstext.count(QStringLiteral("条记录;")) == 2; }));
    const QString firstQuery = gbk->waitForLine(QStringLiteral("search set=Set1")).section(QStringLiteral(" query="), 1);
    // Without this guard, two missing log lines would give two empty strings, and the comparison
    // of the queries at the end would pass for nothing.
    ASSERT_FALSE(firstQuery.isEmpty());

    // The GBK server goes away and comes back on the same port.
    gbk.reset();
    // The drop must have been noticed before the new server starts. Otherwise the search could
    // still go out on the old connection and the reconnect would not be tested.
    ASSERT_TRUE(WaitFor([&] { return s.State(0) == ConnState::ClosedByServer; }));
    gbk = std::make_unique<TestServer>();
    ASSERT_TRUE(gbk->start({QStringLiteral("--db"), cn, QStringLiteral("--anonymous=guest 3"), QStringLiteral("--version2"),
                            QStringLiteral("--port=%1").arg(gbkPort)}));
    // The host record still names the old port, so a server that came up on another one could not
    // be reached by the reconnect.
    ASSERT_EQ(gbk->port(), gbkPort);

    // Removes the rows of the first search, so that the count of rows below covers the second
    // search alone.
    host.rows.clear();
    s.mnuSearch_Click();
    ASSERT_TRUE(WaitFor([&] { return s.v_hitstext.count(QStringLiteral("条记录;")) == 2; })) << s.v_hitstext.toStdString();
    EXPECT_EQ(s.State(0), ConnState::ResultsPresent);
    int cnRows = 0;
    for (const auto& r : host.rows)
        if (r.conn == 0) ++cnRows;
    // The database holds 12 matching records and one batch brings 10, which is also what the count
    // text says at the end.
    EXPECT_EQ(cnRows, 10);
    // The reconnected host got its own (GBK, quoted) form into Set2.
    const QString again = gbk->waitForLine(QStringLiteral("search set=Set2"));
    EXPECT_EQ(again.section(QStringLiteral(" query="), 1), firstQuery);
    EXPECT_TRUE(s.v_hitstext.contains(QStringLiteral("127.0.0.1返回10条/12条记录;")));
}

TEST(SearchSessionLife, CloseAllSendsCloseAndShowsDisconnected) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(StartUnionCN(server, QStringLiteral("alpha"), 3));
    // This record is meant as a host without a server behind it. It gives the session a second
    // connection, number 1, that never gets as far as being initialised.
    WriteHost(QStringLiteral("Nowhere"), 1, QStringLiteral("x"));
    WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("demo_cn")}}, {QStringLiteral("Nowhere"), {QStringLiteral("x")}}});
    FakeHost host;
    SearchSession s(host);
    s.mnucondefault_Click();
    ASSERT_TRUE(WaitFor([&] { return s.State(0) == ConnState::Initialised; }));
    // Sets by hand a state in which no session is open, so that the disconnect is shown to reset
    // such a connection as well as the initialised one.
    s.Client(1)->setTag(ConnState::LoginCancelled);
    // The set-up may already have laid out the record grid, so only the increase caused by the
    // disconnect is compared.
    const int grids = host.recordGrids;
    s.mnuDisconnect_Click();
    EXPECT_EQ(server.waitForLine(QStringLiteral("close")), QStringLiteral("close reason=0 ref=aa"));
    EXPECT_EQ(host.lastStatus(), QStringLiteral("已断开连接"));
    EXPECT_EQ(host.batches.last(), QStringLiteral("已断开连接"));
    EXPECT_EQ(s.State(0), ConnState::NoSession);
    EXPECT_EQ(s.State(1), ConnState::NoSession);
    // Unlike the idle time-out, which ends with the timer stopped, closing leaves the timer of
    // connection 0 running.
    EXPECT_TRUE(s.Timer(0)->isActive());
    EXPECT_EQ(host.recordGrids, grids + 1);
    EXPECT_FALSE(host.isEnabled(SessionCommand::Search));
    EXPECT_FALSE(host.isEnabled(SessionCommand::QueryBuilder));
    EXPECT_FALSE(host.isEnabled(SessionCommand::Disconnect));
    EXPECT_TRUE(host.isEnabled(SessionCommand::Reconnect));
    // No connection is open: a search reaches nobody.
    host.SetTitleQuery(QStringLiteral("alpha"));
    s.mnuSearch_Click();
    EXPECT_EQ(host.lastStatus(), QStringLiteral("所有主机已断开连接"));
    EXPECT_EQ(s.Sets().Number(), 1);
}

TEST(SearchSessionLife, AssociationStatesAndErrorNotices) {
    ScopedScriptedPrompts prompts;
    FakeHost host;
    SearchSession s(host);
    // The states are set by hand and the handler is called directly, so this test needs no server
    // and no event loop.
    s.Client(0)->setTag(ConnState::Initialised);
    // An orderly close does not touch the state: Initialised stays Initialised.
    s.OnAssociationState(0, ZClient::AssocOrderlyClose);
    EXPECT_EQ(s.State(0), ConnState::Initialised);
    s.Client(0)->setTag(ConnState::RefetchPending);
    // A close by the server replaces even a pending refetch, so the connection does not go on
    // waiting for an answer that cannot come.
    s.OnAssociationState(0, ZClient::AssocClosedByServer);
    EXPECT_EQ(s.State(0), ConnState::ClosedByServer);
    s.Client(0)->setTag(ConnState::Initialised);
    // Code 5 takes a third path: the state becomes NoSession, the timer runs and reconnecting is
    // offered.
    s.OnAssociationState(0, 5);
    EXPECT_EQ(s.State(0), ConnState::NoSession);
    EXPECT_TRUE(s.Timer(0)->isActive());
    EXPECT_TRUE(host.isEnabled(SessionCommand::Reconnect));

    // Code 0 means there is no error, and the text passed with it must not raise a message.
    s.OnErrorNotice(0, 0, QStringLiteral("nothing"));
    EXPECT_TRUE(prompts.messages().isEmpty());
    // For a real error the message box carries both the number and the text of the notice.
    s.OnErrorNotice(0, ZClient::ErrConnectionLost, QStringLiteral("连接断开"));
    ASSERT_EQ(prompts.messages().size(), 1);
    EXPECT_TRUE(prompts.messages()[0].contains(QStringLiteral("10004")));
    EXPECT_TRUE(prompts.messages()[0].contains(QStringLiteral("连接断开")));
}

TEST(SearchSessionLife, AnInitWithANotificationTextGoesThroughTheHook) {
    ScopedScriptedPrompts prompts;
    TestServer server;
    ASSERT_TRUE(StartUnionCN(server, QStringLiteral("alpha"), 3,
                             {QStringLiteral("--anonymous=guest 3"), QStringLiteral("--notice"), QStringLiteral("通知|http://n")}));
    // The notice expected below carries the address sent by the server, not the one stored in this
    // setting.
    SaveSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("NotifyURL"), QStringLiteral("http://notify"));
    // The service the window hands its session records what it is given.
    struct Recorder : NotificationService {
        // Each call is recorded as one string of host address, text and purpose. Comparing the
        // list then checks the arguments and the number of calls at once.
        QStringList seen;
        void CheckInitAnswer(ZClient& client, const QString& text, NotificationPurpose purpose) override {
            seen << client.HostAddress() + QStringLiteral(" ") + text +
                        (purpose == NotificationPurpose::Ordinary ? QStringLiteral("#ordinary") : QStringLiteral("#requested"));
        }
    } service;
    FakeHost host;
    // The session is given a pointer to the service. The service is declared earlier and therefore
    // destroyed later, so the pointer stays valid for as long as the session lives.
    SearchSession s(host, &service);
    s.mnucondefault_Click();
    ASSERT_TRUE(WaitFor([&] { return s.State(0) == ConnState::Initialised; }));
    // The server option separates title and address with a bar, but the hook receives them joined
    // by the character 0x1F. An init answer during the set-up counts as ordinary, not requested.
    EXPECT_EQ(service.seen,
              QStringList{QStringLiteral("127.0.0.1 通知") + QChar(0x1F) + QStringLiteral("http://n#ordinary")});
    EXPECT_TRUE(host.isEnabled(SessionCommand::ViewNotify));
}

TEST(SearchSessionLife, ExitForgetsUnrememberedPasswordsAndEndsTheProgram) {
    // The three records start with checkpasswd at True and differ in mempasswd, so any change on
    // exit comes from that one value. No set-up is run, so their port is not used.
    WriteHost(QStringLiteral("Keep"), 1, QStringLiteral("k"),
              {{QStringLiteral("mempasswd"), QStringLiteral("True")}, {QStringLiteral("checkpasswd"), QStringLiteral("True")}});
    WriteHost(QStringLiteral("Drop"), 1, QStringLiteral("d"),
              {{QStringLiteral("mempasswd"), QStringLiteral("False")}, {QStringLiteral("checkpasswd"), QStringLiteral("True")}});
    // A value that is neither True nor False. It is treated as not remembered: of the three values
    // tried, only "True" keeps the password in use.
    WriteHost(QStringLiteral("Odd"), 1, QStringLiteral("o"),
              {{QStringLiteral("mempasswd"), QStringLiteral("yes")}, {QStringLiteral("checkpasswd"), QStringLiteral("True")}});
    FakeHost host;
    SearchSession s(host);
    host.logins = {HostLogin{QStringLiteral("u"), QStringLiteral("p")}};
    int ended = 0;
    // The exit command reports the end of the program through this hook. Counting here lets the
    // test process live on and shows that it is called exactly once.
    host.programEnd = [&] { ++ended; };
    s.mnuExit_Click();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(fixtures::Host(QStringLiteral("Keep"), QStringLiteral("checkpasswd")), QStringLiteral("True"));
    EXPECT_EQ(fixtures::Host(QStringLiteral("Drop"), QStringLiteral("checkpasswd")), QStringLiteral("False"));
    EXPECT_EQ(fixtures::Host(QStringLiteral("Odd"), QStringLiteral("checkpasswd")), QStringLiteral("False"));
}
