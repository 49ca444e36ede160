// 帮助主题 chosen by mouse from a window's menu: with no help installed the
// box names the page the program looked for (help/index.html in the
// program folder), not a help file of another platform; with the page
// there, it is opened and nothing is said.  Before, the box said
// "没有安装帮助文件（BM.chm）" (or "bm.hlp") while the program looked for
// help/index.html.
#include "formgf_test_support.h"

#include "shown_boxes.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

// Takes the URLs the program asks the desktop to open.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    OpenedUrls() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

class HelpCommand : public authtest::AuthorityInputTest {};

}  // namespace

TEST_F(HelpCommand, NamesThePageItLookedForAndOpensItWhenThere) {
    OpenedUrls opened;
    Formgf* w = OpenInActiveFrame(false);
    ASSERT_TRUE(w);
    const QString page = AppState().str_apppath + QStringLiteral("help/index.html");
    ASSERT_FALSE(QFile::exists(page));
    {
        ShownBoxes boxes;
        ClickMenuItem(*w, QStringLiteral("mnuhelptopic"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.texts.isEmpty(); }, kWaitLimitMs));
        EXPECT_EQ(boxes.texts, QStringList{"没有安装帮助文件（" + QDir::toNativeSeparators(page) + "）。"});
        EXPECT_TRUE(opened.urls.isEmpty());
    }

    ASSERT_TRUE(QDir().mkpath(AppState().str_apppath + QStringLiteral("help")));
    QFile index(page);
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("<html><body>help</body></html>");
    index.close();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), kWaitLimitMs));
    {
        ShownBoxes boxes;
        ClickMenuItem(*w, QStringLiteral("mnuhelptopic"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }, kWaitLimitMs));
        EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(page)});
        EXPECT_EQ(boxes.texts, QStringList());
    }
    ShownBoxes boxes;
    boxes.next = {QStringLiteral("否"), QStringLiteral("确定")};
    w->close();
    QApplication::processEvents();
}

#include "help_command_test.moc"
