// A picture of the result-set history dialog after three searches.
#include "frmqueryresult_fixture.h"
#include "screenshot_support.h"

#include "searchwindow/ui/frmhistory.h"
#include "wait_limits.h"

#include <QTest>

using namespace swtest;

// Runs three title searches through a real window and test server, then feeds the session's set
// names and texts to a separately built dialog, checks its rows and saves the picture.
TEST(BrowseScreenshots, ResultSetHistory) {
    ShotWorld w;
    w.StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("长江"), 25, 3));
    w.OpenWindow();
    w.ConnectDefault();
    const QList<QPair<QString, QString>> searches = {{QStringLiteral("长江"), QStringLiteral("127.0.0.1返回10条/25条记录;")},
                                                     {QStringLiteral("其他"), QStringLiteral("127.0.0.1返回3条/3条记录;")},
                                                     {QStringLiteral("长江"), QStringLiteral("127.0.0.1返回10条/25条记录;")}};
    for (const auto& s : searches) {
        // Neighbouring searches must not share an answer: the cleared line means any text seen
        // next belongs to this search.
        StatusLine(*w.window)->clear();
        w.SearchTitle(s.first, s.second);
    }
    SearchSession& session = w.window->session();
    // The third search repeats the first, yet it counts as a set of its own.
    ASSERT_EQ(session.Sets().Names().size(), 3);
    frmhistory dialog(session.Sets().Names(), session.Sets().Texts());
    dialog.show();
    dialog.mshgrid1->setCurrentCell(1, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, kWaitLimitMs));  // laid out and drawn before it is grabbed
    ASSERT_EQ(dialog.mshgrid1->rowCount(), 3);
    // Rows count from 0, so row 2 is the third search.
    EXPECT_EQ(dialog.mshgrid1->item(2, 1)->text(), QStringLiteral("Set3"));
    Snap(dialog, "browse-history.png");
}
