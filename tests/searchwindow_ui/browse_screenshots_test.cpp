// Pictures of paged and browse lists: a multi-database host paged once, with
// the host tree beside the record view, and a browse list of two hosts.
#include "frmqueryresult_fixture.h"
#include "screenshot_support.h"

#include "platform/user_prompts.h"

#include <QTest>
#include <QTreeWidget>

using namespace swtest;

// Each test serves databases of known size, connects a window, brings up a list and waits for an
// expected row count and an idle window before taking the picture. The first goes through a title
// search and a next-batch command, the second through the query dialog's browse button.
TEST(BrowseScreenshots, PagedMultiDatabaseList) {
    ShotWorld w;
    const QString word = QStringLiteral("长江");
    w.StartServer(stest::MakeDatabase(QStringLiteral("A"), word, 25, 0),
                  {QStringLiteral("--db"), stest::MakeDatabase(QStringLiteral("B"), word, 30, 0), QStringLiteral("--db"),
                   stest::MakeDatabase(QStringLiteral("C"), word, 12, 0)});
    stest::WriteHost(QStringLiteral("UnionCN"), w.server.port(), QStringLiteral("A,B,C"),
                     {{QStringLiteral("multiDB"), QStringLiteral("True")}});
    DeleteSetting(kAppMain, QStringLiteral("searchhost\\UnionCN"));
    stest::WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}}});
    ScopedScriptedPrompts prompts;
    w.OpenWindow();
    w.window->resize(1180, 720);
    w.ConnectDefault();
    // The databases hold 25 + 30 + 12 = 67 matches; the first batch takes 10 from each, hence 30.
    w.SearchTitle(word, QStringLiteral("127.0.0.1共返回30条/67条记录;"));
    w.window->mnuNextBatch->trigger();
    // The second batch has 10 + 10 + 2 = 22 rows, as the 12-record database has only 2 left, and
    // its numbering resumes at 11.
    ASSERT_TRUE(ztest::WaitFor([&] { return w.Cell(1, 0) == QStringLiteral("11") && w.Rows() == 22; }));
    ASSERT_TRUE(w.WaitIdle());
    ASSERT_EQ(HostTree(*w.window)->topLevelItemCount(), 1);
    EXPECT_EQ(HostTree(*w.window)->topLevelItem(0)->child(0)->childCount(), 3);
    Grid(*w.window)->scrollToTop();
    Snap(*w.window, "browse-paged.png");
}

TEST(BrowseScreenshots, ScanList) {
    ShotWorld w;
    const QString word = QStringLiteral("长江");
    w.StartGbkAndUtf8Hosts(stest::MakeDatabase(QStringLiteral("demo_cn"), word, 12, 0),
                           stest::MakeDatabase(QStringLiteral("demo_us"), word, 12, 0, false));
    ScopedScriptedPrompts prompts;
    w.OpenWindow();
    w.window->resize(1180, 720);
    w.ConnectDefault(2);
    // Set up before the trigger, since the modal dialog holds up the test until it is answered;
    // the word is captured by copy for that later call.
    AnswerModal<frmQuery>([word](frmQuery& dlg) {
        dlg.cbosample1[0]->setText(word);
        dlg.cmdscan->click();
    });
    w.window->mnuQueryBuilder->trigger();
    ASSERT_TRUE(ztest::WaitFor([&] { return w.Rows() == 20; })) << w.Rows() << " rows; " << w.statuses.join(QStringLiteral(" / ")).toStdString();
    // The row count alone does not show that the window has finished its work.
    ASSERT_TRUE(w.WaitIdle());
    EXPECT_EQ(w.window->rows().kind(), RowsKind::Scan);
    EXPECT_EQ(Grid(*w.window)->model()->columnCount(), 2);
    Grid(*w.window)->scrollToTop();
    Snap(*w.window, "browse-scan.png");
}
