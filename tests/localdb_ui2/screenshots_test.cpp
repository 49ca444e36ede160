// Pictures of the comparison window (marks and memo), the user manager and
// the statistics window for a person to look at, drawn offscreen.  Written
// to the test's scratch folder, or to $BRELMIO_SCREENSHOT_DIR when set.
#include "local_ui_fixture.h"

#include "localdb/ui/Frmdata.h"
#include "localdb/ui/frmshow.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>

namespace {

using namespace lltest;

// A variable that is set but empty counts as unset, so the picture then goes to the scratch
// folder. The folder is not created here: if it is missing, the save in Shoot fails and so does
// the test.
QString ShotPath(const QString& name) {
    const QString dir = qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR").isEmpty()
                            ? TestTempDir()
                            : qEnvironmentVariable("BRELMIO_SCREENSHOT_DIR");
    return QDir(dir).filePath(name);
}

// Pixels of a colour in the picture.
int CountPixels(const QImage& image, QColor colour) {
    // The match is exact, alpha included, so blended shades at the edges of anti-aliased text are
    // not counted. Each comparison adds 0 or 1 to the sum.
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}

// Showing the window and running the event loop first lets pending layout and paint events finish
// before the grab. A failed save marks the test as failed but still returns the image, so the
// caller's checks run. The window stays shown afterwards.
QImage Shoot(QWidget& w, const QString& name) {
    w.show();
    QApplication::processEvents();
    const QImage image = w.grab().toImage();
    EXPECT_TRUE(image.save(ShotPath(name)));
    return image;
}

using LocalUsersScreenshots = LocalUiTest;

TEST_F(LocalUsersScreenshots, CompareWindowWithMarksAndMemo) {
    const QString cn = QStringLiteral("cnmarc");
    SaveSetting(AppState().str_appname, QStringLiteral("configuration\\cnmarc\\200"), QStringLiteral("caption"),
                QStringLiteral("题名与责任说明"));
    SaveSetting(AppState().str_appname, QStringLiteral("configuration\\cnmarc\\606"), QStringLiteral("caption"),
                QStringLiteral("论题名称主题"));
    LocalRecordRow row;
    row.marctype = cn;
    row.language = QStringLiteral("GBK");
    row.checklan = QStringLiteral("GBK");
    row.checkstatus = 2;
    row.message = QStringLiteral("题名已按题名页改正；请补充第二个主题词。");
    // The two records differ in four places: 200 has another $f and an added $g, 215 is only in
    // checkmarc, the second 606 is only in editmarc, and 701 has indicators " 0" against "10".
    // Fields 001, 010, 210 and the first 606 are equal.
    row.editmarc = RecordOf(cn, {{"001", {}, "CAL 012026000001"},
                                 {"010", "  ", "|a7-02-000220-7|dCNY45.00"},
                                 {"200", "1 ", "|a红楼梦|f曹雪芹著"},
                                 {"210", "  ", "|a北京|c人民文学出版社|d1982"},
                                 {"606", "0 ", "|a章回小说|x研究"},
                                 {"606", "0 ", "|a古典小说"},
                                 {"701", " 0", "|a曹雪芹|4著"}});
    row.checkmarc = RecordOf(cn, {{"001", {}, "CAL 012026000001"},
                                  {"010", "  ", "|a7-02-000220-7|dCNY45.00"},
                                  {"200", "1 ", "|a红楼梦|f曹雪芹, 高鹗著|g中国艺术研究院红楼梦研究所校注"},
                                  {"210", "  ", "|a北京|c人民文学出版社|d1982"},
                                  {"215", "  ", "|a3册(1660页)|d20cm"},
                                  {"606", "0 ", "|a章回小说|x研究"},
                                  {"701", "10", "|a曹雪芹|4著"}});
    frmshow show;
    // The row has to be handed over before Form_Load, and the memo opened before the grab, or the
    // picture would lack them.
    show.transrecord = row;
    ASSERT_TRUE(show.Form_Load());
    show.mnumemo_Click();
    const QImage image = Shoot(show, QStringLiteral("locallist-frmshow.png"));
    // Red for the missing and added fields, yellow for the 701 indicators.
    EXPECT_GT(CountPixels(image, QColor(255, 0, 0)), 500);
    EXPECT_GT(CountPixels(image, QColor(255, 255, 0)), 100);
    // A child widget is visible only while its window is, so this check has to follow Shoot.
    EXPECT_TRUE(show.txtmemo->isVisible());
}

TEST_F(LocalUsersScreenshots, UserManager) {
    db->Execute(QStringLiteral("UPDATE table_user SET remark = '编目员' WHERE userid = ?"), {userA});
    db->Execute(QStringLiteral("UPDATE table_user SET remark = '校对员' WHERE userid = ?"), {userB});
    Frmuser users;
    users.Form_Load();
    users.griduser->setCurrentCell(1, 3);
    const QImage image = Shoot(users, QStringLiteral("locallist-frmuser.png"));
    EXPECT_EQ(users.labuser->text(), QStringLiteral("用户权限项只能为1,2。权限2为校对权限，权限1为编辑权限。"));
    EXPECT_FALSE(image.isNull());
}

TEST_F(LocalUsersScreenshots, StatisticsWindow) {
    // 12 + 3 + 7 = 22 log rows over three user and server pairs; the grid is expected to show
    // three rows, not 22.
    const struct {
        const char* user;
        const char* server;
        int n;
    } log[] = {{"usera", "192.168.1.20:210/UCS01", 12}, {"usera", "127.0.0.1:2100/Default", 3},
               {"userb", "192.168.1.20:210/UCS01", 7}};
    for (const auto& l : log)
        for (int i = 0; i < l.n; ++i)
            db->Execute(QStringLiteral("INSERT INTO table_stat (user, server, status) VALUES (?, ?, 'down')"),
                        {QString::fromLatin1(l.user), QString::fromLatin1(l.server)});
    Frmdata data;
    // The kind of statistics is chosen before loading, since the row count is checked straight
    // after Form_Load.
    data.statisticstr = QStringLiteral("downsum");
    data.Form_Load();
    ASSERT_EQ(data.griduser->rowCount(), 3);
    const QImage image = Shoot(data, QStringLiteral("locallist-frmdata.png"));
    EXPECT_FALSE(image.isNull());
}

}  // namespace
