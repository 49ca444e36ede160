// Pictures of the search window for a person to look at: the results of a
// title search with the record view (field explanation on), and the login
// prompt of a host that asks for one.  They are written to the test's
// scratch folder, or to $BRELMIO_SCREENSHOT_DIR when it is set
// (docs/screenshots/ holds the committed ones).
#include "frmqueryresult_fixture.h"
#include "screenshot_support.h"

#include "shell/ui/frmLogin.h"

#include <QDir>
#include <QLabel>
#include <QImage>
#include <QSet>
#include <QTest>

using namespace swtest;

namespace {

// A small CNMARC/GBK database of full records on one subject.
QString MakeCatalogue() {
    const QStringList titles = {"长江流域水文地理", "长江三峡工程简史", "长江航运史话", "长江中下游湖泊志",
                                "长江文明之旅", "长江经济带发展报告", "长江的传说"};
    const QStringList authors = {"王建国", "李明", "张晓华", "陈立新", "刘志强", "赵红", "周文"};
    QByteArray all;
    for (int k = 0; k < titles.size(); ++k) {
        const QString n = QString::number(k + 1);
        all += stest::Iso2709(
            {{"001", "CN2026" + n.rightJustified(6, '0')},
             {"010", "  $a978-7-03-0" + n.rightJustified(5, '0') + "-" + n + "$dCNY" + QString::number(38 + k) + ".00"},
             {"100", "  $a20260" + n + "01d2026    em y0chiy0120    ea"},
             {"101", "0 $achi"},
             {"200", "1 $a" + titles[k] + "$f" + authors[k] + "主编"},
             {"210", "  $a北京$c科学出版社$d202" + n},
             {"215", "  $a" + QString::number(200 + 17 * k) + "页$d24cm"},
             {"606", "0 $a长江$x概况"},
             {"690", "  $aK928.42$v5"},
             {"701", " 0$a" + authors[k] + "$4主编"}},
            true);
    }
    const QString path = TestTempDir() + "/demo_cn.mrc";
    WriteFileBytes(path, all);
    return "demo_cn=" + path + ",syntax=unimarc,charset=gbk,class=5";
}

}  // namespace

TEST(SearchScreenshots, Results) {
    ShotWorld w;
    w.StartServer(MakeCatalogue());
    w.OpenWindow();
    w.window->resize(1180, 720);
    ScopedScriptedPrompts prompts;
    w.window->mnuexplain->trigger();
    w.ConnectDefault();
    w.SearchTitle(QStringLiteral("长江"), QStringLiteral("127.0.0.1返回7条/7条记录;"));
    ASSERT_GT(RecordView(*w.window)->rowCount(), 8);
    // The explanation is on: captions instead of bare tags.
    EXPECT_EQ(RecordView(*w.window)->findItems(QStringLiteral("题名与责任说明\t"), Qt::MatchExactly).size(), 1);
    Snap(*w.window, "search-results.png");
}

TEST(SearchScreenshots, Login) {
    ShotWorld w;
    w.StartServer(stest::MakeDatabase(QStringLiteral("demo_cn"), QStringLiteral("长江"), 3, 0),
                {QStringLiteral("--user"), QStringLiteral("demo:demo:cataloger 2")});
    SaveSetting(kAppMain, QStringLiteral("Hosts\\UnionCN"), QStringLiteral("checkuser"), QStringLiteral("False"));
    w.OpenWindow();
    bool snapped = false;
    AnswerModal<frmLogin>([&](frmLogin& login) {
        EXPECT_EQ(login.m_Label1->text(), QStringLiteral("请输入UnionCN的用户名和口令:"));
        login.m_txtUserName->setText(QStringLiteral("demo"));
        Snap(login, "search-login.png");
        snapped = true;
        login.cmdCancel_Click();
    });
    w.window->mnucondefault->trigger();
    EXPECT_TRUE(snapped);
}
