// Paging the search window's results against the real test server: next and
// previous batches of one database and of a multi-database host, jumps and
// refresh, browse lists of two hosts paged from their last term, and records
// delivered with a search answer.
#include "frmqueryresult_fixture.h"
#include "ui_input.h"

#include "platform/user_prompts.h"

#include <QTest>

using namespace swtest;

namespace {

const QString kWord = QStringLiteral("长江");

// The batch requests the server received since `from` lines of its log, as
// "start,count".
QStringList Presents(const ztest::TestServer& server, qsizetype from = 0) {
    QStringList out;
    const QStringList lines = server.log();
    for (qsizetype i = from; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("present ")))
            out << lines[i].section(QLatin1String("start="), 1).section(QLatin1Char(' '), 0, 0) + QLatin1Char(',') +
                       lines[i].section(QLatin1String("count="), 1).section(QLatin1Char(' '), 0, 0);
    return out;
}

class BrowseBatches : public SearchWindowFixture {
protected:
    // Column 0 of every data row.
    QStringList Numbers() const {
        QStringList out;
        for (int r = 1; r <= Rows(); ++r) out << Cell(r, 0);
        return out;
    }
    static QStringList Range(int from, int to) {
        QStringList out;
        for (int k = from; k <= to; ++k) out << QString::number(k);
        return out;
    }
    // The display column that shows titles.
    int TitleColumn() const {
        for (int c = 1; c <= window->n_dispcols(); ++c)
            if (Cell(1, c).contains(kWord)) return c;
        return -1;
    }
    // Runs a paging action and waits until the grid's first number is `first`
    // and every present sent has been answered.
    void Page(const std::function<void()>& action, const QString& first) {
        action();
        ASSERT_TRUE(ztest::WaitFor([&] { return Cell(1, 0) == first && window->HighlightedRow() == 1; }))
            << Numbers().join(QLatin1Char(',')).toStdString() << " status " << StatusLine(*window)->text().toStdString();
        ASSERT_TRUE(WaitIdle());
    }
    bool NextEnabled() const {
        return window->mnuNextBatch->isEnabled() && window->Button(QStringLiteral("butdown"))->isEnabled();
    }
    bool PreviousEnabled() const {
        return window->mnuupbatch->isEnabled() && window->Button(QStringLiteral("butup"))->isEnabled();
    }
    void Jump(const QString& text) {
        JumpBox(*window)->setText(text);
        PressKey(JumpBox(*window), Qt::Key_Return);
    }
    // UnionCN becomes a multi-database host over A, B and C.
    void UseMultiDatabaseHost() {
        stest::WriteHost(QStringLiteral("UnionCN"), server.port(), QStringLiteral("A,B,C"),
                         {{QStringLiteral("multiDB"), QStringLiteral("True")}});
        DeleteSetting(kAppMain, QStringLiteral("searchhost\\UnionCN"));
    }
    ScopedScriptedPrompts prompts;
};

TEST_F(BrowseBatches, OneDatabaseOf25PagesForwardAndBack) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 1));
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, QStringLiteral("127.0.0.1返回10条/25条记录;"));
    EXPECT_FALSE(PreviousEnabled());

    qsizetype mark = server.log().size();
    Page([&] { window->mnuNextBatch->trigger(); }, QStringLiteral("11"));
    EXPECT_EQ(Presents(server, mark), QStringList{QStringLiteral("11,10")});
    EXPECT_EQ(Numbers(), Range(11, 20));
    const int title = TitleColumn();
    ASSERT_GT(title, 0);
    EXPECT_EQ(Cell(1, title), kWord + QStringLiteral(" 11"));
    EXPECT_TRUE(NextEnabled());
    EXPECT_TRUE(PreviousEnabled());
    EXPECT_EQ(BatchBox(*window)->text(), QStringLiteral("127.0.0.1返回10条/25条记录;"));
    // The record view follows the first row of the batch.
    EXPECT_EQ(window->n_currecord, 1);

    mark = server.log().size();
    Page([&] { window->Toolbar1_ButtonClick(QStringLiteral("butdown")); }, QStringLiteral("21"));
    EXPECT_EQ(Presents(server, mark), QStringList{QStringLiteral("21,5")});
    EXPECT_EQ(Numbers(), Range(21, 25));
    EXPECT_EQ(Cell(5, title), kWord + QStringLiteral(" 25"));
    EXPECT_FALSE(NextEnabled());
    EXPECT_EQ(BatchBox(*window)->text(), QStringLiteral("127.0.0.1返回5条/25条记录;"));

    mark = server.log().size();
    Page([&] { window->mnuupbatch->trigger(); }, QStringLiteral("11"));
    EXPECT_EQ(Presents(server, mark), QStringList{QStringLiteral("11,10")});
    EXPECT_EQ(Numbers(), Range(11, 20));
    EXPECT_TRUE(NextEnabled());
    EXPECT_TRUE(PreviousEnabled());

    Page([&] { window->Toolbar1_ButtonClick(QStringLiteral("butup")); }, QStringLiteral("1"));
    EXPECT_EQ(Numbers(), Range(1, 10));
    EXPECT_EQ(Cell(10, title), kWord + QStringLiteral(" 10"));
    EXPECT_FALSE(PreviousEnabled());
    // Only the current batch is held.
    EXPECT_EQ(window->rows().HeldCount(), 10);
}

TEST_F(BrowseBatches, MultiDatabaseHostPagesEachDatabaseInTheCombinedSet) {
    StartServer(stest::MakeDatabase(QStringLiteral("A"), kWord, 25, 0),
                {QStringLiteral("--db"), stest::MakeDatabase(QStringLiteral("B"), kWord, 30, 0), QStringLiteral("--db"),
                 stest::MakeDatabase(QStringLiteral("C"), kWord, 12, 0)});
    UseMultiDatabaseHost();
    stest::WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}}});
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, QStringLiteral("127.0.0.1共返回30条/67条记录;"));
    ASSERT_EQ(Rows(), 30);

    qsizetype mark = server.log().size();
    Page([&] { window->mnuNextBatch->trigger(); }, QStringLiteral("11"));
    // One Present: A's 11-20, then the ranges of B and C in the combined set.
    EXPECT_EQ(Presents(server, mark), (QStringList{"11,10", "36,10", "66,2"}));
    ASSERT_EQ(Rows(), 22);
    QStringList a, b, c, posC;
    for (int r = 1; r <= 22; ++r) {
        const QString db = window->ResultRowDatabase(r);
        (db == QLatin1String("A") ? a : db == QLatin1String("B") ? b : c) << Cell(r, 0);
        if (db == QLatin1String("C")) posC << window->ResultRowPosition(r);
    }
    EXPECT_EQ(a, Range(11, 20));
    EXPECT_EQ(b, Range(11, 20));
    EXPECT_EQ(c, Range(11, 12));
    EXPECT_EQ(posC, Range(66, 67));
    // C's batch was its last, but A and B have more.
    EXPECT_TRUE(NextEnabled());
    EXPECT_TRUE(PreviousEnabled());
}

TEST_F(BrowseBatches, NextOnOneDatabaseNodeLeavesTheOtherDatabasesRowsHeld) {
    StartServer(stest::MakeDatabase(QStringLiteral("A"), kWord, 25, 0),
                {QStringLiteral("--db"), stest::MakeDatabase(QStringLiteral("B"), kWord, 30, 0), QStringLiteral("--db"),
                 stest::MakeDatabase(QStringLiteral("C"), kWord, 12, 0)});
    UseMultiDatabaseHost();
    stest::WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}}});
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, QStringLiteral("127.0.0.1共返回30条/67条记录;"));

    // The node of database A (root 0, host 1, databases 2..4).
    SearchSession& s = window->session();
    ASSERT_EQ(s.treenodes.item(2).text, QStringLiteral("A"));
    s.node_batchnode = 2;
    const qsizetype mark = server.log().size();
    Page([&] { window->mnuNextBatch->trigger(); }, QStringLiteral("11"));
    EXPECT_EQ(Presents(server, mark), QStringList{QStringLiteral("11,10")});
    EXPECT_EQ(Numbers(), Range(11, 20));
    // B's and C's first rows are still held beside A's new ones.
    QStringList dbs;
    for (int k = 1; k <= window->rows().HeldCount(); ++k) dbs << window->rows().Held(k).database;
    EXPECT_EQ(dbs.count(QStringLiteral("A")), 10);
    EXPECT_EQ(dbs.count(QStringLiteral("B")), 10);
    EXPECT_EQ(dbs.count(QStringLiteral("C")), 10);
    const SearchConnection& c = s.Connection(0);
    EXPECT_EQ((QList<int>{c.BatchFirst(1), c.BatchFirst(2), c.BatchFirst(3)}), (QList<int>{11, 1, 1}));
    EXPECT_EQ((QList<int>{c.BatchLast(1), c.BatchLast(2), c.BatchLast(3)}), (QList<int>{20, 10, 10}));

    // Listing C's held rows again numbers them from C's batch start.
    window->SetupRecordGrid(false);
    window->ShowDatabase(0, QStringLiteral("C"));
    EXPECT_EQ(Numbers(), Range(1, 10));
    EXPECT_EQ(window->ResultRowDatabase(1), QStringLiteral("C"));
}

TEST_F(BrowseBatches, JumpAndRefreshOn25Hits) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 1));
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, QStringLiteral("127.0.0.1返回10条/25条记录;"));

    qsizetype mark = server.log().size();
    Page([&] { Jump(QStringLiteral("15")); }, QStringLiteral("15"));
    EXPECT_EQ(Presents(server, mark), QStringList{QStringLiteral("15,10")});
    EXPECT_EQ(Numbers(), Range(15, 24));
    EXPECT_TRUE(NextEnabled());
    EXPECT_TRUE(PreviousEnabled());
    EXPECT_EQ(JumpBox(*window)->text(), QStringLiteral("15"));  // the box keeps the number

    Page([&] { Jump(QStringLiteral("16")); }, QStringLiteral("16"));
    EXPECT_EQ(Numbers(), Range(16, 25));
    EXPECT_FALSE(NextEnabled());

    // The previous batch goes back from the jumped-to one.
    Page([&] { window->mnuupbatch->trigger(); }, QStringLiteral("6"));
    EXPECT_EQ(Numbers(), Range(6, 15));

    Page([&] { Jump(QStringLiteral("1")); }, QStringLiteral("1"));
    EXPECT_EQ(Numbers(), Range(1, 10));
    EXPECT_FALSE(PreviousEnabled());
    EXPECT_TRUE(NextEnabled());

    // Refused numbers send nothing and leave the rows.
    const struct {
        QString text, message, status;
    } refused[] = {
        {QStringLiteral("abc"), QStringLiteral("输入的序号不是数字"), {}},
        {QStringLiteral("   "), {}, {}},
        {QStringLiteral("0"), QStringLiteral("输入的序号超出范围"), {}},
        {QStringLiteral("-3"), QStringLiteral("输入的序号超出范围"), {}},
        {QStringLiteral("99999999999"), QStringLiteral("输入的序号超出范围"), {}},
        {QStringLiteral("26"), {}, QStringLiteral("数据已取到底")},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.text.toStdString());
        prompts.clear();
        mark = server.log().size();
        Jump(r.text);
        // A present asked for would be out now: the jump returns before the
        // event loop runs again.
        EXPECT_FALSE(window->session().RequestOut());
        EXPECT_EQ(prompts.messages(), r.message.isEmpty() ? QStringList{} : QStringList{r.message});
        EXPECT_TRUE(Presents(server, mark).isEmpty());
        EXPECT_EQ(Numbers(), Range(1, 10));
        if (!r.status.isEmpty()) {
            EXPECT_EQ(StatusLine(*window)->text(), r.status);
            EXPECT_EQ(BatchBox(*window)->text(), r.status);
        }
    }

    // Refresh presents the current batch again with the same rows.
    Page([&] { Jump(QStringLiteral("11")); }, QStringLiteral("11"));
    const int title = TitleColumn();
    mark = server.log().size();
    Page([&] { window->mnurefresh->trigger(); }, QStringLiteral("11"));
    EXPECT_EQ(Presents(server, mark), QStringList{QStringLiteral("11,10")});
    EXPECT_EQ(Numbers(), Range(11, 20));
    EXPECT_EQ(Cell(10, title), kWord + QStringLiteral(" 20"));
    EXPECT_EQ(window->rows().HeldCount(), 10);
}

TEST_F(BrowseBatches, BrowseListOfAGbkAndAUtf8HostPagesFromTheLastTerm) {
    // Titles 长江 1 .. 长江 25 in both databases.
    BrowseTitleOnGbkAndUtf8Hosts(kWord, 25);
    if (HasFatalFailure()) return;
    // Terms with their counts from both hosts, the UTF-8 ones decoded.
    QStringList cn, us;
    ASSERT_EQ(window->rows().kind(), RowsKind::Scan);
    EXPECT_EQ(window->rows().HeldTermCount(), Rows());
    for (int r = 1; r <= Rows(); ++r)
        (window->rows().Term(r)->conn == 0 ? cn : us) << Cell(r, 0) + QLatin1Char('|') + Cell(r, 1);
    ASSERT_EQ(cn.size(), 10);
    ASSERT_EQ(us.size(), 10);
    EXPECT_TRUE(cn.first().startsWith(kWord)) << cn.first().toStdString();
    EXPECT_TRUE(us.first().startsWith(kWord)) << us.first().toStdString();
    EXPECT_TRUE(cn.first().section(QLatin1Char('|'), 1).toInt() >= 1);
    EXPECT_EQ(BatchBox(*window)->text(), QString());
    EXPECT_TRUE(NextEnabled());
    EXPECT_TRUE(PreviousEnabled());

    // The next page of each host starts at its last term, position 1.
    const QString lastCn = cn.last().section(QLatin1Char('|'), 0, 0);
    const QString lastUs = us.last().section(QLatin1Char('|'), 0, 0);
    const qsizetype mark = server.log().size();
    statuses.clear();
    // The box may still show the answer that comes first again: empty it so
    // that each answer of the next page is seen as a change.
    StatusLine(*window)->clear();
    window->mnuNextBatch->trigger();
    ASSERT_TRUE(ztest::WaitFor([&] {
        return statuses.contains(QStringLiteral("127.0.0.1的demo_cn查找返回成功")) &&
               statuses.contains(QStringLiteral("127.0.0.1的demo_us查找返回成功"));
    }));
    QStringList scans;
    const QStringList lines = server.log();
    for (qsizetype i = mark; i < lines.size(); ++i)
        if (lines[i].startsWith(QLatin1String("scan "))) scans << lines[i];
    ASSERT_EQ(scans.size(), 2);
    for (const QString& l : scans) {
        const QString last = l.contains(QLatin1String("db=demo_us")) ? lastUs : lastCn;
        EXPECT_TRUE(l.contains(QStringLiteral("term=") + last + QStringLiteral(" use=4"))) << l.toStdString();
        EXPECT_TRUE(l.contains(QLatin1String("position=1"))) << l.toStdString();
    }
    // The new page begins with the term it started from.
    QStringList firstTerms;
    for (int r = 1; r <= Rows(); ++r)
        if (r == 1 || window->rows().Term(r)->conn != window->rows().Term(r - 1)->conn) firstTerms << Cell(r, 0);
    EXPECT_TRUE(firstTerms.contains(lastCn)) << firstTerms.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(firstTerms.contains(lastUs)) << firstTerms.join(QLatin1Char('|')).toStdString();

    // Picking a term of the UTF-8 host searches it there with truncation 100.
    int pick = -1;
    for (int r = 1; r <= Rows() && pick < 0; ++r)
        if (window->rows().Term(r)->conn == 1) pick = r;
    ASSERT_GT(pick, 0);
    const QString term = Cell(pick, 0);
    const qsizetype before = server.log().size();
    prompts.clear();
    prompts.answer(vbYes);
    window->rows().SetCurrent(pick);
    window->Grid1_DblClick();
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否查看记录？")});
    ASSERT_TRUE(ztest::WaitFor([&] { return StatusLine(*window)->text().startsWith(QStringLiteral("127.0.0.1返回")); }))
        << statuses.join(QLatin1Char('|')).toStdString();
    QStringList searches;
    const QStringList after = server.log();
    for (qsizetype i = before; i < after.size(); ++i)
        if (after[i].startsWith(QLatin1String("search set="))) searches << after[i];
    ASSERT_EQ(searches.size(), 1);
    EXPECT_TRUE(searches[0].contains(QLatin1String("db=demo_us"))) << searches[0].toStdString();
    EXPECT_TRUE(searches[0].contains(term)) << searches[0].toStdString();
    EXPECT_TRUE(searches[0].contains(QLatin1String("5=100"))) << searches[0].toStdString();
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral("查找窗体： "))) << window->windowTitle().toStdString();
    EXPECT_TRUE(window->windowTitle().endsWith(QLatin1Char('=') + term)) << window->windowTitle().toStdString();
    EXPECT_FALSE(window->ResultRowPosition(1).isEmpty());  // a record row

    // "返回到浏览结果" lists the terms of both hosts again.
    statuses.clear();
    window->Toolbar1_ButtonClick(QStringLiteral("backscan"));
    ASSERT_TRUE(ztest::WaitFor([&] {
        return statuses.contains(QStringLiteral("127.0.0.1的demo_cn查找返回成功")) &&
               statuses.contains(QStringLiteral("127.0.0.1的demo_us查找返回成功"));
    })) << statuses.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Rows(), 20);
    EXPECT_EQ(Cell(1, 0).left(2), kWord);
    EXPECT_EQ(window->rows().kind(), RowsKind::Scan);
    EXPECT_EQ(Grid(*window)->model()->columnCount(), 2);
}

TEST_F(BrowseBatches, RecordsDeliveredWithTheSearchAnswerAreListed) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 1), {QStringLiteral("--misbehave"), QStringLiteral("piggyback")});
    OpenWindow();
    ConnectDefault();
    AnswerTitleQuery(kWord);
    window->mnuQueryBuilder->trigger();
    ASSERT_TRUE(ztest::WaitFor([&] { return StatusLine(*window)->text().startsWith(QStringLiteral("127.0.0.1返回")); }))
        << statuses.join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(WaitIdle());
    // The three records that came with the answer are listed first; the
    // first present asks only for the rest of the batch, so every record of
    // the batch is listed once, numbered by its place.
    const int title = TitleColumn();
    ASSERT_GT(title, 0);
    EXPECT_EQ(Numbers(), Range(1, 10));
    for (int r = 1; r <= Rows(); ++r) EXPECT_EQ(Cell(r, title), kWord + QStringLiteral(" %1").arg(r));
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("127.0.0.1返回10条/25条记录;"));
    EXPECT_EQ(Presents(server), QStringList{QStringLiteral("4,7")});
    // The next batch follows on from the tenth record.
    const qsizetype before = server.log().size();
    Page([&] { window->Toolbar1_ButtonClick(QStringLiteral("butdown")); }, QStringLiteral("11"));
    EXPECT_EQ(Numbers(), Range(11, 20));
    EXPECT_EQ(Cell(1, title), kWord + QStringLiteral(" 11"));
    EXPECT_EQ(Presents(server, before), QStringList{QStringLiteral("11,10")});
}

}  // namespace
