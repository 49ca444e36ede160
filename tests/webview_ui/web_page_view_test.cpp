// The web page view on the real engine, offscreen, against the demo web
// service: it reads a page's element by name, goes only to http and https,
// downloads nothing, and drops the answers of a page it no longer shows.
#define BRELMIO_WEB_TEST_MAIN
#include "web_service_peer.h"

#include "platform/ui/web_page_view.h"

#include <QApplication>
#include <QSignalSpy>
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
        return WaitFor([&] { return loaded.count() > 0; }, 30000) && loaded.last().at(0).toBool();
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
        WaitFor([&] { return done; }, 10000);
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
    ASSERT_TRUE(WaitFor([&] { return !states.isEmpty(); }, 30000));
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

}  // namespace
