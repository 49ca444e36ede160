// The web page window (FormNotify1) on the real engine, offscreen, against
// the demo web service: the editor's deletion request and problem report,
// the documentation pages of the field under the cursor, the closing rule
// and its timer.
#define BRELMIO_WEB_TEST_MAIN
#include "web_service_peer.h"

#include "../submission_ui/submission_ui_support.h"

#include "aids/documentation_links.h"
#include "platform/ui/web_page_view.h"
#include "screenshot.h"
#include "submission/ui/FormNotify1.h"
#include "submission/web_page_window.h"
#include "shell/ui/window_openers.h"
#include "wait_limits.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

namespace {

using ztest::WaitFor;

class WebPageWindowTest : public subtest::SubmissionWindowTest {
protected:
    void SetUp() override {
        subtest::SubmissionWindowTest::SetUp();
        if (HasFatalFailure()) return;
        FormNotify1::SetTimerInterval(50);
        SaveSetting(kAppMain, "institution", "Email", "a+b@lib.cn");
        const QString host = GetSetting(kAppMain, QStringLiteral("defaulthost1"), QStringLiteral("hostname"));
        SaveSetting(kAppMain, QStringLiteral("hosts\\") + host, QStringLiteral("username"), "cat 01");
    }
    void TearDown() override {
        if (FormNotify1* w = FormNotify1::Instance()) w->UnloadSelf();
        QApplication::processEvents();
        FormNotify1::SetTimerInterval(0);
        SetWebServiceBase({});
        SetDocumentationBases({}, {});
        subtest::SubmissionWindowTest::TearDown();
    }
    bool StartService(const QString& mode = QStringLiteral("normal"), double closeAfter = -1) {
        if (!service.start(mode, closeAfter)) return false;
        SetWebServiceBase(service.base());
        SetDocumentationBases(service.base() + QStringLiteral("/marc/bibliographic/bd"), service.base() + "/");
        return true;
    }
    static QMdiSubWindow* Sub(FormNotify1* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }
    // Waits until the window's page has loaded.
    static bool Loaded(FormNotify1* w) {
        QSignalSpy done(w->WebBrowser1, &QWebEngineView::loadFinished);
        return WaitFor([&] { return done.count() > 0; }, kWaitLimitMs);
    }
    static void Confirm(FormNotify1* w) {
        w->WebBrowser1->page()->runJavaScript(QStringLiteral("document.getElementById('ok').click()"));
    }
    // Waits until the window's page says "关闭" in its closing element, as
    // the window's ticks read it.
    static bool SaysClose(FormNotify1* w) {
        return WaitFor([&] {
            const auto said = ProbePage(*w->WebBrowser1, kWebPageEndElement);
            return said && PageAsksToClose(*said);
        }, kWaitLimitMs);
    }
    // Lets the window's timer tick `n` times and waits until the page has
    // answered every tick (a probe asked after them is answered after them).
    static bool Ticked(FormNotify1* w, int n) {
        QSignalSpy ticks(w->Timer1, &QTimer::timeout);
        return WaitFor([&] { return ticks.count() >= n; }, kWaitLimitMs) &&
               ProbePage(*w->WebBrowser1, kWebPageEndElement).has_value();
    }

    colfield UnionBook(const char* number) {
        colfield r = MakeRecord("usmarc", {{"000", "", "nam a  "}, {"245", "10", "|aTitle /|cby A."},
                                           {"650", " 0", "|aOne"}, {"650", " 0", "|aTwo"}});
        r.insert("099", "  ", QStringLiteral("|a") + QString::fromUtf8(number) + QStringLiteral("|bu"), 1);
        return r;
    }

    DemoWebService service;
};

TEST_F(WebPageWindowTest, ProblemReportGoesOutWhole) {
    ASSERT_TRUE(StartService());
    Formbm* e = OpenUnion(UnionBook("VSK 0000001"), "usmarc");
    ASSERT_TRUE(e);
    e->state.str_reporttext = QStringLiteral("245:题名有误 a+b&c=d #1\r\n650(2):𠀀");
    e->ToolButton(QStringLiteral("ReportRecord"))->trigger();
    FormNotify1* w = FormNotify1::Instance();
    ASSERT_TRUE(w);
    ASSERT_TRUE(service.waitForRequests(1));
    const WebServiceRequest r = service.requests().at(0);
    EXPECT_EQ(r.path, QStringLiteral("/human/jsp/ReportRecord.jsp"));
    EXPECT_EQ(r.names(), (QStringList{"ids", "userid", "email", "msg"}));
    EXPECT_EQ(r.value("ids"), QStringLiteral("VSK 0000001"));
    EXPECT_EQ(r.value("userid"), QStringLiteral("cat 01"));
    EXPECT_EQ(r.value("email"), QStringLiteral("a+b@lib.cn"));
    EXPECT_EQ(r.value("msg"), QStringLiteral("245:题名有误 a+b&c=d #1\r\n650(2):𠀀"));
    // The report text stays with the window; frmReport was not shown.
    EXPECT_EQ(e->state.str_reporttext, QStringLiteral("245:题名有误 a+b&c=d #1\r\n650(2):𠀀"));
    EXPECT_EQ(w->Page().str_webtitle, QStringLiteral("记录问题报告"));
    EXPECT_TRUE(w->Page().str_weburl.contains(QStringLiteral("/human/jsp/ReportRecord.jsp?"))) << w->Page().str_weburl.toStdString();
}

TEST_F(WebPageWindowTest, DeletionRequestWindowClosesWhenThePageSaysSo) {
    ASSERT_TRUE(StartService());
    Formbm* e = OpenUnion(UnionBook("VSK 0000001"), "usmarc");
    ASSERT_TRUE(e);
    e->ToolButton(QStringLiteral("DelRecord"))->trigger();
    FormNotify1* w = FormNotify1::Instance();
    ASSERT_TRUE(w);
    ASSERT_TRUE(Loaded(w));
    ASSERT_TRUE(service.waitForRequests(1));
    const WebServiceRequest r = service.requests().at(0);
    EXPECT_EQ(r.path, QStringLiteral("/human/jsp/DelRecord.jsp"));
    EXPECT_EQ(r.names(), (QStringList{"ids", "email", "userid"}));
    EXPECT_EQ(r.value("ids"), QStringLiteral("VSK 0000001"));

    // "相关电子资源" at the top left corner, 6000 x 4000 twips, in no window table.
    EXPECT_EQ(w->windowTitle(), kWebPageWindowCaption);
    ASSERT_TRUE(Sub(w));
    EXPECT_EQ(Sub(w)->geometry(), QRect(0, 0, 400, 266));
    EXPECT_TRUE(w->Tag().isEmpty());
    EXPECT_TRUE(w->Timer1->isActive());
    EXPECT_EQ(w->Timer1->interval(), 50);
    // Ticks without the closing value leave it open.
    ASSERT_TRUE(Ticked(w, 3));
    ASSERT_EQ(FormNotify1::Instance(), w);
    Snap(*Sub(w), QStringLiteral("web-service.png"));

    // The frame's active editor or search window stays what it was.
    EXPECT_EQ(frame->activeChild.data(), static_cast<MdiChildForm*>(e));

    QPointer<FormNotify1> watch(w);
    Confirm(w);
    EXPECT_TRUE(WaitFor([&] { return watch.isNull(); }, kWaitLimitMs));
    EXPECT_EQ(FormNotify1::Instance(), nullptr);
}

// A search window opened before the editor: the request is clicked on the
// editor's toolbar and confirmed on the page; the window that closes hands
// the front back to the editor that asked, not to the search window.
TEST_F(WebPageWindowTest, ConfirmedRequestBringsTheAskingEditorForward) {
    ASSERT_TRUE(StartService());
    ASSERT_TRUE(OpenSearchWindow(QStringLiteral("select"), QString(), QStringLiteral("usmarc")));
    Formbm* e = OpenUnion(UnionBook("VSK 0000001"), "usmarc");
    ASSERT_TRUE(e);
    for (const char* key : {"DelRecord", "ReportRecord"}) {
        SCOPED_TRACE(key);
        ActivateEditor(e);
        QWidget* button = e->Toolbar1->widgetForAction(e->ToolButton(QString::fromLatin1(key)));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        FormNotify1* w = FormNotify1::Instance();
        ASSERT_TRUE(w);
        ASSERT_TRUE(Loaded(w));
        QPointer<FormNotify1> watch(w);
        Confirm(w);
        ASSERT_TRUE(WaitFor([&] { return watch.isNull(); }, kWaitLimitMs));
        QApplication::processEvents();
        EXPECT_EQ(frame->mdiArea()->activeSubWindow(), e->parentWidget());
        EXPECT_EQ(frame->activeChild.data(), static_cast<MdiChildForm*>(e));
    }
}

TEST_F(WebPageWindowTest, NoClosingValueOrNoServiceKeepsTheWindow) {
    ASSERT_TRUE(StartService(QStringLiteral("no-mess")));
    Formbm* e = OpenUnion(UnionBook("VSK 0000001"), "usmarc");
    e->ToolButton(QStringLiteral("DelRecord"))->trigger();
    FormNotify1* w = FormNotify1::Instance();
    ASSERT_TRUE(w && Loaded(w));
    ASSERT_TRUE(Ticked(w, 3));
    EXPECT_EQ(FormNotify1::Instance(), w);

    // The service gone: a page that does not load, ticks that read nothing.
    service.stop();
    QSignalSpy failed(w->WebBrowser1, &QWebEngineView::loadFinished);
    e->ToolButton(QStringLiteral("DelRecord"))->trigger();
    EXPECT_EQ(FormNotify1::Instance(), w) << "one window in the process";
    ASSERT_TRUE(WaitFor([&] { return failed.count() > 0; }, kWaitLimitMs));
    EXPECT_FALSE(failed.first().at(0).toBool());
    ASSERT_TRUE(Ticked(w, 3));
    EXPECT_EQ(FormNotify1::Instance(), w);
    EXPECT_TRUE(w->Timer1->isActive());
}

TEST_F(WebPageWindowTest, ASecondRequestTakesItsOwnRule) {
    // The service pages say "关闭" by themselves a moment after they show;
    // the window's ticks are driven by hand.
    ASSERT_TRUE(StartService(QStringLiteral("normal"), 0.2));
    Formbm* e = OpenUnion(UnionBook("VSK 0000001"), "usmarc");
    // Set before the window exists: on a loaded machine a 50 ms tick could
    // read the page's own "关闭" before the test takes the ticks over.
    FormNotify1::SetTimerInterval(600000);
    e->ToolButton(QStringLiteral("DelRecord"))->trigger();
    FormNotify1* w = FormNotify1::Instance();
    ASSERT_TRUE(w && Loaded(w));
    ASSERT_EQ(w->Timer1->interval(), 600000);
    ASSERT_TRUE(w->Timer1->isActive());
    // The 245 $c documentation replaces the service page: its size, no timer.
    ClickCell(e, Row(e, "245", QStringLiteral("|c")), 1);
    ASSERT_EQ(e->state.grid.n_rowkind, 3);
    e->pop_RDAtoolkit->trigger();
    ASSERT_EQ(FormNotify1::Instance(), w);
    EXPECT_TRUE(w->Page().str_weburl.endsWith(QStringLiteral("/?encode=marc&rec=Bib&tag=245&subfld=c")))
        << w->Page().str_weburl.toStdString();
    EXPECT_EQ(w->Page().str_webtitle, QStringLiteral("RDA Toolkit"));
    EXPECT_FALSE(w->Timer1->isActive());
    EXPECT_EQ(Sub(w)->geometry(), QRect(0, 0, 833, 586));
    ASSERT_TRUE(Loaded(w));

    // Back to a service page: the small size and the timer again.
    e->ToolButton(QStringLiteral("DelRecord"))->trigger();
    EXPECT_EQ(Sub(w)->geometry(), QRect(0, 0, 400, 266));
    EXPECT_TRUE(w->Timer1->isActive());
    ASSERT_TRUE(Loaded(w));
    ASSERT_TRUE(SaysClose(w));
    // A tick asks it; before the answer comes another service page is asked
    // for: the answer belongs to the replaced page and closes nothing.  Once
    // the new page has loaded and answered a probe, that answer is past.
    QSignalSpy third(w->WebBrowser1, &QWebEngineView::loadFinished);
    w->Timer1_Timer();
    e->ToolButton(QStringLiteral("DelRecord"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return third.count() > 0; }, kWaitLimitMs));
    ASSERT_TRUE(ProbePage(*w->WebBrowser1, kWebPageEndElement).has_value());
    EXPECT_EQ(FormNotify1::Instance(), w);
    // The new page's own "关闭" does close it.
    ASSERT_TRUE(SaysClose(w));
    QPointer<FormNotify1> watch(w);
    w->Timer1_Timer();
    EXPECT_TRUE(WaitFor([&] { return watch.isNull(); }, kWaitLimitMs));
}

TEST_F(WebPageWindowTest, DocumentationPagesOfTheCurrentField) {
    ASSERT_TRUE(StartService());
    Formbm* e = OpenRecord(UnionBook("VSK 0000001"), "usmarc");
    ASSERT_TRUE(e);
    struct Case {
        const char* tag;
        const char* path;
    } cases[] = {{"000", "/marc/bibliographic/bdleader.html"}, {"650", "/marc/bibliographic/bd650.html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ClickCell(e, Row(e, c.tag), 1);
        e->pop_HelpMarc->trigger();
        FormNotify1* w = FormNotify1::Instance();
        ASSERT_TRUE(w && Loaded(w));
        EXPECT_EQ(QUrl(w->Page().str_weburl).path(), QString::fromUtf8(c.path));
        EXPECT_EQ(w->Page().str_webtitle, QStringLiteral("MARC21 Format"));
        EXPECT_EQ(Sub(w)->geometry(), QRect(0, 0, 833, 586));
        EXPECT_FALSE(w->Timer1->isActive());
    }
    ASSERT_TRUE(service.waitForRequests(2));
    EXPECT_EQ(service.requests().at(1).path, QStringLiteral("/marc/bibliographic/bd650.html"));
    // The picture is of the 650 page, drawn.
    FormNotify1* w = FormNotify1::Instance();
    EXPECT_EQ(w->WebBrowser1->title(), QStringLiteral("MARC 21 650"));
    EXPECT_TRUE(WaitUntilDrawn(*w->WebBrowser1));
    Snap(*Sub(w), QStringLiteral("web-docpage.png"));
}

TEST_F(WebPageWindowTest, OnlyUnionRecordsAreRequested) {
    ASSERT_TRUE(StartService());
    Formbm* e = OpenRecord(UnionBook("VSKS123"), "usmarc");
    ASSERT_TRUE(e);
    e->ToolButton(QStringLiteral("DelRecord"))->trigger();
    e->ToolButton(QStringLiteral("ReportRecord"))->trigger();
    EXPECT_EQ(prompts.messages(), (QStringList{"本条记录不是VESKA正式库记录，不能提交删除请求！",
                                               "本条记录不是VESKA正式库记录，不能提交问题报告！"}));
    // No window: no page was asked for, nor can be later.
    EXPECT_EQ(FormNotify1::Instance(), nullptr);
    EXPECT_TRUE(service.requests().isEmpty());
}

}  // namespace
