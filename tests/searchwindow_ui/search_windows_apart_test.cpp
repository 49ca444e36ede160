// Two search windows open at once against the real test server: each
// searches again the query it shows, pages and picks from its own browse
// list under the access point it browsed, and keeps its host tree's
// highlight on the node it lists, whatever the other window did meanwhile.
#include "frmqueryresult_fixture.h"

#include "ui_input.h"
#include "wait_limits.h"

#include <QLabel>
#include <QTreeWidget>

#include <algorithm>

using namespace swtest;

namespace {

const QString kRiver = QStringLiteral("长江");
const QString kOther = QStringLiteral("其他");
// How long a window may take to list an answer (two windows' sessions and the
// server share a loaded machine).
constexpr int kAnswerMs = kWaitLimitMs;

// Answers the next showing of the query dialog as a person does: `word`
// typed into the row whose access point reads `caption`, then a click on
// 确定 (search) or 浏览 (browse).
void AnswerQuery(const QString& caption, const QString& word, bool browse) {
    AnswerModal<frmQuery>([caption, word, browse](frmQuery& dlg) {
        int row = -1;
        for (int i = 0; i < dlg.lblsample1.size() && row < 0; ++i)
            if (dlg.lblsample1[i]->text() == caption) row = i;
        ASSERT_GE(row, 0) << caption.toStdString();
        // The dialog shows the rows of the query confirmed in it last (in
        // any window): the cataloguer selects the row's text and types.
        QueryValueCell* cell = dlg.cbosample1[row];
        cell->setFocus();
        PressKey(cell, Qt::Key_A, Qt::ControlModifier);
        TypeText(cell, word);
        ASSERT_EQ(cell->text(), word);
        QTest::mouseClick(browse ? dlg.cmdscan : dlg.cmdqueryok[0], Qt::LeftButton);
    });
}

// A second search window beside the fixture's, with its own status texts.
struct SecondWindow {
    std::unique_ptr<frmqueryresult> window;
    QStringList statuses;

    void Open() {
        window = std::make_unique<frmqueryresult>();
        QObject::connect(StatusLine(*window), &QLineEdit::textChanged, [this](const QString& t) { statuses << t; });
        ASSERT_TRUE(window->SetTag(QStringLiteral("2")));
        window->resize(1100, 700);
        window->move(60, 60);
        window->show();
        QApplication::processEvents();
    }
};

class SearchWindowsApart : public SearchWindowFixture {
protected:
    void TearDown() override {
        b.window.reset();
        SearchWindowFixture::TearDown();
    }

    // Both windows connected to the default host.
    void OpenBoth() {
        OpenWindow();
        ConnectDefault();
        b.Open();
        b.window->mnucondefault->trigger();
        ASSERT_TRUE(ztest::WaitFor([&] { return b.window->mnuQueryBuilder->isEnabled(); }, kAnswerMs))
            << b.statuses.join(QLatin1Char('|')).toStdString();
    }

    // Runs the query command of `w` with the dialog answered; waits until
    // the window says how it ended and no request of it is out.
    static void Query(frmqueryresult& w, const QString& caption, const QString& word, bool browse = false) {
        AnswerQuery(caption, word, browse);
        StatusLine(w)->clear();
        w.mnuQueryBuilder->trigger();
        const QStringList ends = browse ? QStringList{QStringLiteral("查找返回成功"), QStringLiteral("未浏览到记录")}
                                        : QStringList{QStringLiteral("条记录;"), QStringLiteral("未查询到记录")};
        ASSERT_TRUE(ztest::WaitFor([&] {
            const QString status = StatusLine(w)->text();
            return !w.session().RequestOut() &&
                   std::any_of(ends.begin(), ends.end(), [&](const QString& e) { return status.endsWith(e); });
        }, kAnswerMs)) << StatusLine(w)->text().toStdString();
        QApplication::processEvents();
    }

    // The titles a window lists (the first display column that shows one).
    static QStringList Titles(frmqueryresult& w) {
        QStringList out;
        for (int r = 1; r <= w.rows().RowCount(); ++r)
            for (int c = 1; c <= w.n_dispcols(); ++c)
                if (const QString t = CellText(w, r, c); t.startsWith(kRiver) || t.startsWith(kOther)) {
                    out << t;
                    break;
                }
        return out;
    }

    // The display text a window's result sets keep under each set name.
    static QStringList SetTexts(frmqueryresult& w) {
        QStringList out;
        for (const auto& e : w.session().Sets().Texts()) out << e.first + QLatin1Char('=') + e.second;
        return out;
    }

    QStringList ServerLinesFrom(qsizetype mark, const QString& start) {
        QStringList out;
        const QStringList lines = server.log();
        for (qsizetype i = mark; i < lines.size(); ++i)
            if (lines[i].startsWith(start)) out << lines[i];
        return out;
    }

    SecondWindow b;
};

TEST_F(SearchWindowsApart, SearchAgainSendsTheQueryItsOwnWindowShows) {
    // 长江 1..3 and 其他 4..7 in one UTF-8 database (the server's log shows
    // the terms it was sent).
    StartServer(stest::MakeDatabase(QStringLiteral("demo_us"), kRiver, 3, 4, false));
    stest::WriteHost(QStringLiteral("UnionCN"), server.port(), QStringLiteral("demo_us"),
                     {{QStringLiteral("language"), QStringLiteral("unicode(UTF-8)")}});
    DeleteSetting(kAppMain, QStringLiteral("searchhost\\UnionCN"));
    stest::WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("demo_us")}}});
    OpenBoth();
    if (HasFatalFailure()) return;
    frmqueryresult& a = *window;
    // The query each window sent first, as the server read it.
    auto sentQuery = [&](qsizetype mark) {
        const QStringList lines = ServerLinesFrom(mark, QStringLiteral("search set="));
        return lines.size() == 1 ? lines.first().section(QStringLiteral(" query="), 1) : QString();
    };
    qsizetype mark = server.log().size();
    Query(a, QStringLiteral("题名"), kRiver);
    ASSERT_EQ(StatusLine(a)->text(), QStringLiteral("127.0.0.1返回3条/3条记录;"));
    const QString riverQuery = sentQuery(mark);
    mark = server.log().size();
    Query(*b.window, QStringLiteral("题名"), kOther);
    ASSERT_EQ(StatusLine(*b.window)->text(), QStringLiteral("127.0.0.1返回4条/4条记录;"));
    const QString otherQuery = sentQuery(mark);
    ASSERT_FALSE(riverQuery.isEmpty());
    ASSERT_FALSE(otherQuery.isEmpty());
    ASSERT_TRUE(riverQuery.contains(kRiver)) << riverQuery.toStdString();
    ASSERT_TRUE(otherQuery.contains(kOther)) << otherQuery.toStdString();
    const QString shownQuery = QueryBox(a)->text();
    ASSERT_TRUE(shownQuery.contains(kRiver)) << shownQuery.toStdString();

    // 重新查询 in each window, the first one's twice: each searches what its
    // query box shows, and files the set under that query.
    const struct {
        frmqueryresult* w;
        QString word;
        QString sent;
        QString done;
        int hits;
    } rounds[] = {
        {&a, kRiver, riverQuery, QStringLiteral("127.0.0.1返回3条/3条记录;"), 3},
        {b.window.get(), kOther, otherQuery, QStringLiteral("127.0.0.1返回4条/4条记录;"), 4},
        {&a, kRiver, riverQuery, QStringLiteral("127.0.0.1返回3条/3条记录;"), 3},
    };
    for (const auto& round : rounds) {
        frmqueryresult& w = *round.w;
        const QString query = QueryBox(w)->text();
        mark = server.log().size();
        StatusLine(w)->clear();
        QWidget* button = ToolButton(w, "search");
        ASSERT_TRUE(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(ztest::WaitFor([&] { return StatusLine(w)->text() == round.done; }, kAnswerMs))
            << StatusLine(w)->text().toStdString();
        ASSERT_TRUE(ztest::WaitFor([&] { return !w.session().RequestOut(); }, kAnswerMs));
        EXPECT_EQ(sentQuery(mark), round.sent);
        const QStringList titles = Titles(w);
        EXPECT_EQ(titles.size(), round.hits);
        for (const QString& t : titles) EXPECT_TRUE(t.startsWith(round.word)) << t.toStdString();
        EXPECT_EQ(QueryBox(w)->text(), query);
        // Every set of the window is filed under its own query.
        for (const QString& set : SetTexts(w)) EXPECT_TRUE(set.contains(round.word)) << set.toStdString();
    }
    EXPECT_EQ(SetTexts(a).size(), 3);
    EXPECT_EQ(SetTexts(*b.window).size(), 2);
}

TEST_F(SearchWindowsApart, ABrowseListKeepsTheAccessPointItsWindowBrowsed) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kRiver, 25, 2));
    OpenBoth();
    if (HasFatalFailure()) return;
    frmqueryresult& a = *window;
    Query(a, QStringLiteral("题名"), kRiver, true);
    ASSERT_EQ(a.rows().kind(), RowsKind::Scan);
    ASSERT_EQ(CellText(a, 0, 0), QStringLiteral("题名"));
    ASSERT_GT(a.rows().RowCount(), 1);
    // The other window browses another access point.
    Query(*b.window, QStringLiteral("任意词"), kRiver, true);
    ASSERT_EQ(b.window->rows().kind(), RowsKind::Scan);
    EXPECT_EQ(CellText(*b.window, 0, 0), QStringLiteral("任意词"));

    // The first window's next page is headed by its own access point.
    const qsizetype pageMark = server.log().size();
    QWidget* down = ToolButton(a, "butdown");
    ASSERT_TRUE(down && down->isEnabled());
    QTest::mouseClick(down, Qt::LeftButton);
    ASSERT_TRUE(ztest::WaitFor([&] { return !ServerLinesFrom(pageMark, QStringLiteral("scan ")).isEmpty(); }, kAnswerMs));
    ASSERT_TRUE(ztest::WaitFor([&] { return !a.session().RequestOut() && a.rows().RowCount() > 0; }, kAnswerMs));
    QApplication::processEvents();
    EXPECT_TRUE(ServerLinesFrom(pageMark, QStringLiteral("scan ")).first().contains(QLatin1String("use=4")));
    EXPECT_EQ(CellText(a, 0, 0), QStringLiteral("题名"));

    // A term picked from it is searched under that access point.
    int row = 0;
    for (int r = 1; r <= a.rows().RowCount() && row == 0; ++r)
        if (a.rows().Term(r) && a.rows().Term(r)->term.startsWith(kRiver)) row = r;
    ASSERT_GT(row, 0);
    const QString term = a.rows().Term(row)->term;
    const qsizetype mark = server.log().size();
    {
        ScopedScriptedPrompts prompts;
        prompts.answer(vbYes);
        ClickCell(a, row, 0);
        ClickCell(a, row, 0, Qt::LeftButton, true);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否查看记录？")});
    }
    ASSERT_TRUE(ztest::WaitFor([&] { return !ServerLinesFrom(mark, QStringLiteral("search set=")).isEmpty(); }, kAnswerMs));
    const QString search = ServerLinesFrom(mark, QStringLiteral("search set=")).first();
    EXPECT_TRUE(search.contains(QLatin1String("1=4 "))) << search.toStdString();
    EXPECT_FALSE(search.contains(QLatin1String("1=1016"))) << search.toStdString();
    EXPECT_EQ(QueryBox(a)->text(), QStringLiteral("题名=") + term);
    EXPECT_TRUE(QueryBox(*b.window)->text().startsWith(QStringLiteral("任意词"))) << QueryBox(*b.window)->text().toStdString();
}

TEST_F(SearchWindowsApart, TheHostTreeHighlightsTheNodeItsWindowListsAndPages) {
    // Databases A (25 hits), B (30) and C (12) on one host, one connection.
    StartMultiDatabaseHost(kRiver);
    OpenBoth();
    if (HasFatalFailure()) return;
    frmqueryresult& a = *window;
    frmqueryresult& other = *b.window;
    Query(a, QStringLiteral("题名"), kRiver);
    Query(other, QStringLiteral("题名"), kRiver);
    ASSERT_EQ(a.rows().RowCount(), 30);
    ASSERT_EQ(other.rows().RowCount(), 30);

    QTreeWidget* tree = HostTree(a);
    auto item = [](QTreeWidget* t, const QString& text) {
        const auto found = t->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    };
    auto click = [&](const QString& text, Qt::MouseButton button) {
        QTreeWidgetItem* it = item(tree, text);
        ASSERT_TRUE(it) << text.toStdString();
        QTest::mouseClick(tree->viewport(), button, {}, tree->visualItemRect(it).center());
        QApplication::processEvents();
    };
    auto highlighted = [](QTreeWidget* t) { return t->currentItem() ? t->currentItem()->text(0) : QString(); };
    auto databases = [&] {
        QStringList out;
        for (int r = 1; r <= a.rows().RowCount(); ++r)
            if (!out.contains(a.ResultRowDatabase(r))) out << a.ResultRowDatabase(r);
        return out;
    };
    // Before any click the window lists (and pages) every database.
    EXPECT_EQ(highlighted(tree), QStringLiteral("主机和数据库"));

    click(QStringLiteral("C"), Qt::LeftButton);
    ASSERT_EQ(StatusLine(a)->text(), QStringLiteral("C上 第1到10条/12条"));
    ASSERT_EQ(databases(), QStringList{QStringLiteral("C")});
    EXPECT_EQ(highlighted(tree), QStringLiteral("C"));

    // A right click reports on A and moves nothing.
    click(QStringLiteral("A"), Qt::RightButton);
    EXPECT_EQ(StatusLine(a)->text(), QStringLiteral("127.0.0.1的数据库A共查找到记录25条"));
    EXPECT_EQ(highlighted(tree), QStringLiteral("C"));
    EXPECT_EQ(databases(), QStringList{QStringLiteral("C")});
    EXPECT_EQ(BatchBox(a)->text(), QStringLiteral("第1到10条/12条"));

    // 下一批 pages the highlighted database.
    const qsizetype mark = server.log().size();
    QWidget* down = ToolButton(a, "butdown");
    ASSERT_TRUE(down && down->isEnabled());
    QTest::mouseClick(down, Qt::LeftButton);
    ASSERT_TRUE(ztest::WaitFor([&] { return !a.session().RequestOut() && a.rows().RowCount() == 2; }, kAnswerMs));
    const QStringList presents = ServerLinesFrom(mark, QStringLiteral("present "));
    ASSERT_EQ(presents.size(), 1);
    EXPECT_TRUE(presents.first().contains(QLatin1String("start=66"))) << presents.first().toStdString();
    EXPECT_EQ(databases(), QStringList{QStringLiteral("C")});
    EXPECT_EQ(highlighted(tree), QStringLiteral("C"));

    // The keys move the highlight and the list with it.
    click(QStringLiteral("A"), Qt::LeftButton);
    ASSERT_EQ(databases(), QStringList{QStringLiteral("A")});
    tree->setFocus();
    PressKey(tree, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(highlighted(tree), QStringLiteral("B"));
    EXPECT_EQ(databases(), QStringList{QStringLiteral("B")});
    EXPECT_EQ(StatusLine(a)->text(), QStringLiteral("B上 第1到10条/30条"));
    PressKey(tree, Qt::Key_Up);
    PressKey(tree, Qt::Key_Up);
    QApplication::processEvents();
    EXPECT_EQ(highlighted(tree), QStringLiteral("UnionCN"));
    // The host lists every database's batch held: C's second.
    EXPECT_EQ(a.rows().RowCount(), 22);

    // The other window still lists and highlights every database.
    EXPECT_EQ(highlighted(HostTree(other)), QStringLiteral("主机和数据库"));
    EXPECT_EQ(other.rows().RowCount(), 30);
}

}  // namespace
