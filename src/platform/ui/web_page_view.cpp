#include "platform/ui/web_page_view.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

// The page of a WebPageView: refuses every navigation that is not http or
// https, every request for a new window and every script dialog.
class WebPageViewPage : public QWebEnginePage {
public:
    WebPageViewPage(QWebEngineProfile* profile, WebPageView* view) : QWebEnginePage(profile, view), m_view(view) {}
    // The view is going: nothing is reported to it any more.
    void Detach() { m_view = nullptr; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (WebPageView::IsAllowedAddress(url)) return true;
        if (m_view) m_view->NoteRefused(url);
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // A page's alert, confirm and prompt show nothing: a page of a service
    // could otherwise put up any number of boxes, or ask for a password in
    // a box that looks like the program's own.  The script goes on as if the
    // user had closed the box (confirm and prompt get "cancel").
    //
    // The engine also puts its leave-page question (a page's beforeunload)
    // through javaScriptConfirm, in words of its own.  While the program
    // itself is taking the view to another page, that question is answered
    // "leave": the program's navigation always leaves the page.  Only the
    // engine's words while such a navigation is under way count as the
    // question; a page's own confirm still gets "cancel".
    void javaScriptAlert(const QUrl&, const QString&) override { Refuse(); }
    bool javaScriptConfirm(const QUrl&, const QString& message) override {
        if (m_view && m_view->m_leaving && message == LeavePageQuestion()) return true;
        return Refuse();
    }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return Refuse(); }

private:
    // The engine's leave-page question, as it words it.
    static QString LeavePageQuestion() {
        return QCoreApplication::translate(
            "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    }
    bool Refuse() {
        if (m_view) m_view->NoteRefusedDialog();
        return false;
    }

    WebPageView* m_view;
};

QWebEngineProfile* WebPageView::SharedProfile() {
    // Owned by the application object, so that it outlives every page (the
    // engine requires the profile to go after its pages).
    static QPointer<QWebEngineProfile> profile;
    if (!profile) {
        profile = new QWebEngineProfile(QCoreApplication::instance());  // no name: in memory only
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });
        // A link to another scheme goes nowhere: a "javascript:" link runs
        // its script without a navigation the page could refuse, so every
        // click on such a link is stopped before the page sees it.  The
        // script runs in the program's own world, out of the pages' reach.
        QWebEngineScript guard;
        guard.setName(QStringLiteral("brelmio-link-guard"));
        guard.setInjectionPoint(QWebEngineScript::DocumentCreation);
        guard.setWorldId(QWebEngineScript::ApplicationWorld);
        guard.setRunsOnSubFrames(true);
        guard.setSourceCode(QStringLiteral(
            "document.addEventListener('click',function(e){"
            "var a=e.target&&e.target.closest?e.target.closest('a[href],area[href]'):null;"
            "if(!a)return;var p=(a.protocol||'').toLowerCase();"
            "if(p!=='http:'&&p!=='https:'){e.preventDefault();e.stopImmediatePropagation();}},true);"));
        profile->scripts()->insert(guard);
        QWebEngineSettings* s = profile->settings();
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    }
    return profile;
}

WebPageView::WebPageView(QWidget* parent) : QWebEngineView(parent) {
    setPage(new WebPageViewPage(SharedProfile(), this));
    // No context menu: it offers "save page" and "open in new window".
    setContextMenuPolicy(Qt::NoContextMenu);
    // A page that goes on by itself (a form sent, a link followed) is a new
    // page for the probes too.
    connect(this, &QWebEngineView::loadStarted, this, [this] { ++m_generation; });
    // The page has been left (or the navigation ended without leaving it):
    // the leave-page question belongs to the program's navigation no more.
    connect(this, &QWebEngineView::loadFinished, this, [this] { m_leaving = false; });
}

WebPageView::~WebPageView() {
    // The engine answers the probes still out when it deletes the page,
    // which happens after this object has stopped being a WebPageView.
    m_alive.reset();
    if (auto* p = dynamic_cast<WebPageViewPage*>(page())) p->Detach();
}

bool WebPageView::IsAllowedAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool WebPageView::Open(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    if (!IsAllowedAddress(url)) {
        NoteRefused(url);
        return false;
    }
    ++m_pageNumber;
    ++m_generation;
    m_leaving = true;
    load(url);
    return true;
}

void WebPageView::NoteRefused(const QUrl& url) {
    m_refused.append(url);
    emit addressRefused(url);
}

void WebPageView::ProbeElementValue(const QString& name, std::function<void(std::optional<QString>)> answer) {
    // The name goes into the script as a JSON string, so that no name can
    // change the script.  document.all is "falsy" in every engine: it is
    // used, never tested.  namedItem gives a collection when several
    // elements carry the name: the first counts.
    const QByteArray quoted = QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact);
    const QString script = QStringLiteral(
                               "(function(args){try{var n=args[0];"
                               "if(typeof document==='undefined'||document.all===undefined||document.all===null)"
                               "return null;"
                               "var e=document.all.namedItem(n);"
                               "if(e===null||e===undefined)return null;"
                               "if(e.tagName===undefined&&e.length!==undefined)e=e.length?e[0]:null;"
                               "if(!e||e.value===undefined||e.value===null)return null;"
                               "return String(e.value);}catch(x){return null;}})(") +
                           QString::fromUtf8(quoted) + QStringLiteral(")");
    const int asked = m_generation;
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                          [alive = std::weak_ptr<int>(m_alive), self = this, asked,
                           answer = std::move(answer)](const QVariant& value) {
                              if (alive.expired() || self->m_generation != asked) return;  // gone or another page
                              if (!value.isValid() || value.isNull() || value.typeId() != QMetaType::QString)
                                  answer(std::nullopt);
                              else
                                  answer(value.toString());
                          });
}
