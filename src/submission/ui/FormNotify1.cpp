#include "submission/ui/FormNotify1.h"

#include "platform/twips.h"
#include "platform/ui/web_page_view.h"
#include "shell/ui/MDIMainForm.h"
#include "submission/web_page_window.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace {

QPointer<FormNotify1>& OpenWindow() {
    static QPointer<FormNotify1> window;
    return window;
}

int& TimerInterval() {
    static int ms = kWebPageTimerInterval;
    return ms;
}

}  // namespace

FormNotify1::FormNotify1(QWidget* parent) : MdiChildForm(parent) {
    setObjectName(QStringLiteral("FormNotify1"));
    setWindowTitle(kWebPageWindowCaption);
    WebBrowser1 = new WebPageView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->move(0, 0);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(TimerInterval());
    connect(Timer1, &QTimer::timeout, this, &FormNotify1::Timer1_Timer);
}

FormNotify1::~FormNotify1() {
    if (OpenWindow() == this) OpenWindow() = nullptr;
}

FormNotify1* FormNotify1::Instance() { return OpenWindow(); }

void FormNotify1::SetTimerInterval(int ms) { TimerInterval() = ms > 0 ? ms : kWebPageTimerInterval; }

FormNotify1* FormNotify1::ShowWebPage(const WebRequest& request) {
    MDIMainForm* asking = MainFrame();
    QMdiSubWindow* asker = asking && asking->mdiArea() ? asking->mdiArea()->activeSubWindow() : nullptr;
    FormNotify1* w = OpenWindow();
    if (!w || w->Unloaded()) {
        MDIMainForm* frame = MainFrame();
        w = new FormNotify1();
        OpenWindow() = w;
        if (frame) {
            frame->ShowChild(w);
        } else {
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->show();
        }
    }
    if (asker && asker != w->parentWidget()) w->m_asker = asker;
    w->Navigate(request);
    return w;
}

void FormNotify1::Form_Unload() {
    // The frame would bring forward whichever window it lists next; the
    // window that asked for the page comes forward instead, once this one
    // has gone.
    BringSubWindowForwardLater(m_asker);
}

void FormNotify1::Navigate(const WebRequest& request) {
    m_page = request;
    WebBrowser1->Open(m_page.str_weburl);
    const WebPageWindowRule rule = WebPageRule(m_page.str_webtitle);
    PlaceAndSize(rule.widthTwips, rule.heightTwips);
    // Off and on again: the interval starts anew.
    Timer1->stop();
    if (rule.closingTimer) Timer1->start();
}

void FormNotify1::PlaceAndSize(int widthTwips, int heightTwips) {
    const QSize size(TwipsToPixels(widthTwips), TwipsToPixels(heightTwips));
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // The window's outer size is the rule's: the sub-window's frame and
        // title bar are inside it.  While the frame's windows are maximized
        // it stays maximized and the rule's place is the one it restores to.
        MDIMainForm::PlaceSubWindow(sub, QRect(QPoint(0, 0), size));
    } else {
        move(0, 0);
        resize(size);
    }
}

void FormNotify1::resizeEvent(QResizeEvent* event) {
    MdiChildForm::resizeEvent(event);
    // The browser fills the window but for 20 twips on the right and below.
    const int margin = TwipsToPixels(20);
    WebBrowser1->setGeometry(0, 0, qMax(0, width() - margin), qMax(0, height() - margin));
}

void FormNotify1::Timer1_Timer() {
    QPointer<FormNotify1> self(this);
    WebBrowser1->ProbeElementValue(kWebPageEndElement, [self](std::optional<QString> value) {
        // The view drops an answer for a page it no longer shows; the window
        // may have closed meanwhile, or gone to a documentation page.
        if (!self || self->Unloaded() || !self->Timer1->isActive()) return;
        if (PageAsksToClose(value)) {
            self->Timer1->stop();
            self->UnloadSelf();
        }
    });
}
