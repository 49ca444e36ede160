// Queries stated in the search window as a cataloguer states them (the
// toolbar's 建立查询, the terms typed into the query dialog's rows, a click
// on 查询), against the real test server: a search on a connection the
// server has closed and after its reconnect failed, a query or a term of
// nothing but blanks (searched, browsed, in the complex query), and a term
// typed in double quotes on a GBK and a UTF-8 database.
#include "frmqueryresult_fixture.h"
#include "query_dialog_kept.h"

#include "query/ui/frmCustomField.h"
#include "ui_input.h"

#include <QLabel>
#include <QTabBar>
#include <QTreeWidget>

#include <utility>

using namespace swtest;

namespace {

// How long a window may take to say how a search ended on a loaded machine.
constexpr int kAnswerMs = 60000;

// Five ideographic spaces (U+3000), the blank a Chinese input method types.
const QString kIdeographicSpaces(5, QChar(0x3000));

// "U+3000 U+0020 ..": the characters of a text of blanks, for a trace.
QString CodePoints(const QString& text) {
    QStringList out;
    for (const QChar c : text) out << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return out.join(QLatin1Char(' '));
}

using RowTexts = QList<std::pair<QString, QString>>;

// The value cell of the dialog's row whose access point reads `caption`.
QueryValueCell* RowCell(frmQuery& dlg, const QString& caption) {
    for (int i = 0; i < dlg.lblsample1.size(); ++i)
        if (dlg.lblsample1[i]->text() == caption) return dlg.cbosample1[i];
    return nullptr;
}

// A click into a value cell, its text selected and `text` typed over it
// (an empty `text` deletes what the cell held).
void TypeOver(QueryValueCell* cell, const QString& text) {
    QTest::mouseClick(cell, Qt::LeftButton);
    PressKey(cell, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        PressKey(cell, Qt::Key_Backspace);
    else
        TypeText(cell, text);
}

// Types into the dialog's rows as a person does; the rows that the dialog
// put back from the last query confirmed in it and that `rows` does not
// name are emptied first.
void TypeRows(frmQuery& dlg, const RowTexts& rows) {
    QList<QueryValueCell*> named;
    for (const auto& [caption, text] : rows) {
        QueryValueCell* cell = RowCell(dlg, caption);
        ASSERT_TRUE(cell) << caption.toStdString();
        named << cell;
    }
    for (QueryValueCell* cell : dlg.cbosample1)
        if (!named.contains(cell) && !cell->text().isEmpty()) TypeOver(cell, QString());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        TypeOver(named[i], rows[i].second);
        ASSERT_EQ(named[i]->text(), rows[i].second) << rows[i].first.toStdString();
    }
}

class SearchWindowQueries : public SearchWindowFixture {
protected:
    // A click on the window's toolbar key `key`.
    void ClickKey(const char* key) {
        QWidget* button = ToolButton(*window, key);
        ASSERT_TRUE(button && button->isVisible() && button->isEnabled()) << key;
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
    }

    // 建立查询 with `rows` typed into the dialog, then 查询(&S).
    void Query(const RowTexts& rows) {
        AnswerModal<frmQuery>([rows](frmQuery& dlg) {
            TypeRows(dlg, rows);
            QTest::mouseClick(dlg.cmdqueryok[0], Qt::LeftButton);
        });
        ClickKey("query");
    }

    // Waits for the status line to read `status` with nothing out, the
    // query and search commands given back.
    ::testing::AssertionResult Ended(const QString& status) {
        if (ztest::WaitFor(
                [&] {
                    return StatusLine(*window)->text() == status && !window->session().RequestOut() &&
                           window->mnuQueryBuilder->isEnabled();
                },
                kAnswerMs))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "status now \"" << StatusLine(*window)->text().toStdString()
                                             << "\", 新建查询 " << (window->mnuQueryBuilder->isEnabled() ? "on" : "off")
                                             << "; statuses: " << statuses.join(QLatin1Char('|')).toStdString();
    }

    // Stops the server and waits until the window's connection has heard it
    // close the association.
    void ServerGoes() {
        server.stop();
        ASSERT_TRUE(ztest::WaitFor(
            [&] { return window->session().Client(0)->Tag() == ConnState::ClosedByServer; }, kAnswerMs));
    }

    // The queries the server logged, each without its result-set name.
    QStringList LoggedQueries() const {
        QStringList out;
        for (const QString& l : server.log())
            if (l.startsWith(QLatin1String("search set="))) out << l.section(QLatin1Char(' '), 2);
        return out;
    }

    // The queries confirmed here do not stay in the process's query dialog.
    QueryDialogKept keptDialog;
};

}  // namespace

// The server goes away after a search.  Back on its port by the next
// search, the search connects again and finds its records; gone for good,
// the search says at once that the connection failed and gives the query,
// search and reconnect commands back (it does not wait for the idle
// time-out saying it is searching).
TEST_F(SearchWindowQueries, ASearchOnAConnectionTheServerClosedConnectsAgainOrSaysAtOnceItIsGone) {
    const QString db = stest::MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("中国"), 2, 3);
    StartServer(db);
    const int port = server.port();
    OpenWindow();
    ConnectDefault();
    Query({{QStringLiteral("题名"), QStringLiteral("中国")}});
    ASSERT_TRUE(Ended(QStringLiteral("127.0.0.1返回2条/2条记录;")));

    ServerGoes();
    ASSERT_TRUE(server.start({QStringLiteral("--db"), db, QStringLiteral("--anonymous=guest 3"), QStringLiteral("--port"),
                              QString::number(port)}));
    Query({{QStringLiteral("题名"), QStringLiteral("其他")}});
    ASSERT_TRUE(Ended(QStringLiteral("127.0.0.1返回3条/3条记录;")));
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Cell(1, 1), QStringLiteral("其他 3"));

    ServerGoes();
    statuses.clear();
    Query({{QStringLiteral("题名"), QStringLiteral("西游记")}});
    ASSERT_TRUE(Ended(QStringLiteral("127.0.0.1的demo_cn连接失败")));
    // Still closed: the next request connects it again.
    EXPECT_EQ(window->session().Client(0)->Tag(), ConnState::ClosedByServer);
    EXPECT_TRUE(window->mnuSearch->isEnabled());
    EXPECT_TRUE(window->mnuconnect->isEnabled());
    EXPECT_TRUE(ToolButton(*window, "query")->isEnabled());
    EXPECT_EQ(QueryBox(*window)->text(), QStringLiteral("题名=/西游记/"));
    EXPECT_EQ(statuses.last(), QStringLiteral("127.0.0.1的demo_cn连接失败")) << statuses.join('|').toStdString();
}

// After a title search, a query of nothing but blanks (five ASCII blanks in
// 题名, then in 任意词; the ideographic spaces a Chinese input method types;
// no-break and em spaces) is refused in the dialog with "请选择查询条件":
// nothing is taken, nothing is sent, and the window keeps the query and
// rows it showed.
TEST_F(SearchWindowQueries, AQueryOfOnlyBlanksIsRefusedInTheDialog) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("中国"), 2, 0));
    OpenWindow();
    ConnectDefault();
    Query({{QStringLiteral("题名"), QStringLiteral("中国")}});
    ASSERT_TRUE(Ended(QStringLiteral("127.0.0.1返回2条/2条记录;")));
    const QString caption = window->windowTitle();
    const QStringList sent = LoggedQueries();
    ASSERT_EQ(sent.size(), 1);

    const QString blanks(5, QLatin1Char(' '));
    const QList<RowTexts> cases = {
        {{QStringLiteral("题名"), blanks}},
        {{QStringLiteral("任意词"), blanks}},
        {{QStringLiteral("题名"), kIdeographicSpaces}},
        {{QStringLiteral("题名"), QStringLiteral(" \u3000\u00A0\u2003 ")}},
    };
    for (const RowTexts& rows : cases) {
        SCOPED_TRACE((rows.last().first + QLatin1Char('=') + CodePoints(rows.last().second)).toStdString());
        ScopedScriptedPrompts prompts;
        bool stayed = false;
        AnswerModal<frmQuery>([&](frmQuery& dlg) {
            TypeRows(dlg, rows);
            QTest::mouseClick(dlg.cmdqueryok[0], Qt::LeftButton);
            stayed = dlg.isVisible();
            QTest::mouseClick(dlg.cmdQueryCancel, Qt::LeftButton);
        });
        ClickKey("query");
        EXPECT_TRUE(stayed);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("请选择查询条件")});
        EXPECT_EQ(QueryBox(*window)->text(), QStringLiteral("题名=/中国/"));
        EXPECT_EQ(window->windowTitle(), caption);
        EXPECT_EQ(Rows(), 2);
        EXPECT_TRUE(window->mnuSearch->isEnabled());
        EXPECT_TRUE(window->mnuQueryBuilder->isEnabled());
    }
    EXPECT_EQ(LoggedQueries(), sent);
}

// 任意词 typed with its double quotes finds on the GBK database what it
// finds on the UTF-8 one, and both databases get the term as the unquoted
// term sends it.
TEST_F(SearchWindowQueries, AQuotedTermIsSearchedByOneRuleOnGbkAndUtf8Databases) {
    const QString word = QStringLiteral("中国");
    ASSERT_NO_FATAL_FAILURE(ConnectGbkAndUtf8Hosts(word, 3, kAnswerMs));

    auto search = [&](const QString& typed) {
        const qsizetype before = LoggedQueries().size();
        Query({{QStringLiteral("任意词"), typed}});
        EXPECT_TRUE(ztest::WaitFor(
            [&] { return LoggedQueries().size() == before + 2 && Rows() == 6 && !window->session().RequestOut(); },
            kAnswerMs))
            << typed.toStdString() << ": " << Rows() << " rows; " << LoggedQueries().join('\n').toStdString();
        QStringList sent = LoggedQueries().mid(before);
        sent.sort();  // the two connections' searches in either order
        return sent;
    };
    const QStringList quoted = search(QLatin1Char('"') + word + QLatin1Char('"'));
    const QStringList bare = search(word);
    ASSERT_EQ(quoted.size(), 2);
    ASSERT_EQ(bare.size(), 2);
    EXPECT_EQ(quoted, bare);
    for (const QString& q : quoted) EXPECT_FALSE(q.contains(QLatin1Char('"'))) << q.toStdString();
}

namespace {

// The test server's arguments of ConnectGbkAndUtf8Hosts' two databases,
// `port` fixed so that a server started again is found where it was.
QStringList TwoDatabases(const QString& cn, const QString& us, int port) {
    return {QStringLiteral("--db"), cn, QStringLiteral("--db"), us, QStringLiteral("--anonymous=guest 3"),
            QStringLiteral("--port"), QString::number(port)};
}

}  // namespace

// Two databases on two connections, searched; the server goes.  A new
// query's reconnects fail: the status names both databases and the
// commands come back.  重新查询 with the server still gone connects again,
// says so again and leaves 新建查询 as it was; with the server back on its
// port, 重新查询 connects both again and finds the records.
TEST_F(SearchWindowQueries, AfterAFailedReconnectSearchAgainConnectsAgainOrNamesEveryDatabaseThatFailed) {
    const QString word = QStringLiteral("中国");
    const QString cn = stest::MakeDatabase(QStringLiteral("demo_cn"), word, 3, 0);
    const QString us = stest::MakeDatabase(QStringLiteral("demo_us"), word, 3, 0, false);
    StartGbkAndUtf8Hosts(cn, us);
    const int port = server.port();
    OpenWindow();
    ConnectDefault(2, kAnswerMs);
    Query({{QStringLiteral("题名"), word}});
    ASSERT_TRUE(ztest::WaitFor([&] { return Rows() == 6 && !window->session().RequestOut(); }, kAnswerMs));

    server.stop();
    ASSERT_TRUE(ztest::WaitFor(
        [&] {
            return window->session().State(0) == ConnState::ClosedByServer &&
                   window->session().State(1) == ConnState::ClosedByServer;
        },
        kAnswerMs));
    const QString cnFailed = QStringLiteral("127.0.0.1的demo_cn连接失败");
    const QString usFailed = QStringLiteral("127.0.0.1的demo_us连接失败");
    // Both failures named, whichever came first, and the commands back.
    auto bothFailed = [&] {
        const QString s = StatusLine(*window)->text();
        return s.split(QLatin1Char(';')).size() == 2 && s.contains(cnFailed) && s.contains(usFailed) &&
               window->mnuSearch->isEnabled() && window->mnuQueryBuilder->isEnabled() && window->mnuconnect->isEnabled();
    };
    {
        ScopedScriptedPrompts prompts;
        Query({{QStringLiteral("题名"), word}});
        ASSERT_TRUE(ztest::WaitFor(bothFailed, kAnswerMs)) << statuses.join('|').toStdString();
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    }

    // 重新查询 with the server still gone: it connects again and says so.
    statuses.clear();
    ClickKey("search");
    ASSERT_TRUE(ztest::WaitFor(bothFailed, kAnswerMs)) << statuses.join('|').toStdString();
    EXPECT_FALSE(statuses.contains(QStringLiteral("所有主机已断开连接"))) << statuses.join('|').toStdString();
    EXPECT_TRUE(ToolButton(*window, "query")->isEnabled());

    // Back on its port: 重新查询 searches both again.
    ASSERT_TRUE(server.start(TwoDatabases(cn, us, port)));
    ClickKey("search");
    ASSERT_TRUE(ztest::WaitFor(
        [&] { return Rows() == 6 && !window->session().RequestOut() && window->mnuQueryBuilder->isEnabled(); },
        kAnswerMs))
        << statuses.join('|').toStdString();
    EXPECT_EQ(window->session().State(0), ConnState::ResultsPresent);
    EXPECT_EQ(window->session().State(1), ConnState::ResultsPresent);
}

// A term of five blanks, ASCII or ideographic, is refused in the query
// dialog, with the message the basic search gives it, when it is browsed
// (浏览) and when it is given as the complex query's term: the dialog stays,
// nothing is sent, and the window keeps its query and rows.
TEST_F(SearchWindowQueries, ATermOfOnlyBlanksIsRefusedInTheBrowseAndInTheComplexQuery) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("中国"), 2, 0));
    OpenWindow();
    ConnectDefault();
    Query({{QStringLiteral("题名"), QStringLiteral("中国")}});
    ASSERT_TRUE(Ended(QStringLiteral("127.0.0.1返回2条/2条记录;")));
    const QString caption = window->windowTitle();
    const QStringList before = server.log();
    const QStringList titles{Cell(1, 1), Cell(2, 1)};
    for (const QString& blanks : {QString(5, QLatin1Char(' ')), kIdeographicSpaces}) {
        SCOPED_TRACE(CodePoints(blanks).toStdString());

        // 浏览(B) on a row of blanks.
        {
            ScopedScriptedPrompts prompts;
            bool stayed = false;
            AnswerModal<frmQuery>([&](frmQuery& dlg) {
                QTabBar* tabs = dlg.sstabQuery->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
                TypeRows(dlg, {{QStringLiteral("题名"), blanks}});
                QTest::mouseClick(dlg.cmdscan, Qt::LeftButton);
                stayed = dlg.isVisible();
                QTest::mouseClick(dlg.cmdQueryCancel, Qt::LeftButton);
            });
            ClickKey("query");
            EXPECT_TRUE(stayed);
            EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("请选择查询条件")});
        }

        // The complex tab: the term of 题名 given as blanks is refused in its
        // dialog, which stays; given up, the tree holds nothing and 查询 asks
        // for a condition.
        {
            ScopedScriptedPrompts prompts;
            bool termStayed = false;
            int treeItems = -1;
            bool stayed = false;
            AnswerModal<frmQuery>([&](frmQuery& dlg) {
                QTabBar* tabs = dlg.sstabQuery->tabBar();
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
                QPushButton* title = nullptr;
                for (QPushButton* b : dlg.cmdComplex1)
                    if (b->text() == QStringLiteral("题名")) title = b;
                ASSERT_TRUE(title);
                AnswerModal<frmCustomField>([&](frmCustomField& term) {
                    QTest::mouseClick(term.cboValue, Qt::LeftButton);
                    TypeText(term.cboValue, blanks);
                    QTest::mouseClick(term.cmdFieldOK, Qt::LeftButton);
                    termStayed = term.isVisible();
                    QTest::mouseClick(term.cmdFieldCancel, Qt::LeftButton);
                });
                QTest::mouseClick(title, Qt::LeftButton);
                treeItems = dlg.treComplex->topLevelItemCount();
                QTest::mouseClick(dlg.cmdqueryok[0], Qt::LeftButton);
                stayed = dlg.isVisible();
                QTest::mouseClick(dlg.cmdQueryCancel, Qt::LeftButton);
            });
            ClickKey("query");
            EXPECT_TRUE(termStayed);
            EXPECT_EQ(treeItems, 0);
            EXPECT_TRUE(stayed);
            EXPECT_EQ(prompts.messages(), (QStringList{QStringLiteral("请选择查询条件"), QStringLiteral("请选择查询条件")}));
        }
    }

    EXPECT_EQ(server.log(), before);
    EXPECT_EQ(QueryBox(*window)->text(), QStringLiteral("题名=/中国/"));
    EXPECT_EQ(window->windowTitle(), caption);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ((QStringList{Cell(1, 1), Cell(2, 1)}), titles);
    EXPECT_TRUE(window->mnuSearch->isEnabled());
    EXPECT_TRUE(window->mnuQueryBuilder->isEnabled());
}
