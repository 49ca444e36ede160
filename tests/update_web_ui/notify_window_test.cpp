// The notification window and the search window's notification link on
// real parts: the test catalogue server sending notices with its init
// answers, their pages on a loopback http.server, table_Notify in a real
// SQLite file, the window offscreen with scripted prompts.
#define BRELMIO_WEB_TEST_MAIN
#include "web_service_peer.h"

#include "app/app_wiring.h"
#include "app/install_commands.h"
#include "localdb/local_schema.h"
#include "modal_answer.h"
#include "platform/database.h"
#include "platform/process_state.h"
#include "platform/settings_store.h"
#include "platform/twips.h"
#include "platform/ui/web_page_view.h"
#include "platform/user_prompts.h"
#include "screenshot.h"
#include "search/zclient.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "seed/seed_defaults.h"
#include "update/notifications.h"
#include "update/notify_link.h"
#include "update/notify_list_model.h"
#include "update/ui/FormNotify.h"
#include "update/ui/frmConTimePut.h"
#include "update/ui/search_window_update.h"
#include "update/program_launch.h"
#include "update/update_window.h"
#include "search/notification_service.h"
#include "ui_input.h"
#include "wait_limits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using ztest::TestServer;
using ztest::WaitFor;

// The pages of the notifications: python3 -m http.server on a free
// loopback port over a folder of two pages.
class PageServer {
public:
    ~PageServer() {
        if (m_process) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    bool start() {
        const QString dir = TestTempDir() + QStringLiteral("/pages");
        QDir().mkpath(dir);
        for (const auto& [name, title] : {std::pair{"one.html", "First notice"}, std::pair{"two.html", "Second notice"}}) {
            QFile f(dir + QLatin1Char('/') + QLatin1String(name));
            if (!f.open(QIODevice::WriteOnly)) return false;
            f.write(QStringLiteral("<html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                   "<body><h1>%1</h1><p>系统维护通知的正文。</p></body></html>")
                        .arg(QLatin1String(title))
                        .toUtf8());
        }
        // A page that asks to stay when left, once clicked in; a click
        // shows in its title.
        QFile stay(dir + QStringLiteral("/stay.html"));
        if (!stay.open(QIODevice::WriteOnly)) return false;
        stay.write(QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Staying notice</title></head>"
                                  "<body style=\"margin:0;height:100vh\"><h1>请勿离开</h1><script>"
                                  "window.onbeforeunload=function(e){e.preventDefault();e.returnValue='留下';return '留下';};"
                                  "document.addEventListener('mousedown',function(){document.title='Clicked notice';});"
                                  "</script></body></html>")
                       .toUtf8());
        m_port = ztest::FreePort();
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process->start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(m_port),
                          QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), dir});
        if (!m_process->waitForStarted(kWaitLimitMs)) return false;
        return WaitFor([this] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
            return s.waitForConnected(200);
        }, kWaitLimitMs);
    }
    QString page(const char* name) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(QLatin1String(name));
    }

private:
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// While it lives, runs `act` on the notification window ("通知") each time
// it is up (inside its modal loop); `act` must close it.
class OnNotifyWindow : public ModalAnswer {
public:
    explicit OnNotifyWindow(std::function<void(FormNotify&)> act)
        : ModalAnswer(QStringLiteral("通知"), [act](QWidget& d) {
              auto* w = qobject_cast<FormNotify*>(&d);
              ASSERT_TRUE(w) << "another window captioned 通知";
              act(*w);
          }) {}
};

// Runs the event loop until a link's association has ended (it reports
// every end, its own Close included).
bool WaitForEnd(QSignalSpy& ended) { return WaitFor([&] { return ended.count() > 0; }, kWaitLimitMs); }

class NotifyWindowTest : public testing::Test {
protected:
    void SetUp() override {
        db = Database::Create(TestHome() + "/ravodad.mdb");
        CreateLocalDatabaseSchema(*db);
        AppState().db_local = db;
        AppState().str_apppath = ProgramFolder();
        // The icons as brelmio-seed installs them.
        SeedLogo(SeedOptions{});
        previous = SetNotifyWindowShower(&ShowNotifyWindow);
    }
    void TearDown() override {
        SetNotifyWindowShower(previous);
        RegisterNotificationService(nullptr);
        NotifyLink::SetTimerInterval(0);
        QApplication::processEvents();
    }
    int State(const QString& name, const QString& url) {
        const QVariant v = db->Scalar("select NewsState from table_Notify where NewsName=? and URL=?", {name, url});
        return v.isValid() ? v.toInt() : -9;
    }
    QString Setting(const char* key) { return GetSetting(kAppMain, kNotifySection, key); }
    // An ordinary connection's init answer, handed on as the search window's
    // sessions hand theirs on.
    void InitAndCheck(int port) { InitAndCheck(port, checker); }
    void InitAndCheck(int port, NotificationService& service) {
        ZClient z;
        bool answered = false;
        QObject::connect(&z, &ZClient::ConnectDone, [&](int error, const QString&) {
            ASSERT_EQ(error, 0);
            z.Init(QString(), QString(), QString(), true, 1);
        });
        QObject::connect(&z, &ZClient::InitResponse,
                         [&](const QString&, const QString&, const QString&, const QString&, const QString&,
                             const QString&, const QString& info, int accepted, int, const QString&) {
                             EXPECT_NE(accepted, 0);
                             service.CheckInitAnswer(z, info, NotificationPurpose::Ordinary);
                             answered = true;
                         });
        z.setHostAddress(QStringLiteral("127.0.0.1"));
        z.setPort(port);
        ASSERT_TRUE(z.Connect());
        ASSERT_TRUE(WaitFor([&] { return answered; }, kWaitLimitMs));
        z.Drop();
    }

    ChineseFont font;
    ScopedScriptedPrompts prompts;
    std::shared_ptr<Database> db;
    NotifyWindowShower previous;
    NotificationChecker checker;
};

TEST_F(NotifyWindowTest, TheSeedInstallsIconsTheListCanShow) {
    for (const char* name : {"new.gif", "dot.gif"}) {
        const QPixmap p(QDir(ProgramFolder()).filePath(QLatin1String(name)));
        EXPECT_FALSE(p.isNull()) << name;
        EXPECT_GE(p.width(), 8) << name;
    }
}

TEST_F(NotifyWindowTest, ServerNoticesAreListedRecordedAndBrowsed) {
    PageServer pages;
    ASSERT_TRUE(pages.start());
    TestServer server;
    const QString first = QStringLiteral("系统维护通知");
    const QString second = QStringLiteral("O'Brien 的通知");
    ASSERT_TRUE(server.start({QStringLiteral("--anonymous=guest 3"), QStringLiteral("--notice"),
                              first + "|" + pages.page("one.html"), QStringLiteral("--notice"),
                              second + "|" + pages.page("two.html")}));

    int windows = 0;
    OnNotifyWindow list([&](FormNotify& w) {
        ++windows;
        NotifyListModel& m = w.model();
        ASSERT_EQ(m.rowCount(), 2);
        EXPECT_EQ(m.Name(0), first);
        EXPECT_EQ(m.Name(1), second);
        EXPECT_EQ(m.Icon(0), "new.gif");
        EXPECT_EQ(m.Icon(1), "new.gif");
        EXPECT_FALSE(w.Grid1->model()->data(w.Grid1->model()->index(0, 1), Qt::DecorationRole).isNull());
        EXPECT_EQ(State(first, pages.page("one.html")), 0);
        EXPECT_EQ(State(second, pages.page("two.html")), 0);
        // The reminder is offered: the box and 确定.
        EXPECT_TRUE(w.Check1->isVisible());
        EXPECT_TRUE(w.cmdOK->isVisible());
        EXPECT_FALSE(w.cmdCancel->isVisible());
        EXPECT_FALSE(w.WebBrowser1->isVisible());
        EXPECT_EQ(w.windowTitle(), "通知");
        Snap(w, QStringLiteral("update-notify-list.png"));

        // A click on the icon column does nothing.
        QTest::mouseClick(w.Grid1->viewport(), Qt::LeftButton, {},
                          w.Grid1->visualRect(w.Grid1->model()->index(1, NotifyListModel::IconColumn)).center());
        EXPECT_EQ(w.flag_firstshow, -1);

        QSignalSpy loaded(w.WebBrowser1, &QWebEngineView::loadFinished);
        ASSERT_TRUE(ClickItemByText(*w.Grid1, second));
        EXPECT_EQ(w.flag_firstshow, 0);
        EXPECT_TRUE(w.isMaximized());
        EXPECT_TRUE(w.WebBrowser1->isVisible());
        ASSERT_TRUE(WaitFor([&] { return loaded.count() > 0; }, kWaitLimitMs));
        EXPECT_TRUE(loaded.first().at(0).toBool());
        EXPECT_EQ(w.WebBrowser1->title(), "Second notice");
        EXPECT_EQ(State(second, pages.page("two.html")), 1);
        EXPECT_EQ(m.Icon(1), "dot.gif");
        // One load for one click: the page is not loaded again and again.
        // Only time can show that no further load starts by itself.
        QTest::qWait(600);
        EXPECT_EQ(loaded.count(), 1);
        // The browser on the left, the list at the right.
        EXPECT_LT(w.WebBrowser1->geometry().right(), w.Grid1->geometry().left());
        Snap(w, QStringLiteral("update-notify-browsing.png"));

        // The same name again fetches the page afresh, once (only time can
        // show that no third load follows).
        ASSERT_TRUE(ClickItemByText(*w.Grid1, second));
        ASSERT_TRUE(WaitFor([&] { return loaded.count() > 1; }, kWaitLimitMs));
        QTest::qWait(300);
        EXPECT_EQ(loaded.count(), 2);

        w.Check1->setChecked(true);
        w.cmdOK->click();
    });
    InitAndCheck(server.port());
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(FormNotify::Instance(), nullptr);
    EXPECT_EQ(Setting("NotifyRemin"), "True");
    EXPECT_EQ(Setting("NotifyURL"), "127.0.0.1");
    EXPECT_EQ(Setting("NotifyPort"), QString::number(server.port()));
    // "O'Brien" is stored and found again: the next run shows nothing by itself.
    AppState().flag_notifyshown = 0;
    InitAndCheck(server.port());
    EXPECT_EQ(windows, 1);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

// A notice page that asks to stay when left, clicked in: a click on the
// next notice shows the next notice's page all the same.
TEST_F(NotifyWindowTest, AClickOnTheNextNoticeLeavesAPageThatAsksToStay) {
    PageServer pages;
    ASSERT_TRUE(pages.start());
    TestServer server;
    const QString first = QStringLiteral("甲");
    const QString second = QStringLiteral("乙");
    ASSERT_TRUE(server.start({QStringLiteral("--anonymous=guest 3"), QStringLiteral("--notice"),
                              first + "|" + pages.page("stay.html"), QStringLiteral("--notice"),
                              second + "|" + pages.page("two.html")}));
    int windows = 0;
    OnNotifyWindow list([&](FormNotify& w) {
        ++windows;
        QWebEngineView* web = w.WebBrowser1;
        ASSERT_TRUE(ClickItemByText(*w.Grid1, first));
        ASSERT_TRUE(WaitFor([&] { return web->title() == QStringLiteral("Staying notice"); }, kWaitLimitMs)) << "甲's page never came";
        QWidget* surface = web->focusProxy() ? web->focusProxy() : web;
        ASSERT_TRUE(WaitFor([&] {
            QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(60, 60));
            return web->title() == QStringLiteral("Clicked notice");
        }, kWaitLimitMs)) << "the page never saw the click";
        ASSERT_TRUE(ClickItemByText(*w.Grid1, second));
        EXPECT_TRUE(WaitFor([&] { return web->title() == QStringLiteral("Second notice"); }, kWaitLimitMs))
            << "the window stayed on " << web->url().toString().toStdString();
        EXPECT_EQ(web->url(), QUrl(pages.page("two.html")));
        EXPECT_EQ(State(second, pages.page("two.html")), 1);
        w.cmdOK->click();
    });
    InitAndCheck(server.port());
    EXPECT_EQ(windows, 1);
}

// The window over a list of short and long names, shown as the check shows
// it: each row has its height (a long name more lines); the window system's
// maximising is taken back in list mode; the first click on a name maximises
// it and sizes the rows again for the narrower list.
TEST_F(NotifyWindowTest, ListModeStaysNormalAndRowsTakeTheirHeights) {
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/").arg(ztest::FreePort());
    const QString longName = QStringLiteral("联合目录数据库将于本周六进行维护，届时暂停提交与下载服务，请各成员馆提前安排");
    NotifyCheckResult result;
    result.entries = {{QStringLiteral("短通知"), nowhere + "1"}, {longName, nowhere + "2"},
                      {QStringLiteral("另一则短通知"), nowhere + "3"}};
    FormNotify w(result);
    ASSERT_TRUE(w.Form_Load());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, kWaitLimitMs));
    auto heightsFollowTheModel = [&] {
        for (int r = 0; r < w.model().rowCount(); ++r)
            EXPECT_EQ(w.Grid1->rowHeight(r), TwipsToPixels(w.model().RowHeight(r))) << r;
    };
    heightsFollowTheModel();
    EXPECT_EQ(w.Grid1->rowHeight(0), w.Grid1->rowHeight(2));
    EXPECT_GT(w.Grid1->rowHeight(1), w.Grid1->rowHeight(0));

    QSignalSpy states(w.windowHandle(), &QWindow::windowStateChanged);
    w.windowHandle()->setWindowStates(Qt::WindowMaximized);
    ASSERT_TRUE(WaitFor([&] { return states.count() >= 1; }));
    EXPECT_EQ(states.first().at(0).value<Qt::WindowState>(), Qt::WindowMaximized);
    EXPECT_TRUE(WaitFor([&] { return w.windowState() == Qt::WindowNoState && !w.isMaximized(); }));
    EXPECT_EQ(w.flag_firstshow, -1);

    const int longRowBefore = w.Grid1->rowHeight(1);
    ASSERT_TRUE(ClickItemByText(*w.Grid1, QStringLiteral("短通知")));
    EXPECT_EQ(w.flag_firstshow, 0);
    EXPECT_TRUE(WaitFor([&] { return w.isMaximized(); }));
    // The narrower list's rows are sized once the maximised window is laid
    // out: the long name takes more lines.
    EXPECT_TRUE(WaitFor([&] { return w.Grid1->rowHeight(1) > longRowBefore; }, kWaitLimitMs))
        << "the long name's row never grew after the window was maximised (still " << w.Grid1->rowHeight(1)
        << " pixels)";
    EXPECT_TRUE(w.isMaximized());
    heightsFollowTheModel();
    w.reject();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

// A long list from a check, as the person sees it: every row at its height,
// the rows the keyboard scrolls to with their stored states, a click on one
// of the last names opening it; once the window is closed table_Notify
// holds each notice once with its state.
TEST_F(NotifyWindowTest, ALongListShowsEveryRowWithItsStateAndHeightAndIsRecorded) {
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1/").arg(ztest::FreePort());
    const int count = 3000;
    // Stored before: every fifth from 2 opened, every fifth from 4 not.
    auto storedBefore = [](int i) { return i % 5 == 2 || i % 5 == 4; };
    auto expectedIcon = [](int i) { return i % 5 == 2 ? QStringLiteral("dot.gif") : QStringLiteral("new.gif"); };
    QList<NotifyEntry> list;
    QStringList records;
    for (int i = 0; i < count; ++i) {
        QString name = QStringLiteral("第%1号通知").arg(i);
        // Every fiftieth from 7 needs more than one line.
        if (i % 50 == 7) name += QStringLiteral("：联合目录数据库将于本周六进行维护，届时暂停提交与下载服务");
        list.append({name, nowhere + QString::number(i)});
        records << name + QChar(31) + nowhere + QString::number(i);
    }
    RunInTransaction(*db, [&] {
        for (int i = 0; i < count; ++i)
            if (storedBefore(i)) db->Execute("insert into table_Notify values(?,?,?)", {list[i].name, list[i].url, i % 5 == 2 ? 1 : 0});
    });

    int clicked = -1;
    int windows = 0;
    OnNotifyWindow shownList([&](FormNotify& w) {
        ++windows;
        NotifyListModel& m = w.model();
        ASSERT_EQ(m.rowCount(), count);
        auto heightsFollowTheModel = [&] {
            int wrong = 0;
            for (int r = 0; r < count; ++r) wrong += w.Grid1->rowHeight(r) != TwipsToPixels(m.RowHeight(r));
            EXPECT_EQ(wrong, 0);
            EXPECT_GT(w.Grid1->rowHeight(2957), w.Grid1->rowHeight(2958));
        };
        heightsFollowTheModel();

        // Ctrl+End goes to the last row; every row then in sight shows its
        // stored state.
        w.Grid1->setFocus();
        PressKey(w.Grid1, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(w.Grid1->currentIndex().row(), count - 1);
        const QRect sight = w.Grid1->viewport()->rect();
        QList<int> inSight;
        for (int r = count - 1; r >= 0 && w.Grid1->visualRect(w.Grid1->model()->index(r, NotifyListModel::NameColumn)).intersects(sight); --r)
            inSight << r;
        ASSERT_GE(inSight.size(), 5);
        for (int r : inSight) {
            EXPECT_EQ(m.Icon(r), expectedIcon(r)) << r;
            EXPECT_FALSE(w.Grid1->model()->data(w.Grid1->model()->index(r, NotifyListModel::IconColumn), Qt::DecorationRole).isNull()) << r;
        }
        // A click on the lowest new name in sight opens it.
        for (int r : inSight)
            if (!storedBefore(r) && w.Grid1->visualRect(w.Grid1->model()->index(r, NotifyListModel::NameColumn)).bottom() < sight.bottom()) {
                clicked = r;
                break;
            }
        ASSERT_GE(clicked, 0);
        QTest::mouseClick(w.Grid1->viewport(), Qt::LeftButton, {},
                          w.Grid1->visualRect(w.Grid1->model()->index(clicked, NotifyListModel::NameColumn)).center());
        EXPECT_EQ(w.flag_firstshow, 0);
        EXPECT_EQ(State(list[clicked].name, list[clicked].url), 1);
        EXPECT_EQ(m.Icon(clicked), "dot.gif");
        // The narrower list sizes every row again.
        heightsFollowTheModel();
        w.cmdOK->click();
    });
    const NotifySource source{"127.0.0.1", 210, "", ""};
    const NotifyCheckResult r = checker.Check(source, records.join(QChar(30)), NotificationPurpose::Requested);
    EXPECT_TRUE(r.isNew);
    EXPECT_EQ(windows, 1);
    ASSERT_GE(clicked, 0);

    // Each notice once, with its state: opened before, or the one clicked.
    EXPECT_EQ(db->Scalar("select count(*) from table_Notify").toInt(), count);
    QHash<QString, int> stored;
    QSqlQuery rows(db->Connection());
    ASSERT_TRUE(rows.exec("select NewsName, URL, NewsState from table_Notify"));
    while (rows.next()) stored.insert(rows.value(0).toString() + QChar(31) + rows.value(1).toString(), rows.value(2).toInt());
    int wrong = 0;
    for (int i = 0; i < count; ++i)
        wrong += stored.value(list[i].name + QChar(31) + list[i].url, -1) != (i % 5 == 2 || i == clicked ? 1 : 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

// A list with nothing new whose first notice has no address: the window
// gives it one (its name from the ninth character on) and stores it under
// that address when it is not stored so yet.
TEST_F(NotifyWindowTest, AKnownFirstNoticeGivenAnAddressIsStoredUnderIt) {
    const QString name = QStringLiteral("通知：本周六系统维护，暂停服务");
    db->Execute("insert into table_Notify(NewsName, URL, NewsState) values(?,?,1)", {name, "http://127.0.0.1:1/old"});
    int windows = 0;
    OnNotifyWindow list([&](FormNotify& w) {
        ++windows;
        EXPECT_EQ(w.model().Address(0), name.mid(8));
        (w.cmdOK->isVisible() ? w.cmdOK : w.cmdCancel)->click();
    });
    const NotifyCheckResult r = checker.Check({"127.0.0.1", 210, "", ""}, name, NotificationPurpose::Requested);
    EXPECT_FALSE(r.isNew);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(State(name, name.mid(8)), 0);
    EXPECT_EQ(State(name, "http://127.0.0.1:1/old"), 1);
}

TEST_F(NotifyWindowTest, ManualCheckOfKnownNoticesOffersOnlyCloseAndOpensNoFileAddress) {
    const QString name = QStringLiteral("口令文件");
    const QString address = QStringLiteral("file:///etc/passwd");
    db->Execute("insert into table_Notify(NewsName, URL, NewsState) values(?,?,1)", {name, address});
    SaveSetting(kAppMain, kNotifySection, "NotifyRemin", "True");
    const NotifySource source{"127.0.0.1", 210, "", ""};

    int windows = 0;
    OnNotifyWindow list([&](FormNotify& w) {
        ++windows;
        EXPECT_TRUE(w.cmdCancel->isVisible());
        EXPECT_FALSE(w.cmdOK->isVisible());
        EXPECT_FALSE(w.Check1->isVisible());
        // A second check while the list is open opens no second window.
        checker.Check(source, name + QChar(31) + address, NotificationPurpose::Requested);
        EXPECT_EQ(FormNotify::Instance(), &w);

        ASSERT_TRUE(ClickItemByText(*w.Grid1, name));
        EXPECT_EQ(prompts.messages(), QStringList{"该通知没有可打开的网页地址：" + address});
        // The view was asked for no page at all: nothing can load later.
        EXPECT_EQ(w.WebBrowser1->PageNumber(), 0);
        EXPECT_TRUE(w.WebBrowser1->url().isEmpty());
        w.cmdCancel->click();
    });
    const NotifyCheckResult r = checker.Check(source, name + QChar(31) + address, NotificationPurpose::Requested);
    EXPECT_FALSE(r.isNew);
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(Setting("NotifyRemin"), "True");
}

// ---- the notification link

class NotifyLinkTest : public NotifyWindowTest {
protected:
    void Remember(int port, const QString& user = {}, const QString& password = {}) {
        SaveSetting(kAppMain, kNotifySection, "NotifyURL", "127.0.0.1");
        SaveSetting(kAppMain, kNotifySection, "NotifyPort", QString::number(port));
        SaveSetting(kAppMain, kNotifySection, "NotifyUsername", user);
        AppState().str_notifypasswd = password;
    }
};

TEST_F(NotifyLinkTest, TheLinkAlwaysOpensTheListAndWaitsForItWithoutTimingOut) {
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--anonymous=guest 3"), QStringLiteral("--notice"),
                              QStringLiteral("已读的通知|http://127.0.0.1:1/x")}));
    db->Execute("insert into table_Notify(NewsName, URL, NewsState) values(?,?,1)",
                {QStringLiteral("已读的通知"), QStringLiteral("http://127.0.0.1:1/x")});
    SaveSetting(kAppMain, kNotifySection, "NotifyRemin", "True");
    Remember(server.port());
    // Fast ticks: the list stays open for more than ten of them.
    NotifyLink::SetTimerInterval(20);
    NotifyLink link(&checker);
    QSignalSpy ended(link.ZClient2, &ZClient::AssociationState);
    bool listed = false;
    OnNotifyWindow list([&](FormNotify& w) {
        listed = true;
        EXPECT_TRUE(w.cmdCancel->isVisible());
        EXPECT_FALSE(w.cmdOK->isVisible());
        EXPECT_FALSE(link.Timer2->isActive());
        // The list stays open for fifteen beats of the link's interval, so
        // that its timer, were it running, would have ticked past ten (a
        // count of beats rather than a time: a busy machine delays both
        // timers alike).
        int beats = 0;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] { ++beats; });
        beat.start(20);
        EXPECT_TRUE(WaitFor([&] { return beats >= 15; }, kWaitLimitMs));
        w.cmdCancel->click();
    });
    link.Start();
    ASSERT_TRUE(WaitFor([&] { return listed; }, kWaitLimitMs));
    // The link closes the association once the list is closed.
    ASSERT_TRUE(WaitForEnd(ended));
    EXPECT_FALSE(link.Timer2->isActive());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    // The link asked for the notification list (purpose 2) with no account.
    EXPECT_FALSE(server.waitForLine("init user= ").isEmpty());
}

TEST_F(NotifyLinkTest, RefusedLoginEmptyAnswerAndSilentServer) {
    {
        // An accepted answer without notification text: the link closes,
        // no window, nothing said.
        TestServer server;
        ASSERT_TRUE(server.start({QStringLiteral("--anonymous=guest 3")}));
        Remember(server.port());
        NotifyLink link(&checker);
        QSignalSpy ended(link.ZClient2, &ZClient::AssociationState);
        int windows = 0;
        const NotifyWindowShower installed = SetNotifyWindowShower([&](NotifyCheckResult&) { ++windows; });
        link.Start();
        // The answer is taken, then the association closed.
        ASSERT_TRUE(WaitForEnd(ended));
        SetNotifyWindowShower(installed);
        EXPECT_EQ(windows, 0);
        EXPECT_FALSE(link.Timer2->isActive());
        EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
    }
    {
        TestServer server;
        ASSERT_TRUE(server.start({QStringLiteral("--user"), QStringLiteral("reader:right")}));
        Remember(server.port(), "reader", "wrong");
        NotifyLink link(&checker);
        link.Start();
        ASSERT_TRUE(WaitFor([&] { return !prompts.messages().isEmpty(); }, kWaitLimitMs));
        // The handler that said it has also stopped the watchdog, the only
        // other thing of the link that speaks: nothing more can be said.
        EXPECT_FALSE(link.Timer2->isActive());
        ASSERT_EQ(prompts.messages().size(), 1);
        const QString said = prompts.messages().first();
        EXPECT_TRUE(said == "用户名或口令错误" || said == "登录失败或没有权限") << said.toStdString();
        EXPECT_EQ(prompts.asked().first().title, "Brelmio");
        EXPECT_FALSE(link.Timer2->isActive());
        EXPECT_FALSE(server.waitForLine("init refused reader").isEmpty());
    }
    prompts.clear();
    {
        // A server that takes the connection and never answers.
        QTcpServer silent;
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        Remember(silent.serverPort());
        NotifyLink::SetTimerInterval(20);
        NotifyLink link(&checker);
        link.Start();
        ASSERT_TRUE(WaitFor([&] { return !prompts.messages().isEmpty(); }, kWaitLimitMs));
        // Ten ticks are tolerated; the eleventh drops the link.
        EXPECT_EQ(prompts.messages(), QStringList{"连接失败"});
        EXPECT_EQ(link.n_timer2ticks, NotifyLink::kTimeoutTicks);
        EXPECT_FALSE(link.Timer2->isActive());
    }
}

TEST_F(NotifyLinkTest, OnlyAnOpenAssociationKeepsTheLink) {
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--anonymous=guest 3")}));
    Remember(server.port());
    NotifyLink link(&checker);
    // The states are reported while the Init step is out: inside the
    // connection's ConnectDone, right after the link's own handler (connected
    // first) has sent the Init request.  A client raises its events from the
    // event loop only, so the Init answer cannot come in before this handler
    // returns.
    bool connected = false, watched = false, keptWhenOpen = false, stoppedOtherwise = false;
    QObject::connect(link.ZClient2, &ZClient::ConnectDone, [&] {
        connected = true;
        watched = link.Timer2->isActive();  // the Init step is watched
        link.ZClient2_AssociationState(7);
        keptWhenOpen = link.Timer2->isActive();
        link.ZClient2_AssociationState(0);
        stoppedOtherwise = !link.Timer2->isActive();
    });
    link.Start();
    ASSERT_TRUE(WaitFor([&] { return connected; }, kWaitLimitMs));
    EXPECT_TRUE(watched);
    EXPECT_TRUE(keptWhenOpen);
    EXPECT_TRUE(stoppedOtherwise);
    // The link is gone: the connection took no Init answer and has nothing
    // left to report, so nothing can be said later.
    EXPECT_EQ(link.ZClient2->QueuedEvents(), 0);
    EXPECT_FALSE(link.ZClient2->Init(QString(), QString(), QString(), true, 2)) << "the connection is still open";
    EXPECT_FALSE(link.Timer2->isActive());
    QApplication::processEvents();
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

// ---- the search window

void SeedColumns() {
    SaveSetting(kAppMain, "lstcustomdisplay", "1", "题名");
    SaveSetting(kAppMain + "\\gf_tree", "lstcustomdisplay", "1", "标目");
}

std::unique_ptr<frmqueryresult> OpenSearchWindow(const QString& tag) {
    auto w = std::make_unique<frmqueryresult>();
    w->flag_localwin = 0;
    w->winstate = QStringLiteral("select");
    EXPECT_TRUE(w->SetTag(tag));
    return w;
}

TEST_F(NotifyLinkTest, SearchWindowsRunTheScheduleTheUpdaterAndTheLink) {
    RegisterSearchWindowCommands();
    // The windows hand the registered service to their notification links.
    RegisterNotificationService(&checker);
    SeedColumns();
    SaveSetting("d3950urodir", "ConOnline\\PutTime", "OnTime", "True");
    auto one = OpenSearchWindow("2");
    SaveSetting("d3950urodir", "ConOnline\\PutTime", "OnTime", "False");
    auto two = OpenSearchWindow("3");
    // Each window's schedule timer follows the schedule at its load.
    SearchWindowUpdate* u1 = one->FindAttached<SearchWindowUpdate>();
    SearchWindowUpdate* u2 = two->FindAttached<SearchWindowUpdate>();
    ASSERT_TRUE(u1 && u2);
    EXPECT_TRUE(u1->TimConTime.IsEnabled());
    EXPECT_FALSE(u2->TimConTime.IsEnabled());
    EXPECT_TRUE(ScheduleTimer::All().contains(&u1->TimConTime));

    // 设置定时升级 opens the schedule dialog; its 不定时 stops every window's timer.
    for (const auto& [name, value] : {std::pair{"OnTime", "True"}, std::pair{"TimeSel", "True"},
                                      std::pair{"TimeSelvalue", "1"}, std::pair{"TimeTimehour", "0"},
                                      std::pair{"TimeTimeminute", "0"}})
        SaveSetting("d3950urodir", "ConOnline\\PutTime", name, value);
    two->FindAttached<SearchWindowUpdate>()->TimConTime.EnableFromSettings();
    bool dialog = false;
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [&dialog, poll] {
        auto* d = qobject_cast<frmConTimePut*>(QApplication::activeModalWidget());
        if (!d) return;
        poll->stop();
        poll->deleteLater();
        dialog = true;
        d->cbosel->setCurrentText(QStringLiteral("不定时"));
        d->cbosel_Click();
        d->cmdsubmit->click();
    });
    poll->start();
    one->mnuConTimePut->trigger();
    EXPECT_TRUE(dialog);
    EXPECT_FALSE(u1->TimConTime.IsEnabled());
    EXPECT_FALSE(u2->TimConTime.IsEnabled());
    EXPECT_EQ(GetSetting("d3950urodir", "ConOnline\\PutTime", "OnTime"), "False");

    // 在线升级 without an updater in the program folder.
    one->mnuOnlineUpdate->trigger();
    EXPECT_EQ(prompts.messages(), QStringList{ProgramStartErrorText(TestHome(), "online.exe", "程序不存在")});
    prompts.clear();

    // 查看通知 lists the server's notices through the window's own link.
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--anonymous=guest 3"), QStringLiteral("--notice"),
                              QStringLiteral("新版本发布|http://127.0.0.1:1/new")}));
    Remember(server.port());
    bool listed = false;
    OnNotifyWindow list([&](FormNotify& w) {
        listed = true;
        EXPECT_EQ(w.model().Name(0), "新版本发布");
        EXPECT_TRUE(w.cmdOK->isVisible());  // something new: the reminder is offered
        w.cmdOK->click();
    });
    QAction* key = one->Button("viewnotify");
    ASSERT_TRUE(key);
    key->setEnabled(true);
    key->trigger();
    ASSERT_TRUE(WaitFor([&] { return listed; }, kWaitLimitMs));
    EXPECT_EQ(u1->link.ZClient2->HostAddress(), "127.0.0.1");
    EXPECT_EQ(u1->link.ZClient2->Port(), server.port());
    EXPECT_TRUE(prompts.messages().isEmpty()) << prompts.messages().join('|').toStdString();
}

TEST_F(NotifyLinkTest, TheApplicationInstallsTheWindowsAndServices) {
    SetNotifyWindowShower(nullptr);
    SetUpdateWindowFactory(nullptr);
    WireApplication();
    EXPECT_TRUE(CreateUpdateWindow() != nullptr);
    NotificationService* service = RegisteredNotificationService();
    ASSERT_TRUE(service);
    // A search window made now hands the service to its conversations.
    SeedColumns();
    auto search = OpenSearchWindow("2");
    EXPECT_EQ(search->Notifications(), service);
    // The notification window is the one the service's check shows.
    TestServer server;
    ASSERT_TRUE(server.start({QStringLiteral("--anonymous=guest 3"), QStringLiteral("--notice"),
                              QStringLiteral("新通知|http://127.0.0.1:1/")}));
    bool listed = false;
    OnNotifyWindow list([&](FormNotify& w) {
        listed = true;
        EXPECT_EQ(w.model().Name(0), QStringLiteral("新通知"));
        w.close();  // the frame's close box: NotifyRemin stays as it was
    });
    InitAndCheck(server.port(), *service);
    EXPECT_TRUE(listed);
    EXPECT_EQ(GetSetting(kAppMain, kNotifySection, "NotifyRemin"), "False");
    EXPECT_EQ(GetSetting(kAppMain, kNotifySection, "NotifyPort"), QString::number(server.port()));
    search.reset();
    UnwireApplication();
    EXPECT_EQ(RegisteredNotificationService(), nullptr);
    EXPECT_FALSE(static_cast<bool>(CreateUpdateWindow()));
}

}  // namespace
