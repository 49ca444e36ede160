// The search window against the real test server: a new user's first search
// with the default settings fills the grid, the batch and status boxes and the
// record view; the explanation switch changes the next record shown.
#include "frmqueryresult_fixture.h"

#include "query/term_encoding.h"
#include "shell/ui/MDIMainForm.h"

#include <QComboBox>
#include <QSqlQuery>
#include <QTest>

using namespace swtest;

namespace {

const QString kWord = QStringLiteral("长江");

}  // namespace

TEST_F(SearchWindowFixture, NewUserTitleSearchFillsGridBoxesAndView) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 5));
    // The user's selection colour (0x00BBGGRR): light green.
    AppState().n_selbackcolor = 0x80FFC0;
    OpenWindow();
    ConnectDefault();
    const QString done = QStringLiteral("127.0.0.1返回10条/25条记录;");
    SearchTitle(kWord, done);

    // The status line went through the whole road, in order.
    const QStringList road = {QStringLiteral("正在连接......"), QStringLiteral("127.0.0.1的demo_cn连接成功"),
                              QStringLiteral("127.0.0.1的demo_cn初始化成功"), QStringLiteral("正在查询数据......"),
                              QStringLiteral("127.0.0.1查找到25条记录"), done};
    qsizetype at = 0;
    for (const QString& step : road) {
        at = statuses.indexOf(step, at);
        ASSERT_GE(at, 0) << step.toStdString() << " in " << statuses.join(QLatin1Char('|')).toStdString();
    }
    EXPECT_EQ(BatchBox(*window)->text(), done);
    EXPECT_EQ(StatusLine(*window)->text(), done);

    // Rows 1 to 10, numbered, each showing its title; the header row above.
    ASSERT_EQ(Rows(), 10);
    ASSERT_EQ(Grid(*window)->model()->rowCount(), 10);
    const int n = window->n_dispcols();
    ASSERT_GT(n, 0);
    int titleColumn = -1;
    for (int c = 1; c <= n; ++c)
        if (Cell(1, c).startsWith(kWord)) titleColumn = c;
    ASSERT_GT(titleColumn, 0) << "no display column shows the title";
    for (int row = 1; row <= 10; ++row) {
        EXPECT_EQ(Cell(row, 0), QString::number(row));
        EXPECT_EQ(Cell(row, titleColumn), kWord + QStringLiteral(" %1").arg(row));
    }
    EXPECT_EQ(Cell(0, 0), QStringLiteral("序号"));

    // The next batch can be asked for; the first row is highlighted and shown.
    EXPECT_TRUE(window->mnuNextBatch->isEnabled());
    EXPECT_TRUE(window->Button(QStringLiteral("butdown"))->isEnabled());
    EXPECT_TRUE(window->mnuSearch->isEnabled());
    EXPECT_EQ(window->HighlightedRow(), 1);
    // In the user's selection colour, every column but the number.
    EXPECT_EQ(CellBack(*window, 1, 1), QColor(0xC0, 0xFF, 0x80));
    EXPECT_EQ(CellBack(*window, 1, n), QColor(0xC0, 0xFF, 0x80));
    EXPECT_EQ(CellBack(*window, 1, 0), CellBack(*window, 2, 0));
    EXPECT_NE(CellBack(*window, 1, 1), CellBack(*window, 2, 1));
    // Moving the highlight keeps the current cell's column.
    Grid(*window)->setCurrentIndex(Grid(*window)->model()->index(0, titleColumn));
    window->ShowRow(2);
    EXPECT_EQ(Grid(*window)->currentIndex().row(), 1);
    EXPECT_EQ(Grid(*window)->currentIndex().column(), titleColumn);
    window->ShowRow(1);
    EXPECT_EQ(ViewCell(0, 1), QStringLiteral("主机:\t127.0.0.1\t数据库:\tdemo_cn\t数据级别：\t5"));
    EXPECT_EQ(window->n_currecord, 1);

    // The query dialog the window opens offers the window's result set.
    QStringList offered;
    AnswerModal<frmQuery>([&offered](frmQuery& dlg) {
        for (int i = 0; i < dlg.cboresultset->count(); ++i) offered << dlg.cboresultset->itemText(i);
        dlg.cmdQueryCancel_Click();
    });
    window->mnuQueryBuilder->trigger();
    EXPECT_EQ(offered, QStringList{QStringLiteral("Set1")});

    // The term searched on a union catalogue server is in the search history
    // (which keeps words as the hexadecimal text of their UTF-8 bytes).
    QSqlQuery q(AppState().db_local->Connection());
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT sword, dbname FROM table_sHis")));
    QStringList rows;
    while (q.next()) rows << q.value(0).toString() + QLatin1Char('@') + q.value(1).toString();
    EXPECT_EQ(rows, QStringList{TermToHex(kWord, QStringLiteral("utf-8")) + QStringLiteral("@demo_cn")});
}

// A search that finds nothing leaves no count of the search before in the
// batch box: the title is typed into the query dialog and 查询 clicked.
TEST_F(SearchWindowFixture, SearchWithoutHitsLeavesNoCountOfTheSearchBefore) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 5));
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, QStringLiteral("127.0.0.1返回10条/25条记录;"));
    ASSERT_EQ(BatchBox(*window)->text(), QStringLiteral("127.0.0.1返回10条/25条记录;"));
    AnswerModal<frmQuery>([](frmQuery& dlg) {
        dlg.cbosample1[0]->setFocus();
        QTest::keyClicks(dlg.cbosample1[0], QStringLiteral("nothing"));
        QTest::mouseClick(dlg.cmdqueryok[0], Qt::LeftButton);
    });
    window->mnuQueryBuilder->trigger();
    ASSERT_TRUE(ztest::WaitFor([&] { return StatusLine(*window)->text().endsWith(QStringLiteral("未查询到记录")); }))
        << statuses.join(QLatin1Char('|')).toStdString();
    QApplication::processEvents();
    EXPECT_EQ(BatchBox(*window)->text(), QString());
    EXPECT_EQ(Rows(), 0);
}

TEST_F(SearchWindowFixture, CloseAllConnectionsEmptiesTheWindowAndOffersToConnectAgain) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 3, 0));
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, QStringLiteral("127.0.0.1返回3条/3条记录;"));
    ASSERT_TRUE(window->mnuDisconnect->isEnabled());
    window->mnuDisconnect->trigger();
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("已断开连接"));
    EXPECT_EQ(BatchBox(*window)->text(), QStringLiteral("已断开连接"));
    EXPECT_FALSE(window->mnuDisconnect->isEnabled());
    for (QAction* a : {window->mnuSearch, window->mnuQueryBuilder, window->Button(QStringLiteral("search")),
                       window->Button(QStringLiteral("query"))})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(window->mnuconnect->isEnabled());
    EXPECT_TRUE(window->Button(QStringLiteral("connect"))->isEnabled());
    // The grid is laid out empty again and the record view is cleared.
    EXPECT_EQ(window->ResultRowCount(), 0);
    EXPECT_EQ(RecordView(*window)->rowCount(), 0);
    EXPECT_EQ(server.waitForLine(QStringLiteral("close")), QStringLiteral("close reason=0 ref=aa"));
}

TEST_F(SearchWindowFixture, ExplanationSwitchChangesTheNextRecordShown) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 3, 0));
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, QStringLiteral("127.0.0.1返回3条/3条记录;"));

    auto rowOf = [&](const QString& captionStart) {
        for (int r = 1; r < RecordView(*window)->rowCount(); ++r)
            if (ViewCell(r, 0).startsWith(captionStart)) return r;
        return -1;
    };
    // Switch off: bare tags, the indicators "1 " then three blanks.
    const int off = rowOf(QStringLiteral("200"));
    ASSERT_GT(off, 0);
    EXPECT_EQ(ViewCell(off, 0), QStringLiteral("200  "));
    EXPECT_EQ(ViewCell(off, 1), QStringLiteral("1    |a") + kWord + QStringLiteral(" 1"));

    ScopedScriptedPrompts prompts;
    window->mnuexplain->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("打开字段解释")});
    EXPECT_TRUE(window->mnuexplain->isChecked());
    // The record already shown stays as it was.
    EXPECT_EQ(ViewCell(off, 0), QStringLiteral("200  "));

    // The next record shown carries the rule tree's captions.
    ClickCell(*window, 2, 1);
    QApplication::processEvents();
    EXPECT_EQ(window->n_currecord, 2);
    const int on = rowOf(QStringLiteral("题名与责任说明"));
    ASSERT_GT(on, 0);
    EXPECT_EQ(ViewCell(on, 0), QStringLiteral("题名与责任说明\t"));
    EXPECT_EQ(ViewCell(on, 1), QStringLiteral("1   |a") + kWord + QStringLiteral(" 2"));
    EXPECT_EQ(window->HighlightedRow(), 2);

    // Off again.
    window->mnuexplain->trigger();
    EXPECT_EQ(prompts.messages().last(), QStringLiteral("取消字段解释"));
    EXPECT_FALSE(window->mnuexplain->isChecked());
}
