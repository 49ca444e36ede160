// Requests of the search window on a connection that is gone: the real test
// server's process is stopped between two requests, and the second is given
// as a cataloguer gives it (a toolbar key, a double click on a row, the
// query dialog's 浏览).  Each says at once that the connection is gone, or
// connects again and says how that went; the window keeps its rows and its
// commands.  A reconnect whose login is refused says so and gives the
// commands back.
#include "frmqueryresult_fixture.h"

#include "search/zclient.h"
#include "ui_input.h"

#include <QTest>

#include <functional>
#include <ostream>

using namespace swtest;

namespace {

const QString kWord = QStringLiteral("中国");
const QString kGone = QStringLiteral("与服务器127.0.0.1连接已断开，请重新连接");

// How long the window may take to say how a request ended on a loaded machine.
constexpr int kAnswerMs = 60000;

class RequestsOnAGoneConnection : public SearchWindowFixture {
public:
    // A click on the window's toolbar key `key`.
    void ClickKey(const char* key) {
        QWidget* button = ToolButton(*window, key);
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // 建立查询 with `word` typed into 题名, then 查询(&S), or 浏览(B).
    void Query(bool browse, const QString& word = kWord) {
        AnswerModal<frmQuery>([browse, word](frmQuery& dlg) {
            QueryValueCell* cell = dlg.cbosample1[0];
            QTest::mouseClick(cell, Qt::LeftButton);
            PressKey(cell, Qt::Key_A, Qt::ControlModifier);
            TypeText(cell, word);
            QTest::mouseClick(browse ? dlg.cmdscan : dlg.cmdqueryok[0], Qt::LeftButton);
        });
        ClickKey("query");
    }

    // A search (or browse) of kWord, the first page of every connection
    // listed.
    void Listed(bool browse) {
        Query(browse);
        ASSERT_TRUE(ztest::WaitFor([&] { return EveryConnectionListed() && window->mnuQueryBuilder->isEnabled(); },
                                   kAnswerMs))
            << statuses.join('|').toStdString();
    }

    // The server with demo_cn `cn` and, on two connections, demo_us `us`
    // beside it (the default set-up of the demo catalogue); the window
    // opened and every connection initialised.
    void OpenConnected(bool twoConnections, const QString& cn, const QString& us, const QStringList& more = {}) {
        if (twoConnections)
            StartGbkAndUtf8Hosts(cn, us, more);
        else
            StartServer(cn, more);
        OpenWindow();
        ConnectDefault(twoConnections ? 2 : 1, kAnswerMs);
    }

    // UnionCN (demo_cn on the server's `port`) logs in as demo/demo, its
    // password remembered.
    static void RememberDemoLogin(int port) {
        stest::WriteHost(QStringLiteral("UnionCN"), port, QStringLiteral("demo_cn"),
                         {{QStringLiteral("checkuser"), QStringLiteral("False")},
                          {QStringLiteral("username"), QStringLiteral("demo")},
                          {QStringLiteral("passwd"), QStringLiteral("demo")},
                          {QStringLiteral("checkpasswd"), QStringLiteral("True")},
                          {QStringLiteral("mempasswd"), QStringLiteral("True")}});
    }

    // Stops the server's process and waits until each of the window's
    // connections has heard its association end.
    void ServerGoes() {
        server.stop();
        SearchSession& s = window->session();
        ASSERT_TRUE(ztest::WaitFor(
            [&] {
                for (int i = 0; i < s.ConnectionCount(); ++i)
                    if (s.State(i) != ConnState::ClosedByServer) return false;
                return true;
            },
            kAnswerMs));
    }

    // The texts of the listed rows' first columns.
    QStringList Listing() {
        QStringList out;
        for (int row = 1; row <= Rows(); ++row) out << Cell(row, 0) + QLatin1Char(' ') + Cell(row, 1);
        return out;
    }

    // What the window shows of its rows and its query.
    struct Shown {
        QStringList rows;
        QString status, count, query, caption;
        bool browseList = false;  // the rows are a browse list, paged as one
        bool operator==(const Shown&) const = default;
        friend void PrintTo(const Shown& s, std::ostream* os) {
            *os << "rows {" << s.rows.join(QLatin1Char('|')).toStdString() << "}, status \"" << s.status.toStdString()
                << "\", count \"" << s.count.toStdString() << "\", query \"" << s.query.toStdString() << "\", caption \""
                << s.caption.toStdString() << "\"" << (s.browseList ? ", a browse list" : "");
        }
    };
    Shown Showing() {
        return {Listing(),
                StatusLine(*window)->text(),
                BatchBox(*window)->text(),
                QueryBox(*window)->text(),
                window->windowTitle(),
                window->session().InScanList()};
    }
};

}  // namespace

// Results listed (or a browse list), the server's process stopped, then the
// next request: a page of results (取下一批数据), a record opened for
// editing (a double click, 是否下载记录？ answered yes), the browse list's
// next page, a new browse.  On one connection, and on the default set-up's
// two (demo_cn and demo_us on one host, demo_us's three titles all listed,
// so its batch has nothing more to fetch): each request is said at once, in
// one box that names the host once.  Nothing is sent and nothing the window
// shows changes: the rows, the status line, the count, the query line and
// the caption stay as they were, and the query and search commands stay
// given.
TEST_F(RequestsOnAGoneConnection, EachRequestSaysOnceAtOnceThatTheConnectionIsGone) {
    const struct Case {
        const char* name;
        bool browse;  // a browse list is listed first
        std::function<void(RequestsOnAGoneConnection&)> request;
        QStringList said;
    } cases[] = {
        {"取下一批数据", false, [](RequestsOnAGoneConnection& t) { t.ClickKey("butdown"); }, {kGone}},
        {"a record opened for editing", false,
         [](RequestsOnAGoneConnection& t) {
             ClickCell(*t.window, 3, 1);
             ClickCell(*t.window, 3, 1, Qt::LeftButton, true);
         },
         {QStringLiteral("是否下载记录？"), kGone}},
        {"the browse list's next page", true, [](RequestsOnAGoneConnection& t) { t.ClickKey("butdown"); }, {kGone}},
        {"a new browse over a browse list", true,
         [](RequestsOnAGoneConnection& t) { t.Query(true, QStringLiteral("红楼梦")); }, {kGone}},
        {"a new browse over results", false,
         [](RequestsOnAGoneConnection& t) { t.Query(true, QStringLiteral("红楼梦")); }, {kGone}},
    };
    for (const bool twoConnections : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (twoConnections ? ", two connections" : ", one connection"));
            const QString cn = stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 0);
            OpenConnected(twoConnections, cn, stest::MakeDatabase(QStringLiteral("demo_us"), kWord, 3, 0, false));
            if (HasFatalFailure()) return;
            ASSERT_NO_FATAL_FAILURE(Listed(c.browse));
            const Shown before = Showing();
            ASSERT_NO_FATAL_FAILURE(ServerGoes());

            ScopedScriptedPrompts prompts;
            prompts.answer(vbYes);
            c.request(*this);
            EXPECT_EQ(prompts.messages(), c.said);
            EXPECT_FALSE(window->session().RequestOut());
            EXPECT_EQ(window->session().flag_download, 0);
            EXPECT_EQ(Showing(), before);
            EXPECT_TRUE(window->mnuSearch->isEnabled());
            EXPECT_TRUE(window->mnuQueryBuilder->isEnabled());
            EXPECT_TRUE(ToolButton(*window, "query")->isEnabled());
            window.reset();
            statuses.clear();
        }
    }
}

// The default set-up with demo_us's host named "localhost" (the same test
// server, another host name): the request's one box names each host it
// would have asked, once.  A page of results whose demo_us titles are all
// listed asks demo_cn's host alone; with more titles in demo_us it asks
// both, as a browse list's next page and a new browse do.  The window shows
// what it showed.
TEST_F(RequestsOnAGoneConnection, OneBoxNamesEachHostTheRequestWouldHaveAsked) {
    const QString both = QStringLiteral("与服务器127.0.0.1、localhost连接已断开，请重新连接");
    const struct Case {
        const char* name;
        bool browse;   // a browse list is listed first
        int usTitles;  // demo_us's titles of kWord
        std::function<void(RequestsOnAGoneConnection&)> request;
        QString said;
    } cases[] = {
        {"取下一批数据, demo_us listed in full", false, 3, [](RequestsOnAGoneConnection& t) { t.ClickKey("butdown"); },
         kGone},
        {"取下一批数据, both with more", false, 25, [](RequestsOnAGoneConnection& t) { t.ClickKey("butdown"); }, both},
        {"the browse list's next page", true, 25, [](RequestsOnAGoneConnection& t) { t.ClickKey("butdown"); }, both},
        {"a new browse", false, 3, [](RequestsOnAGoneConnection& t) { t.Query(true, QStringLiteral("红楼梦")); }, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartGbkAndUtf8Hosts(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 0),
                             stest::MakeDatabase(QStringLiteral("demo_us"), kWord, c.usTitles, 0, false));
        SaveSetting(kAppMain, QStringLiteral("Hosts\\UnionUS"), QStringLiteral("URL"), QStringLiteral("localhost"));
        OpenWindow();
        ConnectDefault(2, kAnswerMs);
        if (HasFatalFailure()) return;
        ASSERT_EQ(window->session().Client(1)->HostAddress(), QStringLiteral("localhost"));
        ASSERT_NO_FATAL_FAILURE(Listed(c.browse));
        const Shown before = Showing();
        ASSERT_NO_FATAL_FAILURE(ServerGoes());

        ScopedScriptedPrompts prompts;
        c.request(*this);
        EXPECT_EQ(prompts.messages(), QStringList{c.said});
        EXPECT_FALSE(window->session().RequestOut());
        EXPECT_EQ(Showing(), before);
        EXPECT_TRUE(window->mnuQueryBuilder->isEnabled());
        window.reset();
        statuses.clear();
    }
}

// A version-2 host keeps its result sets, so a record opened for editing on
// a connection the server closed connects again first.  With the server's
// process stopped the connect fails: the status says so at once, nothing
// waits, and the commands come back.
TEST_F(RequestsOnAGoneConnection, AVersionTwoReconnectForARecordThatFailsSaysSoAndGivesTheCommandsBack) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 0), {QStringLiteral("--version2")});
    SaveSetting(kAppMain, QStringLiteral("Hosts\\UnionCN"), QStringLiteral("version"), QStringLiteral("2"));
    OpenWindow();
    ConnectDefault();
    ASSERT_NO_FATAL_FAILURE(Listed(false));
    const QStringList listed = Listing();
    ASSERT_NO_FATAL_FAILURE(ServerGoes());

    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);
    ClickCell(*window, 3, 1);
    ClickCell(*window, 3, 1, Qt::LeftButton, true);
    ASSERT_TRUE(ztest::WaitFor(
        [&] {
            return StatusLine(*window)->text() == QStringLiteral("127.0.0.1的demo_cn连接失败") &&
                   window->mnuSearch->isEnabled() && window->mnuQueryBuilder->isEnabled();
        },
        kAnswerMs))
        << statuses.join('|').toStdString();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否下载记录？")});
    EXPECT_EQ(window->session().flag_download, 0);
    EXPECT_EQ(window->session().State(0), ConnState::ClosedByServer);
    EXPECT_FALSE(window->session().Timer(0)->isActive());
    EXPECT_EQ(Listing(), listed);
}

// The host's login is remembered (demo/demo).  The server's process is
// stopped and started again with another password for demo: 重新查询's
// reconnect is refused, which the window says (the server's message and
// the status line) and gives the commands back; with the password right
// again, 重新查询 connects and searches.
TEST_F(RequestsOnAGoneConnection, AReconnectWhoseLoginIsRefusedSaysSoAndGivesTheCommandsBack) {
    const QString db = stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 0);
    ASSERT_TRUE(server.start({QStringLiteral("--db"), db, QStringLiteral("--user"), QStringLiteral("demo:demo:guest 3")}));
    const int port = server.port();
    RememberDemoLogin(port);
    DeleteSetting(kAppMain, QStringLiteral("searchhost\\member"), QStringLiteral("UnionUS"));
    DeleteSetting(kAppMain, QStringLiteral("searchhost\\UnionUS"));
    OpenWindow();
    ConnectDefault();
    ASSERT_NO_FATAL_FAILURE(Listed(false));
    ASSERT_NO_FATAL_FAILURE(ServerGoes());
    ASSERT_TRUE(server.start({QStringLiteral("--db"), db, QStringLiteral("--user"), QStringLiteral("demo:other:guest 3"),
                              QStringLiteral("--port"), QString::number(port)}));
    {
        ScopedScriptedPrompts prompts;
        ClickKey("search");
        ASSERT_TRUE(ztest::WaitFor(
            [&] { return !prompts.messages().isEmpty() && window->mnuQueryBuilder->isEnabled(); }, kAnswerMs))
            << statuses.join('|').toStdString();
        EXPECT_EQ(prompts.messages().size(), 1) << prompts.messages().join('|').toStdString();
        EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("127.0.0.1的demo_cn登录失败"));
        EXPECT_TRUE(window->mnuSearch->isEnabled());
        EXPECT_TRUE(window->mnuconnect->isEnabled());
        EXPECT_FALSE(window->session().RequestOut());
        EXPECT_FALSE(window->session().Timer(0)->isActive());
    }

    server.stop();
    ASSERT_TRUE(server.start({QStringLiteral("--db"), db, QStringLiteral("--user"), QStringLiteral("demo:demo:guest 3"),
                              QStringLiteral("--port"), QString::number(port)}));
    ScopedScriptedPrompts prompts;
    ClickKey("search");
    ASSERT_TRUE(ztest::WaitFor(
        [&] {
            return StatusLine(*window)->text() == QStringLiteral("127.0.0.1返回10条/25条记录;") &&
                   !window->session().RequestOut();
        },
        kAnswerMs))
        << statuses.join('|').toStdString();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    EXPECT_EQ(Rows(), 10);
}

// The default set-up's two connections on one host: demo_cn logs in as
// demo/demo (remembered), demo_us anonymously.  The server's process is
// stopped and started again with another password for demo and no title of
// the word in demo_us: 重新查询 reconnects both; demo_cn's login is refused
// (the server's message, once) and demo_us finds nothing.  Whichever came
// last, the status line names demo_us's answer and demo_cn's refused login,
// and the commands come back.
TEST_F(RequestsOnAGoneConnection, AReconnectWhoseLoginIsRefusedIsNamedBesideTheOtherConnectionsAnswer) {
    const QStringList account{QStringLiteral("--user"), QStringLiteral("demo:demo:guest 3")};
    const QString cn = stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 0);
    StartGbkAndUtf8Hosts(cn, stest::MakeDatabase(QStringLiteral("demo_us"), kWord, 3, 0, false), account);
    const int port = server.port();
    RememberDemoLogin(port);
    OpenWindow();
    ConnectDefault(2, kAnswerMs);
    ASSERT_NO_FATAL_FAILURE(Listed(false));
    ASSERT_NO_FATAL_FAILURE(ServerGoes());
    // demo_us now holds three titles without the word.
    ASSERT_TRUE(server.start({QStringLiteral("--db"), cn, QStringLiteral("--db"),
                              stest::MakeDatabase(QStringLiteral("demo_us"), kWord, 0, 3, false),
                              QStringLiteral("--user"), QStringLiteral("demo:other:guest 3"),
                              QStringLiteral("--anonymous=guest 3"), QStringLiteral("--port"), QString::number(port)}));

    ScopedScriptedPrompts prompts;
    statuses.clear();
    ClickKey("search");
    const QString status = QStringLiteral("127.0.0.1的demo_us未查询到记录;127.0.0.1的demo_cn登录失败");
    ASSERT_TRUE(ztest::WaitFor(
        [&] {
            return StatusLine(*window)->text() == status && !window->session().RequestOut() &&
                   window->mnuQueryBuilder->isEnabled() && window->mnuSearch->isEnabled();
        },
        kAnswerMs))
        << statuses.join('|').toStdString();
    EXPECT_EQ(prompts.messages().size(), 1) << prompts.messages().join('|').toStdString();
    EXPECT_TRUE(window->mnuconnect->isEnabled());
    EXPECT_EQ(window->session().State(0), ConnState::ClosedByServer);
    EXPECT_EQ(window->session().State(1), ConnState::Initialised);
    EXPECT_EQ(Rows(), 0);
}

// A browse list of the default set-up's two connections; the server's
// process is stopped and started again on its port.  重新查询 browses again
// and cannot: its one box sends the user to 重新连接, which is there to be
// clicked.  It connects both again, and 重新查询 lists the terms of both.
TEST_F(RequestsOnAGoneConnection, ABrowseThatFindsTheConnectionsGoneLeavesReconnectToTheUser) {
    const QString cn = stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 0);
    const QString us = stest::MakeDatabase(QStringLiteral("demo_us"), kWord, 3, 0, false);
    OpenConnected(true, cn, us);
    if (HasFatalFailure()) return;
    const int port = server.port();
    ASSERT_NO_FATAL_FAILURE(Listed(true));
    ASSERT_NO_FATAL_FAILURE(ServerGoes());
    ASSERT_TRUE(server.start({QStringLiteral("--db"), cn, QStringLiteral("--db"), us, QStringLiteral("--anonymous=guest 3"),
                              QStringLiteral("--port"), QString::number(port)}));
    {
        ScopedScriptedPrompts prompts;
        ClickKey("search");
        EXPECT_EQ(prompts.messages(), QStringList{kGone});
    }
    EXPECT_TRUE(window->mnuconnect->isEnabled());
    EXPECT_TRUE(ToolButton(*window, "connect")->isEnabled());

    ScopedScriptedPrompts prompts;
    ASSERT_NO_FATAL_FAILURE(ClickKey("connect"));
    ASSERT_TRUE(ztest::WaitFor(
        [&] { return stest::EveryConnectionInitialised(window->session(), 2) && !window->mnuconnect->isEnabled(); },
        kAnswerMs))
        << statuses.join('|').toStdString();
    ASSERT_NO_FATAL_FAILURE(ClickKey("search"));
    ASSERT_TRUE(ztest::WaitFor([&] { return window->session().InScanList() && EveryConnectionListed(); }, kAnswerMs))
        << statuses.join('|').toStdString();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}
