// The search window's tree and grid events against the real test server:
// opening a row in a new editor (logged as a download), the version-2
// reconnect before the fetch, header sort and marks, the right button on a
// row and on the tree, tree clicks, and the result-set history dialog.
#include "frmqueryresult_fixture.h"

#include "ui_input.h"

#include "editorwindow/ui/Formbm.h"
#include "localdb/local_schema.h"
#include "records/field_lookup.h"
#include "searchwindow/ui/frmhistory.h"
#include "shell/ui/MDIMainForm.h"
#include "shell/ui/window_openers.h"
#include "ui_input.h"

#include <QComboBox>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

using namespace swtest;

namespace {

// Titles in the databases that Search() builds are this word plus the record's number, such as 中国
// 3 for record 3, so the checks below can tell from a title which record a row shows.
const QString kWord = QStringLiteral("中国");

// Tests act through mouse clicks, keys and menu triggers, then compare what the window shows with
// the session's state, the server's log and the local database. Answers arrive through the event
// loop, so an expected result is awaited with WaitFor or waitForLine. That nothing was sent is
// read from RequestOut() straight after the action, or from an unchanged log.
class BrowseEvents : public SearchWindowFixture {
protected:
    void SetUp() override {
        SearchWindowFixture::SetUp();
        // The editor opens in the frame; the local user logs the downloads.
        frame = std::make_unique<MDIMainForm>();
        // The download test expects this name in the user column of table_stat.
        AppState().str_username = LocalAdminName();
    }
    void TearDown() override {
        // The frame is released last, so it still exists while the base fixture tears down; this
        // reverses the order in SetUp.
        SearchWindowFixture::TearDown();
        frame.reset();
    }

    // A search for kWord over demo_cn with `count` hits, the first batch listed.
    void Search(int count, const QStringList& serverOptions = {}, const stest::Values& host = {}) {
        StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, count, 1), serverOptions);
        // Host values have to be stored before the window opens and connects, as the version-2
        // test depends on its connection being made with version=2.
        for (const auto& v : host) SaveSetting(kAppMain, QStringLiteral("Hosts\\UnionCN"), v.first, v.second);
        OpenWindow();
        ConnectDefault();
        // The awaited text assumes a full first batch of 10, so count must be at least 10;
        // Search(25) waits for 返回10条/25条. With fewer hits the status would name a smaller batch
        // and the wait could not succeed.
        SearchTitle(kWord, QStringLiteral("127.0.0.1返回10条/%1条记录;").arg(count));
    }

    // Data rows count from 1; row 0 is the header, which the sort test clicks.
    void ClickCell(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
        swtest::ClickCell(*window, row, column, button);
    }
    // A plain click precedes the double one, as with a real mouse, so the row has already handled
    // an ordinary press when the double click arrives.
    void DoubleClickCell(int row, int column) {
        swtest::ClickCell(*window, row, column);
        swtest::ClickCell(*window, row, column, Qt::LeftButton, true);
    }
    // Looks at the first data row and starts at column 1, because column 0 holds the row's number.
    // The result is -1 when no row is listed, so callers that go on to use it as a column need a
    // listed batch. It still works after a sort, since the titles all begin with kWord.
    int TitleColumn() {
        for (int c = 1; c <= window->n_dispcols(); ++c)
            if (Cell(1, c).startsWith(kWord)) return c;
        return -1;
    }
    // Counts the whole table, so going from 0 to 1 shows that one download was logged and logged
    // once.
    int StatRows() { return AppState().db_local->Scalar(QStringLiteral("select count(*) from table_stat")).toInt(); }
    // Searches the tree at any depth for the exact text and gives the first match, or null when
    // there is none; callers check for null before using it.
    QTreeWidgetItem* TreeItem(const QString& text) {
        const auto found = HostTree(*window)->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    std::unique_ptr<MDIMainForm> frame;
};

TEST_F(BrowseEvents, DoubleClickFetchesTheRowForANewEditorAndLogsTheDownload) {
    Search(25);
    const QString position = window->ResultRowPosition(3);
    ASSERT_EQ(position, QStringLiteral("3"));
    // Listing the first batch already logged its own present lines, so the refused download is
    // judged against this count and not against zero.
    const int presentsBefore = int(server.log().filter(QStringLiteral("present")).size());

    // No: nothing is fetched, nothing changes.
    {
        // Each block has its own scripted prompts, so messages() starts empty and the second block
        // doesn't see the question asked in the first.
        ScopedScriptedPrompts prompts;
        prompts.answer(vbNo);
        DoubleClickCell(3, 1);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否下载记录？")});
    }
    // A fetch asked for would be out now: the double click returns before
    // the event loop runs again.
    EXPECT_FALSE(window->session().RequestOut());
    // A refusal must leave the same idle state that a finished download returns to further down:
    // flag_download at 0 and the search menu enabled.
    EXPECT_EQ(window->session().flag_download, 0);
    EXPECT_TRUE(window->mnuSearch->isEnabled());
    EXPECT_EQ(server.log().filter(QStringLiteral("present")).size(), presentsBefore);
    EXPECT_FALSE(EditorWindowAt(1));
    EXPECT_EQ(StatRows(), 0);
    EXPECT_EQ(Rows(), 10);

    // Yes: the record at that position is fetched once more and opens in a
    // new editor; the grid keeps its rows.
    {
        ScopedScriptedPrompts prompts;
        prompts.answer(vbYes);
        DoubleClickCell(3, 1);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否下载记录？")});
        // Checked before any wait: the menu is disabled as soon as the fetch is asked for, not
        // when its answer comes.
        EXPECT_FALSE(window->mnuSearch->isEnabled());
        // While the fetch is out, the grid opens nothing more.
        DoubleClickCell(4, 1);
        // A second question would make this 2, so the count still being 1 shows that the double
        // click on row 4 was ignored.
        EXPECT_EQ(prompts.messages().size(), 1);
        ASSERT_TRUE(ztest::WaitFor([] { return EditorWindowAt(1) != nullptr; }));
    }
    // Row 3 has position 3 in the set, so the fetch asks for one record starting at 3 and not for
    // the batch again.
    EXPECT_FALSE(server.waitForLine(QStringLiteral("present set=Set1 start=3 count=1")).isEmpty());
    Formbm* editor = EditorWindowAt(1);
    // Field 001 holds the control number, here the database name and the record number in four
    // digits: record 3 is demo_cn0003. It proves that the editor got the clicked record and not
    // merely some record.
    EXPECT_EQ(GetFieldValue(editor->state.Mcolfield_allRecord, QStringLiteral("find"), QStringLiteral("001"),
                            QStringLiteral("cnmarc"), -1, QStringLiteral("nothing"), -1, QStringLiteral("nothing")),
              QStringLiteral("demo_cn0003"));
    EXPECT_EQ(editor->state.str_sourcehost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(editor->state.str_sourcedb, QStringLiteral("demo_cn"));
    EXPECT_EQ(editor->state.MarcClass, 5);
    EXPECT_EQ(editor->state.flag_forediting, -1);
    EXPECT_EQ(editor->state.flag_origin, 0);
    // Awaited separately, because the editor's appearance doesn't by itself show that the window
    // has left its download state.
    ASSERT_TRUE(ztest::WaitFor([&] { return window->mnuSearch->isEnabled(); }));
    EXPECT_EQ(window->session().flag_download, 0);
    EXPECT_EQ(Rows(), 10);
    EXPECT_EQ(window->ResultRowPosition(3), QStringLiteral("3"));

    auto rs = AppState().db_local->OpenRecordset(QStringLiteral("select controlnum,status,server,user from table_stat"));
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_EQ(rs->Fields(QStringLiteral("controlnum")).toString(), QStringLiteral("demo_cn0003"));
    EXPECT_EQ(rs->Fields(QStringLiteral("status")).toString(), QStringLiteral("down"));
    EXPECT_EQ(rs->Fields(QStringLiteral("server")).toString(), QStringLiteral("127.0.0.1:demo_cn"));
    EXPECT_EQ(rs->Fields(QStringLiteral("user")).toString(), LocalAdminName());
    EXPECT_EQ(StatRows(), 1);
}

TEST_F(BrowseEvents, VersionTwoConnectionClosedByTheServerReconnectsBeforeFetching) {
    Search(25, {QStringLiteral("--version2"), QStringLiteral("--misbehave"), QStringLiteral("close-after-present")},
           {{QStringLiteral("version"), QStringLiteral("2")}});
    // The server closes the connection after answering the present, so the batch can be listed
    // before the close is noticed. Without this wait the double click could still find the
    // connection open and never take the reconnect path.
    ASSERT_TRUE(ztest::WaitFor([&] { return window->session().State(0) == ConnState::ClosedByServer; }))
        << window->session().State(0).toStdString();
    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);
    DoubleClickCell(3, 1);
    // Read before the event loop runs again: the accepted download is parked on the connection
    // until the new init has been answered.
    EXPECT_EQ(window->session().State(0), ConnState::RefetchPending);
    ASSERT_TRUE(ztest::WaitFor([] { return EditorWindowAt(1) != nullptr; }));
    // A second init, then the fetch from the set kept for this client.
    EXPECT_EQ(server.log().filter(QStringLiteral("init")).size(), 2);
    EXPECT_FALSE(server.waitForLine(QStringLiteral("present set=Set1 start=3 count=1")).isEmpty());
    EXPECT_EQ(GetFieldValue(EditorWindowAt(1)->state.Mcolfield_allRecord, QStringLiteral("find"),
                            QStringLiteral("001"), QStringLiteral("cnmarc"), -1, QStringLiteral("nothing"), -1,
                            QStringLiteral("nothing")),
              QStringLiteral("demo_cn0003"));
    // The detour through the reconnect must not log the download twice.
    EXPECT_EQ(StatRows(), 1);
}

TEST_F(BrowseEvents, HeaderSortKeepsTheHighlightAndMarksNeverMoveIt) {
    Search(25);
    const int title = TitleColumn();
    ASSERT_GT(title, 0);
    ClickCell(3, title);
    ASSERT_EQ(window->HighlightedRow(), 3);
    ASSERT_EQ(Cell(3, title), kWord + QStringLiteral(" 3"));
    // The colour is taken from the highlighted row itself, so the test compares rows with each
    // other and doesn't depend on a particular colour.
    const QColor highlight = CellBack(*window, 3, title);

    ClickCell(0, title);
    // Titles sort as texts: 1, 10, 2, 3, ...
    EXPECT_EQ(Cell(1, title), kWord + QStringLiteral(" 1"));
    EXPECT_EQ(Cell(2, title), kWord + QStringLiteral(" 10"));
    const int h = window->HighlightedRow();
    // Record 3 moves from row 3 to row 4 because 10 sorts between 1 and 2 as text. The highlight
    // has to follow the record, not stay on the row number.
    EXPECT_EQ(h, 4);
    EXPECT_EQ(Cell(h, title), kWord + QStringLiteral(" 3"));
    EXPECT_EQ(CellBack(*window, h, title), highlight);
    // Row 3 now shows record 2 and must have lost the highlight colour, or two rows would look
    // selected.
    EXPECT_NE(CellBack(*window, 3, title), highlight);

    // Marks toggle in the last column; the selection stays on the record.
    const int marker = Grid(*window)->model()->columnCount() - 1;
    ASSERT_EQ(marker, window->rows().MarkerColumn());
    ClickCell(6, marker);
    EXPECT_EQ(Cell(6, marker), QStringLiteral("*"));
    ClickCell(7, marker);
    EXPECT_EQ(Cell(7, marker), QStringLiteral("*"));
    EXPECT_EQ(window->HighlightedRow(), h);
    // The model counts rows from 0 and the window from 1, hence the + 1. The view's current index,
    // the row list's current row and the highlight must all agree after a mark is set.
    EXPECT_EQ(Grid(*window)->currentIndex().row() + 1, h);
    EXPECT_EQ(window->rows().current(), h);
    // A second click clears the mark on row 6, while row 7 keeps its own: marks are independent of
    // each other.
    ClickCell(6, marker);
    EXPECT_EQ(Cell(6, marker), QString());
    EXPECT_EQ(Cell(7, marker), QStringLiteral("*"));
    EXPECT_EQ(window->HighlightedRow(), h);

    // A header click on a column that is no number or display column (the
    // record class) sorts nothing.
    const QStringList before = {Cell(1, title), Cell(2, title)};
    ClickCell(0, window->rows().ClassColumn());
    // The handler is also called directly, so the check doesn't rest on the simulated click alone.
    window->Grid1_MouseDown(0, window->rows().ClassColumn());
    EXPECT_EQ((QStringList{Cell(1, title), Cell(2, title)}), before);
}

// The right button on a row of a remote list shows the row's record, as any
// press does, and opens no popup (the popup is a local page's).
TEST_F(BrowseEvents, RightClickOnARemoteRowShowsItsRecordWithoutAPopup) {
    Search(25);
    // Starting from row 1 makes the later move to row 3 visible; otherwise the right click might
    // find row 3 already highlighted.
    ClickCell(1, 1);
    ASSERT_EQ(window->HighlightedRow(), 1);
    ASSERT_TRUE(ClickItemByText(*Grid(*window), kWord + QStringLiteral(" 3"), Qt::RightButton));
    QApplication::processEvents();
    EXPECT_EQ(window->HighlightedRow(), 3);
    EXPECT_EQ(window->rows().current(), 3);
    bool shown = false;
    // The whole record view is searched, so the test doesn't depend on where the control number is
    // displayed. demo_cn0003 belongs to record 3, so finding it shows that the view followed the
    // right click.
    for (int r = 0; r < RecordView(*window)->rowCount() && !shown; ++r)
        for (int c = 0; c < RecordView(*window)->columnCount(); ++c)
            if (ViewCell(r, c).contains(QStringLiteral("demo_cn0003"))) shown = true;
    EXPECT_TRUE(shown);
    EXPECT_FALSE(window->mnupop->isVisible());
    // Checks for any open popup, beyond the window's own menu tested on the line before.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

// A search that reaches no connection (the one there is timed out) says so
// and leaves the list as it was: its rows stay held with their records under
// the grid that shows them.
TEST_F(BrowseEvents, ASearchReachingNoConnectionKeepsTheListedRows) {
    Search(25);
    // The connection's timer runs out (its idle ticks restart it first).
    for (int tick = 0; tick < 6 && window->session().State(0) != ConnState::NoSession; ++tick)
        window->session().OnTimer(0);
    ASSERT_EQ(window->session().State(0), ConnState::NoSession);
    QWidget* button = ToolButton(*window, "search");
    // A disabled button would ignore the click, and the kept rows below would then prove nothing.
    ASSERT_TRUE(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("所有主机已断开连接"));
    EXPECT_FALSE(window->mnuSearch->isEnabled());
    EXPECT_EQ(Rows(), 10);
    // Rows() counts what the grid shows; this looks at the record held beneath it. Row 4 must
    // still lead to the record at position 4, which would fail if the held records had been
    // dropped while the grid stayed.
    ASSERT_NE(window->rows().Record(4), nullptr);
    EXPECT_EQ(window->rows().Record(4)->position, 4);
    EXPECT_EQ(Cell(4, TitleColumn()), kWord + QStringLiteral(" 4"));
}

TEST_F(BrowseEvents, RightClickOnADatabaseShowsItsConnectionState) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 1));
    OpenWindow();
    ConnectDefault();
    QTreeWidgetItem* leaf = TreeItem(QStringLiteral("demo_cn"));
    ASSERT_TRUE(leaf);
    // Emptied so that the text checked next can only come from the right click.
    StatusLine(*window)->clear();
    // visualItemRect gives viewport coordinates, which is why the clicks go to the viewport and
    // not to the tree widget. The point is used again after the search and relies on the tree
    // keeping its layout.
    const QPoint at = HostTree(*window)->visualItemRect(leaf).center();
    QTest::mouseClick(HostTree(*window)->viewport(), Qt::RightButton, {}, at);
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("127.0.0.1的数据库demo_cn初始化成功"));

    // A host node reports nothing.
    StatusLine(*window)->clear();
    QTreeWidgetItem* host = leaf->parent();
    QTest::mouseClick(HostTree(*window)->viewport(), Qt::RightButton, {}, HostTree(*window)->visualItemRect(host).center());
    EXPECT_EQ(StatusLine(*window)->text(), QString());

    // With results: the count, and the grid and batch box stay as they are.
    SearchTitle(kWord, QStringLiteral("127.0.0.1返回10条/25条记录;"));
    const QString batch = BatchBox(*window)->text();
    QTest::mouseClick(HostTree(*window)->viewport(), Qt::RightButton, {}, at);
    // The number is the set's 25 hits, not the 10 rows of the listed batch.
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("127.0.0.1的数据库demo_cn共查找到记录25条"));
    EXPECT_EQ(BatchBox(*window)->text(), batch);
    EXPECT_EQ(Rows(), 10);
}

TEST_F(BrowseEvents, HistoryDeletesSetsOnTheServerAndInTheWindow) {
    StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), kWord, 25, 1));
    OpenWindow();
    ConnectDefault();
    // The first and third searches are the same, yet each must get its own set, so the list can't
    // be keyed by query text.
    const QStringList words = {kWord, QStringLiteral("其他"), kWord};
    const QStringList done = {QStringLiteral("127.0.0.1返回10条/25条记录;"), QStringLiteral("127.0.0.1返回1条/1条记录;"),
                              QStringLiteral("127.0.0.1返回10条/25条记录;")};
    for (int i = 0; i < 3; ++i) {
        // Clearing the line first means that the wait in SearchTitle can't be met by text left
        // from an earlier search.
        StatusLine(*window)->clear();
        SearchTitle(words[i], done[i]);
    }
    SearchSession& s = window->session();
    ASSERT_EQ(s.Sets().Names(), (QStringList{QStringLiteral("Set1"), QStringLiteral("Set2"), QStringLiteral("Set3")}));

    QStringList stored;  // the display text kept under each set name
    // Texts are collected in the order of the set names, so stored[r] can be compared with row r
    // of the dialog.
    for (const QString& name : s.Sets().Names())
        for (const auto& e : s.Sets().Texts())
            if (e.first == name) stored << e.second;
    ASSERT_EQ(stored.size(), 3);
    QList<QStringList> listed;
    // Arranged before the menu is triggered, because a modal dialog keeps trigger() from returning
    // until something closes it.
    AnswerModal<frmhistory>([&](frmhistory& dlg) {
        for (int r = 0; r < dlg.mshgrid1->rowCount(); ++r)
            listed << QStringList{dlg.mshgrid1->item(r, 0)->text(), dlg.mshgrid1->item(r, 1)->text(),
                                  dlg.mshgrid1->item(r, 2)->text()};
        // Table rows count from 0, so row 1 is Set2, the middle one; deleting it shows that the
        // sets on either side survive.
        dlg.mshgrid1->setCurrentCell(1, 0);
        dlg.cmddelete->click();
        dlg.cmdok->click();
    });
    window->mnuhistory->trigger();
    ASSERT_EQ(listed.size(), 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(listed[r].mid(0, 2), (QStringList{QString::number(r + 1), QStringLiteral("Set%1").arg(r + 1)}));
        EXPECT_EQ(listed[r][2], stored[r]);
        EXPECT_TRUE(listed[r][2].contains(words[r])) << listed[r][2].toStdString();
    }
    EXPECT_FALSE(server.waitForLine(QStringLiteral("delete Set2")).isEmpty());
    EXPECT_EQ(s.Sets().Names(), (QStringList{QStringLiteral("Set1"), QStringLiteral("Set3")}));
    // The query builder the window opens offers the sets left.
    QStringList offered;
    // The query builder is cancelled after its list is read, so no further search adds a set to
    // those being checked.
    AnswerModal<frmQuery>([&offered](frmQuery& dlg) {
        for (int i = 0; i < dlg.cboresultset->count(); ++i) offered << dlg.cboresultset->itemText(i);
        dlg.cmdQueryCancel_Click();
    });
    window->mnuQueryBuilder->trigger();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Set1"), QStringLiteral("Set3")}));
    // A set is recorded under its name in the queries and the texts as well as in the names, and a
    // deletion must remove it from each.
    for (const auto& e : s.Sets().Queries()) EXPECT_NE(e.first, QStringLiteral("Set2"));
    for (const auto& e : s.Sets().Texts()) EXPECT_NE(e.first, QStringLiteral("Set2"));

    // Next showing: delete Set1, then the only set left empties its row, and
    // a third 删除 adds nothing.
    QStringList lastRow;
    // Set1 and Set3 are left. Deleting row 0 removes Set1 and moves Set3 up into row 0, so the
    // same row is selected again. Deleting Set3 blanks the row but keeps it, leaving rowCount() at
    // 1. The third click meets that blank row and must not add an empty or repeated name to
    // deleteset().
    AnswerModal<frmhistory>([&](frmhistory& dlg) {
        dlg.mshgrid1->setCurrentCell(0, 0);
        dlg.cmddelete->click();
        dlg.mshgrid1->setCurrentCell(0, 0);
        dlg.cmddelete->click();
        dlg.cmddelete->click();
        EXPECT_EQ(dlg.mshgrid1->rowCount(), 1);
        for (int c = 0; c < 3; ++c) lastRow << dlg.mshgrid1->item(0, c)->text();
        EXPECT_EQ(dlg.deleteset(), (QStringList{QStringLiteral("Set1"), QStringLiteral("Set3")}));
        dlg.close();  // the close box applies the deletions too
    });
    window->mnuhistory->trigger();
    EXPECT_EQ(lastRow, (QStringList{QString(), QString(), QString()}));
    EXPECT_FALSE(server.waitForLine(QStringLiteral("delete Set3")).isEmpty());
    // Exactly one delete for Set1 in the whole log: neither the extra click nor the closing of the
    // dialog may send it again.
    EXPECT_EQ(server.log().filter(QStringLiteral("delete Set1")).size(), 1);
    EXPECT_TRUE(s.Sets().Names().isEmpty());
}

TEST_F(BrowseEvents, RootClickListsTheHeldRowsOfEveryConnection) {
    Search(25);
    QTreeWidgetItem* root = HostTree(*window)->topLevelItem(0);
    ASSERT_TRUE(root);
    // The root reads in Chinese; the session's node keeps its own text.
    EXPECT_EQ(root->text(0), QStringLiteral("主机和数据库"));
    EXPECT_EQ(window->session().treenodes.item(0).text, QStringLiteral("host & database"));
    const qsizetype lines = server.log().size();
    ASSERT_TRUE(ClickItemByText(*HostTree(*window), QStringLiteral("主机和数据库")));
    // The root counts the rows held in the window, here one batch of 10, and not the 25 hits on
    // the server.
    EXPECT_EQ(BatchBox(*window)->text(), QStringLiteral("共有10条"));
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("共有10条"));
    EXPECT_EQ(Rows(), 10);
    EXPECT_EQ(Cell(1, 0), QStringLiteral("1"));
    EXPECT_EQ(window->HighlightedRow(), 1);
    // The held batch is 1 to 10 of 25, so there is nothing before it and more after it.
    EXPECT_FALSE(window->mnuupbatch->isEnabled());
    EXPECT_TRUE(window->mnuNextBatch->isEnabled());
    // Nothing went to the server, nor is on its way.
    EXPECT_FALSE(window->session().RequestOut());
    EXPECT_EQ(server.log().size(), lines);
}

TEST_F(BrowseEvents, TreeClicksOnAMultiDatabaseHostAfterTheNextBatch) {
    StartMultiDatabaseHost(kWord);
    OpenWindow();
    ConnectDefault();
    SearchTitle(kWord, QStringLiteral("127.0.0.1共返回30条/67条记录;"));
    window->mnuNextBatch->trigger();
    // Both conditions are needed, as A's rows alone already put 11 in the first cell. The batch is
    // complete at 22 rows: 10 from A, 10 from B and the last 2 of C.
    ASSERT_TRUE(ztest::WaitFor([&] { return Cell(1, 0) == QLatin1String("11") && Rows() == 22; }));
    ASSERT_TRUE(WaitIdle());

    auto click = [&](const QString& text) {
        QTreeWidgetItem* item = TreeItem(text);
        // An ASSERT inside a lambda leaves just the lambda; the test is marked as failed but goes
        // on with the lines after the call.
        ASSERT_TRUE(item) << text.toStdString();
        QTest::mouseClick(HostTree(*window)->viewport(), Qt::LeftButton, {},
                          HostTree(*window)->visualItemRect(item).center());
    };
    auto database = [&](int row) { return window->ResultRowDatabase(row); };
    click(QStringLiteral("C"));
    // C has 12 hits, so its second batch is cut short at 11 to 12. That is also why next is
    // disabled below while previous is enabled.
    EXPECT_EQ(BatchBox(*window)->text(), QStringLiteral("第11到12条/12条"));
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("C上 第11到12条/12条"));
    ASSERT_EQ(Rows(), 2);
    EXPECT_EQ((QStringList{database(1), database(2)}), (QStringList{QStringLiteral("C"), QStringLiteral("C")}));
    EXPECT_FALSE(window->mnuNextBatch->isEnabled());
    EXPECT_TRUE(window->mnuupbatch->isEnabled());

    click(QStringLiteral("UnionCN"));
    // The total is 25 + 30 + 12 = 67, followed by the range and hit count of A, B and C in turn.
    // Next stays enabled for the host because A and B have more, although C is at its end.
    const QString hostText = QStringLiteral("共查询到67条记录，返回11--20/25;11--20/30;11--12/12");
    EXPECT_EQ(BatchBox(*window)->text(), hostText);
    EXPECT_EQ(StatusLine(*window)->text(), hostText);
    EXPECT_EQ(Rows(), 22);
    EXPECT_TRUE(window->mnuNextBatch->isEnabled());

    click(QStringLiteral("主机和数据库"));
    EXPECT_EQ(StatusLine(*window)->text(), QStringLiteral("共有22条"));
    EXPECT_EQ(BatchBox(*window)->text(), QStringLiteral("共有22条"));
    // Database by database.
    EXPECT_EQ(database(1), QStringLiteral("A"));
    EXPECT_EQ(database(11), QStringLiteral("B"));
    EXPECT_EQ(database(21), QStringLiteral("C"));
    EXPECT_EQ(window->HighlightedRow(), 1);
}

TEST_F(BrowseEvents, PickingABrowseTermSearchesItOnItsOwnConnection) {
    BrowseTitleOnGbkAndUtf8Hosts(kWord, 12);
    // A failed ASSERT in the helper returns from the helper alone, so the test has to stop here
    // itself or it would go on without a browse list.
    if (HasFatalFailure()) return;
    // The first term of the UTF-8 host (connection 1).
    int row = -1;
    // Stops at the first match; row stays -1 if the second host delivered no terms, which the
    // assertion below catches.
    for (int r = 1; r <= Rows() && row < 0; ++r)
        if (window->rows().Term(r)->conn == 1) row = r;
    ASSERT_GT(row, 0);
    const QString term = Cell(row, 0);
    ASSERT_TRUE(term.startsWith(kWord)) << term.toStdString();

    // No: nothing is searched.
    const qsizetype mark = server.log().size();
    {
        ScopedScriptedPrompts prompts;
        prompts.answer(vbNo);
        DoubleClickCell(row, 0);
        EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否查看记录？")});
    }
    EXPECT_FALSE(window->session().RequestOut());
    // The whole log is compared, so a refused pick may send nothing of any kind, not just no
    // search.
    EXPECT_EQ(server.log().size(), mark);
    EXPECT_EQ(window->session().flag_scanrecords, 0);

    ScopedScriptedPrompts prompts;
    prompts.answer(vbYes);
    DoubleClickCell(row, 0);
    // The term came from connection 1, so the search must name demo_us, the database of that host.
    const QString search = server.waitForLine(QStringLiteral("search set=Set1 db=demo_us"));
    ASSERT_FALSE(search.isEmpty()) << server.log().join(QLatin1Char('\n')).toStdString();
    // The term arrives whole (decoded from UTF-8 once), with truncation 100.
    EXPECT_TRUE(search.contains(term)) << search.toStdString();
    EXPECT_TRUE(search.contains(QLatin1String("5=100"))) << search.toStdString();
    // Both filters must match the same line. The scan lines logged for demo_cn by the browse
    // itself are left out by the second filter, so they don't count as searches.
    EXPECT_TRUE(server.log().filter(QStringLiteral("db=demo_cn")).filter(QStringLiteral("search ")).isEmpty());
    // The query text is built from the browse point kept in the shared query form and the picked
    // term, and the same text has to appear in the query box and in the title.
    const QString text = frmQuery::instance().scan_pointstr + QLatin1Char('=') + term;
    EXPECT_EQ(QueryBox(*window)->text(), text);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("查找窗体： ") + text);
    ASSERT_TRUE(ztest::WaitFor([&] { return window->ResultRowDatabase(1) == QLatin1String("demo_us"); }));
    EXPECT_TRUE(Cell(1, TitleColumn()).startsWith(term)) << Cell(1, TitleColumn()).toStdString();
}

TEST_F(BrowseEvents, KeysShowAndOpenRowsOnlyWhereTheyHoldRecords) {
    Search(25);
    QTableView* g = Grid(*window);
    g->setFocus();
    window->rows().SetCurrent(1);
    PressKey(g, Qt::Key_Down);
    ASSERT_TRUE(ztest::WaitFor([&] { return window->HighlightedRow() == 2; }));
    // n_currecord is an index into the held records, not a grid row, so row 2 is converted through
    // HeldIndexOf before comparing.
    EXPECT_EQ(window->n_currecord, window->rows().HeldIndexOf(2));
    PressKey(g, Qt::Key_Up);
    ASSERT_TRUE(ztest::WaitFor([&] { return window->HighlightedRow() == 1; }));

    ScopedScriptedPrompts prompts;
    // Answering no keeps Enter from starting a download that would interfere with the key checks
    // after it.
    prompts.answer(vbNo);
    PressKey(g, Qt::Key_Return);
    EXPECT_EQ(prompts.messages(), QStringList{QStringLiteral("是否下载记录？")});
    // Enter with no current row asks nothing; neither does another key.
    window->rows().SetCurrent(0);
    PressKey(g, Qt::Key_Return);
    // A row with a record is current again, so if nothing is asked now it is because of the key
    // and not for want of a row.
    window->rows().SetCurrent(2);
    PressKey(g, Qt::Key_A);
    // The one message is from the first Enter; the Enter without a row and the A key added none.
    EXPECT_EQ(prompts.messages().size(), 1);
    EXPECT_EQ(window->session().flag_download, 0);
}

}  // namespace
