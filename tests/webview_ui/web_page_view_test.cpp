// The web page view on the real engine, offscreen, against the demo web
// service: it reads a page's element by name, goes only to http and https,
// downloads nothing, and drops the answers of a page it no longer shows.
#define BRELMIO_WEB_TEST_MAIN
#include "web_service_peer.h"

#include "platform/ui/web_page_view.h"
#include "wait_limits.h"

#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <optional>

namespace {

using ztest::WaitFor;

// A probe's answer: the page said nothing, or it said a value.
const std::optional<std::optional<QString>> kNothing{std::in_place, std::nullopt};
std::optional<std::optional<QString>> Said(const QString& v) { return std::optional<QString>(v); }

class WebPageViewTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.start());
        view = std::make_unique<WebPageView>();
        view->resize(600, 400);
        view->show();
    }
    void TearDown() override {
        view.reset();
        QApplication::processEvents();
    }

    // Opens `address` and waits until the page has loaded.
    bool OpenAndWait(const QString& address) {
        QSignalSpy loaded(view.get(), &QWebEngineView::loadFinished);
        if (!view->Open(address)) return false;
        return WaitFor([&] { return loaded.count() > 0; }, kWaitLimitMs) && loaded.last().at(0).toBool();
    }
    // The answer of one probe (nullopt inside when the page said nothing;
    // no answer at all: the outer optional is empty).
    std::optional<std::optional<QString>> Probe(const QString& name) { return ProbePage(*view, name); }
    QVariant Run(const QString& script) {
        QVariant result;
        bool done = false;
        view->page()->runJavaScript(script, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        WaitFor([&] { return done; }, kWaitLimitMs);
        return result;
    }

    DemoWebService service;
    std::unique_ptr<WebPageView> view;
};

TEST_F(WebPageViewTest, ReadsTheNamedElementOfAServicePage) {
    ASSERT_TRUE(OpenAndWait(service.base() + QStringLiteral("/human/jsp/DelRecord.jsp?ids=VSK%201&email=&userid=u")));
    EXPECT_EQ(view->PageNumber(), 1);
    // The hidden element is there with an empty value; no element by a name.
    EXPECT_EQ(Probe(QStringLiteral("Mess")), Said(QString()));
    EXPECT_EQ(Probe(QStringLiteral("Nothing")), kNothing);
    // A name cannot break out of the probe's script.
    EXPECT_EQ(Probe(QStringLiteral("\");document.title='x';(\"")), kNothing);
    EXPECT_NE(view->title(), QStringLiteral("x"));
    // 确认 gives it the closing value.
    Run(QStringLiteral("document.getElementById('ok').click()"));
    EXPECT_EQ(Probe(QStringLiteral("Mess")), Said(QStringLiteral("关闭")));
}

TEST_F(WebPageViewTest, TheFirstOfSeveralElementsCounts) {
    ASSERT_TRUE(OpenAndWait(service.base() + QStringLiteral("/human/jsp/MergeRecord.jsp?ids=a")));
    Run(QStringLiteral("var i=document.createElement('input');i.name='Mess';i.value='second';document.body.appendChild(i);"
                       "document.getElementById('Mess').value='first';"));
    EXPECT_EQ(Probe(QStringLiteral("Mess")), Said(QStringLiteral("first")));
}

TEST_F(WebPageViewTest, NoPageYetAnswersNothing) {
    // Before any page: an empty document, no element.
    EXPECT_EQ(Probe(QStringLiteral("Mess")), kNothing);
}

TEST_F(WebPageViewTest, GoesOnlyToHttpAndHttps) {
    struct Case {
        const char* address;
        bool allowed;
    } cases[] = {
        {"http://127.0.0.1/x", true},         {"https://www.loc.gov/", true},   {"HTTP://127.0.0.1/", true},
        {"file:///etc/hostname", false},      {"javascript:alert(1)", false},   {"data:text/html,x", false},
        {"ftp://127.0.0.1/", false},          {"about:blank", false},           {"http:///nohost", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(WebPageView::IsAllowedAddress(QUrl(QString::fromUtf8(c.address))), c.allowed);
    }
    QSignalSpy refused(view.get(), &WebPageView::addressRefused);
    EXPECT_FALSE(view->Open(QStringLiteral("file:///etc/hostname")));
    EXPECT_FALSE(view->Open(QStringLiteral("javascript:document.title='ran'")));
    EXPECT_EQ(view->PageNumber(), 0);
    EXPECT_EQ(refused.count(), 2);
    EXPECT_EQ(view->RefusedAddresses().value(0), QUrl(QStringLiteral("file:///etc/hostname")));

    // Links of a page to file: and javascript: go nowhere.
    const QString page = service.base() + QStringLiteral("/marc/bibliographic/bd245.html");
    ASSERT_TRUE(OpenAndWait(page));
    const QString title = view->title();
    Run(QStringLiteral("document.getElementById('jslink').click()"));
    Run(QStringLiteral("document.getElementById('filelink').click()"));
    Run(QStringLiteral("window.location.href='file:///etc/hostname'"));
    // A "javascript:" link would run its script later, and the engine drops
    // a page's own navigation to a file before anyone is asked: nothing
    // happens to watch for, so only time can show that none went anywhere.
    QTest::qWait(500);
    EXPECT_EQ(view->url().toString(), page);
    EXPECT_EQ(view->title(), title);
}

TEST_F(WebPageViewTest, DownloadsNothing) {
    QList<QWebEngineDownloadRequest::DownloadState> states;
    QObject::connect(WebPageView::SharedProfile(), &QWebEngineProfile::downloadRequested, view.get(),
                     [&](QWebEngineDownloadRequest* d) {
                         QTimer::singleShot(0, view.get(), [&states, d = QPointer<QWebEngineDownloadRequest>(d)] {
                             if (d) states << d->state();
                         });
                     });
    view->Open(service.base() + QStringLiteral("/file.bin"));
    ASSERT_TRUE(WaitFor([&] { return !states.isEmpty(); }, kWaitLimitMs));
    EXPECT_EQ(states.first(), QWebEngineDownloadRequest::DownloadCancelled);
    // Nothing was saved in the profile's download folder.
    EXPECT_FALSE(QFile::exists(WebPageView::SharedProfile()->downloadPath() + QStringLiteral("/file.bin")));
}

TEST_F(WebPageViewTest, AnAnswerForAnotherPageIsDropped) {
    ASSERT_TRUE(OpenAndWait(service.base() + QStringLiteral("/human/jsp/DelRecord.jsp?ids=a")));
    Run(QStringLiteral("document.getElementById('ok').click()"));
    int answers = 0;
    view->ProbeElementValue(QStringLiteral("Mess"), [&](std::optional<QString>) { ++answers; });
    // The view goes to another page before the answer comes; once that page
    // has loaded and answered a probe of its own, the earlier probe's answer
    // has come and gone.
    ASSERT_TRUE(OpenAndWait(service.base() + QStringLiteral("/human/jsp/DelRecord.jsp?ids=b")));
    EXPECT_EQ(Probe(QStringLiteral("Mess")), Said(QString()));
    EXPECT_EQ(answers, 0);

    // Nor is an answer handed to a view that is gone: its page goes with
    // it, answering every probe still out there and then.
    bool answered = false;
    view->ProbeElementValue(QStringLiteral("Mess"), [&](std::optional<QString>) { answered = true; });
    view.reset();
    QApplication::processEvents();
    EXPECT_FALSE(answered);
}

// A page that asks for five alerts, a confirm and a prompt for a password,
// served on loopback: no dialog shows, the script goes on as if each box
// had been closed, and the page's title tells what the script got.
TEST_F(WebPageViewTest, APageRaisesNoScriptDialog) {
    const QByteArray page = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>start</title></head><body><script>"
        "for (var i = 0; i < 5; i++) alert('通知 ' + i);"
        "var c = confirm('确定要继续吗？');"
        "var p = prompt('请输入联合目录口令', '');"
        "document.title = 'done ' + c + ' ' + p;"
        "</script></body></html>").toUtf8();
    QTcpServer http;
    ASSERT_TRUE(http.listen(QHostAddress::LocalHost));
    QObject::connect(&http, &QTcpServer::newConnection, &http, [&] {
        while (QTcpSocket* socket = http.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, page] {
                if (!socket->peek(65536).contains("\r\n\r\n")) return;
                socket->readAll();
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                              QByteArray::number(page.size()) + "\r\n\r\n" + page);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    // Any dialog that does show is counted and closed, so that the test
    // ends either way.
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    watch.start(20);
    ASSERT_TRUE(view->Open(QStringLiteral("http://127.0.0.1:%1/notice.html").arg(http.serverPort())));
    const bool done = WaitFor([&] { return view->title().startsWith(QLatin1String("done")); }, kWaitLimitMs);
    watch.stop();
    ASSERT_TRUE(done) << view->title().toStdString();
    EXPECT_EQ(shown, QStringList());
    EXPECT_EQ(view->title(), QStringLiteral("done false null"));
    EXPECT_EQ(view->RefusedScriptDialogs(), 7);
}

// Two pages served on loopback; the first asks to stay when left (after a
// click in it, as the engine asks only then).  The program's own Open
// leaves it all the same, and no question is put up; the page's own
// confirm, even in the words of the engine's question, still gets "cancel".
TEST_F(WebPageViewTest, TheProgramsOwnNavigationLeavesAPageThatAsksToStay) {
    const QMap<QByteArray, QByteArray> pages = {
        {"/stay.html",
         QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>甲</title></head>"
                        "<body style=\"margin:0;height:100vh\"><script>"
                        "window.addEventListener('beforeunload',function(e){e.preventDefault();e.returnValue='留下';return '留下';});"
                        "document.addEventListener('mousedown',function(){document.title='甲 clicked';});"
                        "</script></body></html>").toUtf8()},
        {"/next.html",
         QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>乙</title></head><body>乙</body></html>")
             .toUtf8()},
    };
    QTcpServer http;
    ASSERT_TRUE(http.listen(QHostAddress::LocalHost));
    QObject::connect(&http, &QTcpServer::newConnection, &http, [&] {
        while (QTcpSocket* socket = http.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &pages] {
                const QByteArray head = socket->peek(65536);
                if (!head.contains("\r\n\r\n")) return;
                socket->readAll();
                const QByteArray path = head.split(' ').value(1);
                const QByteArray page = pages.value(path);
                socket->write((page.isEmpty() ? "HTTP/1.0 404 Not Found\r\n" : "HTTP/1.0 200 OK\r\n") +
                              QByteArray("Content-Type: text/html; charset=utf-8\r\nContent-Length: ") +
                              QByteArray::number(page.size()) + "\r\n\r\n" + page);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(http.serverPort());
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown << QString::fromLatin1(dialog->metaObject()->className());
            dialog->reject();
        }
    });
    watch.start(20);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(OpenAndWait(base + QStringLiteral("/stay.html")));
        // The end of the previous round's load may be the one just seen:
        // the page is known by its title.
        ASSERT_TRUE(WaitFor([&] { return view->title() == QStringLiteral("甲"); }, kWaitLimitMs))
            << "the view stayed on " << view->url().toString().toStdString();
        // A click in the page, as a person makes it.
        QWidget* surface = view->focusProxy() ? view->focusProxy() : view.get();
        ASSERT_TRUE(WaitFor([&] {
            QTest::mouseClick(surface, Qt::LeftButton, {}, QPoint(100, 100));
            return view->title() == QStringLiteral("甲 clicked");
        }, kWaitLimitMs)) << "the page never saw the click";
        if (round == 1) {
            // The page's own confirm in the engine's words: not taken for the
            // engine's question.
            EXPECT_EQ(Run(QStringLiteral("confirm('Are you sure you want to leave this page? "
                                         "Changes that you made may not be saved.')")),
                      QVariant(false));
        }
        ASSERT_TRUE(view->Open(base + QStringLiteral("/next.html")));
        EXPECT_TRUE(WaitFor([&] { return view->title() == QStringLiteral("乙"); }, kWaitLimitMs))
            << "the view stayed on " << view->url().toString().toStdString();
        EXPECT_EQ(view->url().path(), QStringLiteral("/next.html"));
    }
    watch.stop();
    EXPECT_EQ(shown, QStringList());
    EXPECT_EQ(view->RefusedScriptDialogs(), 1);
}

}  // namespace
