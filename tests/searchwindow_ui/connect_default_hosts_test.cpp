// 连接缺省主机 from the toolbar against the real test server, with logins
// that the server refuses: every database whose login was refused is named,
// with its host, in its box and in the status line, beside the answers of
// the connections whose login was accepted.  The boxes are the program's
// real message boxes, answered with a click.
#include "frmqueryresult_fixture.h"

#include "modal_answer.h"
#include "platform/ui/qt_prompts.h"
#include "ui_input.h"

#include <QMessageBox>
#include <QTest>

using namespace swtest;

namespace {

// How long the window may take to connect on a loaded machine.
constexpr int kAnswerMs = 60000;

// The program's own message boxes for as long as it lives, each one the
// program titles "Brelmio" answered with a click on 确定 as soon as it
// shows; their texts kept.
class ClickedBoxes {
public:
    ClickedBoxes() : m_previous(SetPrompts(&m_qt)) {}
    ~ClickedBoxes() { SetPrompts(m_previous); }
    ClickedBoxes(const ClickedBoxes&) = delete;
    ClickedBoxes& operator=(const ClickedBoxes&) = delete;
    QStringList texts;

private:
    QtPrompts m_qt;
    UserPrompts* m_previous;
    ModalAnswer m_answer{ProductTitle(), [this](QWidget& dialog) {
                             auto* box = qobject_cast<QMessageBox*>(&dialog);
                             ASSERT_TRUE(box) << dialog.metaObject()->className();
                             texts << box->text();
                             EXPECT_TRUE(ClickButton(*box, QStringLiteral("确定"))) << box->text().toStdString();
                         }};
};

class ConnectDefaultHosts : public SearchWindowFixture {
protected:
    // The default set-up's two connections on the test server: demo_cn
    // through UnionCN with a remembered login the server refuses, demo_us
    // through UnionUS anonymously; 连接缺省主机 clicked and its one box (the
    // refusal) answered.
    void ConnectWithDemoCnRefused(ClickedBoxes& boxes, const QString& word) {
        ASSERT_TRUE(server.start({QStringLiteral("--db"), stest::MakeDatabase(QStringLiteral("demo_cn"), word, 3, 0),
                                  QStringLiteral("--db"), stest::MakeDatabase(QStringLiteral("demo_us"), word, 3, 0, false),
                                  QStringLiteral("--user"), QStringLiteral("demo:other:guest 3"),
                                  QStringLiteral("--anonymous=guest 3")}));
        stest::WriteHost(QStringLiteral("UnionCN"), server.port(), QStringLiteral("demo_cn"),
                         {{QStringLiteral("checkuser"), QStringLiteral("False")},
                          {QStringLiteral("username"), QStringLiteral("demo")},
                          {QStringLiteral("passwd"), QStringLiteral("demo")},
                          {QStringLiteral("checkpasswd"), QStringLiteral("True")},
                          {QStringLiteral("mempasswd"), QStringLiteral("True")}});
        stest::WriteHost(QStringLiteral("UnionUS"), server.port(), QStringLiteral("demo_us"),
                         {{QStringLiteral("language"), QStringLiteral("unicode(UTF-8)")}});
        stest::WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("demo_cn")}},
                                      {QStringLiteral("UnionUS"), {QStringLiteral("demo_us")}}});
        OpenWindow();
        QWidget* key = ToolButton(*window, "defaulthost");
        ASSERT_TRUE(key && key->isVisible() && key->isEnabled());
        QTest::mouseClick(key, Qt::LeftButton);
        ASSERT_TRUE(ztest::WaitFor(
            [&] {
                return boxes.texts.size() == 1 && window->session().State(1) == ConnState::Initialised &&
                       window->mnuQueryBuilder->isEnabled() && QApplication::activeModalWidget() == nullptr;
            },
            kAnswerMs))
            << "boxes: " << boxes.texts.join('|').toStdString() << "; statuses: " << statuses.join('|').toStdString();
        ASSERT_EQ(boxes.texts.first(), QStringLiteral("127.0.0.1的demo_cn登录失败：用户名或口令错误"));
    }

    // 建立查询 clicked, `word` typed into 题名, then 查询(&S) or 浏览(B) clicked.
    void QueryTitle(const QString& word, bool browse) {
        AnswerModal<frmQuery>([browse, word](frmQuery& dlg) {
            QueryValueCell* cell = dlg.cbosample1[0];
            QTest::mouseClick(cell, Qt::LeftButton);
            PressKey(cell, Qt::Key_A, Qt::ControlModifier);
            TypeText(cell, word);
            QTest::mouseClick(browse ? dlg.cmdscan : dlg.cmdqueryok[0], Qt::LeftButton);
        });
        QWidget* key = ToolButton(*window, "query");
        ASSERT_TRUE(key && key->isVisible() && key->isEnabled());
        QTest::mouseClick(key, Qt::LeftButton);
    }
};

}  // namespace

// The default set-up's two connections: demo_cn through UnionCN, whose
// remembered password the server no longer takes, and demo_us through
// UnionUS, named "localhost".  With demo_us anonymous and welcome, demo_cn
// alone is refused: its box and the status name it with its host, and
// demo_us's success stays in the status, the query command given.  With
// no anonymous login either, both are refused, each in a box of its own
// with the server's message, and the status names both.
TEST_F(ConnectDefaultHosts, EachRefusedLoginIsNamedWithItsHostBesideTheAcceptedOnes) {
    const struct Case {
        const char* name;
        bool anonymous;  // the server takes an anonymous login (UnionUS's)
        QStringList boxes;
        QStringList failed;  // the status's failures, in any order
        QString accepted;    // the status's answer, before them
    } cases[] = {
        {"demo_us anonymous",
         true,
         {QStringLiteral("127.0.0.1的demo_cn登录失败：用户名或口令错误")},
         {QStringLiteral("127.0.0.1的demo_cn登录失败")},
         QStringLiteral("localhost的demo_us初始化成功")},
        {"no anonymous login",
         false,
         {QStringLiteral("127.0.0.1的demo_cn登录失败：用户名或口令错误"),
          QStringLiteral("localhost的demo_us登录失败：需要用户名和口令")},
         {QStringLiteral("127.0.0.1的demo_cn登录失败"), QStringLiteral("localhost的demo_us登录失败")},
         QString()},
    };
    const QString word = QStringLiteral("中国");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList options{QStringLiteral("--db"), stest::MakeDatabase(QStringLiteral("demo_cn"), word, 3, 0),
                            QStringLiteral("--db"), stest::MakeDatabase(QStringLiteral("demo_us"), word, 3, 0, false),
                            QStringLiteral("--user"), QStringLiteral("demo:other:guest 3")};
        if (c.anonymous) options << QStringLiteral("--anonymous=guest 3");
        ASSERT_TRUE(server.start(options));
        stest::WriteHost(QStringLiteral("UnionCN"), server.port(), QStringLiteral("demo_cn"),
                         {{QStringLiteral("checkuser"), QStringLiteral("False")},
                          {QStringLiteral("username"), QStringLiteral("demo")},
                          {QStringLiteral("passwd"), QStringLiteral("demo")},
                          {QStringLiteral("checkpasswd"), QStringLiteral("True")},
                          {QStringLiteral("mempasswd"), QStringLiteral("True")}});
        stest::WriteHost(QStringLiteral("UnionUS"), server.port(), QStringLiteral("demo_us"),
                         {{QStringLiteral("URL"), QStringLiteral("localhost")},
                          {QStringLiteral("language"), QStringLiteral("unicode(UTF-8)")}});
        stest::WriteDefaultSelection({{QStringLiteral("UnionCN"), {QStringLiteral("demo_cn")}},
                                      {QStringLiteral("UnionUS"), {QStringLiteral("demo_us")}}});
        OpenWindow();

        ClickedBoxes boxes;
        QWidget* key = ToolButton(*window, "defaulthost");
        ASSERT_TRUE(key && key->isVisible() && key->isEnabled());
        QTest::mouseClick(key, Qt::LeftButton);
        // Every box answered, and the status says each connection's end.
        auto said = [&] {
            const QStringList parts = StatusLine(*window)->text().split(QLatin1Char(';'));
            const int answers = c.accepted.isEmpty() ? 0 : 1;
            if (boxes.texts.size() != c.boxes.size() || parts.size() != answers + c.failed.size()) return false;
            if (answers == 1 && parts.first() != c.accepted) return false;
            for (const QString& f : c.failed)
                if (!parts.mid(answers).contains(f)) return false;
            return QApplication::activeModalWidget() == nullptr;
        };
        ASSERT_TRUE(ztest::WaitFor(said, kAnswerMs))
            << "boxes: " << boxes.texts.join('|').toStdString() << "; statuses: " << statuses.join('|').toStdString();
        QStringList shown = boxes.texts, wanted = c.boxes;
        shown.sort();
        wanted.sort();
        EXPECT_EQ(shown, wanted);
        EXPECT_EQ(window->session().State(1) == ConnState::Initialised, c.anonymous);
        EXPECT_EQ(window->mnuQueryBuilder->isEnabled(), c.anonymous);
        EXPECT_NE(window->session().State(0), ConnState::Initialised);
        window.reset();
        server.stop();
        statuses.clear();
    }
}

// demo_cn's login refused and demo_us's accepted: a search and a browse of
// a title go to demo_us alone and list what it holds, and neither says
// anything of demo_cn beyond the refusal already said (no box: nothing was
// disconnected).
TEST_F(ConnectDefaultHosts, ARequestAfterARefusedLoginGoesToTheOthersWithoutABox) {
    const QString word = QStringLiteral("中国");
    for (const bool browse : {false, true}) {
        SCOPED_TRACE(browse ? "浏览" : "查询");
        ClickedBoxes boxes;
        ASSERT_NO_FATAL_FAILURE(ConnectWithDemoCnRefused(boxes, word));
        boxes.texts.clear();
        ASSERT_NO_FATAL_FAILURE(QueryTitle(word, browse));
        ASSERT_TRUE(ztest::WaitFor(
            [&] {
                if (window->session().RequestOut() || !window->mnuQueryBuilder->isEnabled()) return false;
                if (browse) return window->session().InScanList() && !window->ScanTerm(1, false).isEmpty();
                return BatchBox(*window)->text().contains(QStringLiteral("条记录;"));
            },
            kAnswerMs))
            << "boxes: " << boxes.texts.join('|').toStdString() << "; statuses: " << statuses.join('|').toStdString();
        ztest::Settle(300);
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join('|').toStdString();
        EXPECT_GE(Rows(), 1);
        EXPECT_TRUE(window->ScanTerm(0, false).isEmpty());
        // The server was asked of demo_us alone.
        const QString request = browse ? QStringLiteral("scan db=") : QStringLiteral("search set=");
        QStringList asked;
        for (const QString& line : server.log())
            if (line.startsWith(request)) asked << line;
        ASSERT_EQ(asked.size(), 1) << server.log().join('\n').toStdString();
        EXPECT_TRUE(asked.first().contains(QStringLiteral("demo_us"))) << asked.first().toStdString();
        EXPECT_FALSE(asked.first().contains(QStringLiteral("demo_cn"))) << asked.first().toStdString();
        window.reset();
        server.stop();
        statuses.clear();
    }
}
