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

    // 建立查询 with kWord typed into 题名, then 查询(&S), or 浏览(B).
    void Query(bool browse) {
        AnswerModal<frmQuery>([browse](frmQuery& dlg) {
            QueryValueCell* cell = dlg.cbosample1[0];
            QTest::mouseClick(cell, Qt::LeftButton);
            PressKey(cell, Qt::Key_A, Qt::ControlModifier);
            TypeText(cell, kWord);
            QTest::mouseClick(browse ? dlg.cmdscan : dlg.cmdqueryok[0], Qt::LeftButton);
        });
        ClickKey("query");
    }

    // A search (or browse) of kWord over 25 titles, its first page listed.
    void Listed(bool browse) {
        Query(browse);
        ASSERT_TRUE(ztest::WaitFor(
            [&] { return Rows() >= 10 && !window->session().RequestOut() && window->mnuQueryBuilder->isEnabled(); },
            kAnswerMs))
            << statuses.join('|').toStdString();
    }

    // Stops the server's process and waits until the window's connection
    // has heard the association end.
    void ServerGoes() {
        server.stop();
        ASSERT_TRUE(ztest::WaitFor(
            [&] { return window->session().State(0) == ConnState::ClosedByServer; }, kAnswerMs));
    }

    // The texts of the listed rows' first columns.
    QStringList Listing() {
        QStringList out;
        for (int row = 1; row <= Rows(); ++row) out << Cell(row, 0) + QLatin1Char(' ') + Cell(row, 1);
        return out;
    }
};

}  // namespace

// Results listed (or a browse list), the server's process stopped, then the
// next request: a page of results (取下一批数据), a record opened for
// editing (a double click, 是否下载记录？ answered yes), the browse list's
// next page, a new browse.  Each is said at once, once; nothing is sent, the
// rows stay as listed, and the query and search commands stay given.
TEST_F(RequestsOnAGoneConnection, EachRequestSaysAtOnceThatTheConnectionIsGone) {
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
        {"a new browse", true, [](RequestsOnAGoneConnection& t) { t.Query(true); }, {kGone}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 0));
        OpenWindow();
        ConnectDefault();
        ASSERT_NO_FATAL_FAILURE(Listed(c.browse));
        const QStringList listed = Listing();
        ASSERT_NO_FATAL_FAILURE(ServerGoes());

        ScopedScriptedPrompts prompts;
        prompts.answer(vbYes);
        c.request(*this);
        EXPECT_EQ(prompts.messages(), c.said);
        EXPECT_FALSE(window->session().RequestOut());
        EXPECT_EQ(window->session().flag_download, 0);
        EXPECT_EQ(Listing(), listed);
        EXPECT_TRUE(window->mnuSearch->isEnabled());
        EXPECT_TRUE(window->mnuQueryBuilder->isEnabled());
        EXPECT_TRUE(ToolButton(*window, "query")->isEnabled());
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
    stest::WriteHost(QStringLiteral("UnionCN"), port, QStringLiteral("demo_cn"),
                     {{QStringLiteral("checkuser"), QStringLiteral("False")},
                      {QStringLiteral("username"), QStringLiteral("demo")},
                      {QStringLiteral("passwd"), QStringLiteral("demo")},
                      {QStringLiteral("checkpasswd"), QStringLiteral("True")},
                      {QStringLiteral("mempasswd"), QStringLiteral("True")}});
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
