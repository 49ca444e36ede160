#pragma once
// The web page window: one page of the union catalogue's web service (a
// deletion, merge or problem-report request) or of the online documentation.
// One window in the process, shared by every editor and search window; it is
// a child of the frame's MDI area but stands in no window table (it has no
// Tag, and its activation leaves the frame's active editor or search window
// as it is).
//
// ShowWebPage() shows the page a request names (its address str_weburl and
// its kind str_webtitle), making the window on first use: the window goes to the
// top left corner of the frame's client area with the size of the page's
// kind (web_page_window.h).  For a service page Timer1 starts anew; each
// tick reads the page's element "Mess" and the window closes when it says
// "关闭".  A reading that comes back after the window showed another page,
// or after it closed, changes nothing.
#include "shell/ui/mdi_child_form.h"
#include "submission/record_requests.h"

#include <QPointer>

class QMdiSubWindow;
class QTimer;
class WebPageView;

class FormNotify1 : public MdiChildForm {
    Q_OBJECT
public:
    explicit FormNotify1(QWidget* parent = nullptr);
    ~FormNotify1() override;

    // The open window, or null.
    static FormNotify1* Instance();

    // Shows the request's page by its title's rule; the window is made when
    // none is open.  Returns the window.
    static FormNotify1* ShowWebPage(const WebRequest& request);

    // The page on display (the last request shown).
    const WebRequest& Page() const { return m_page; }

    // The interval of Timer1 for windows made afterwards (7000 ms; tests
    // shorten it).  0 restores the default.
    static void SetTimerInterval(int ms);

    WebPageView* WebBrowser1 = nullptr;
    QTimer* Timer1 = nullptr;

    // One tick of Timer1: asks the page for "Mess".
    void Timer1_Timer();

protected:
    void resizeEvent(QResizeEvent* event) override;

    void Form_Unload() override;

private:
    void Navigate(const WebRequest& request);
    void PlaceAndSize(int widthTwips, int heightTwips);

    WebRequest m_page;
    // The frame's window that asked for the page; it comes forward again
    // when this window closes.
    QPointer<QMdiSubWindow> m_asker;
};
