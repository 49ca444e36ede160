#pragma once
// A view of one web page, for the windows that show pages of an outside web
// service or of online documentation.  It is a QWebEngineView held to what
// such a window needs:
//
// - it goes only to http and https addresses: a page asking for any other
//   scheme (file:, javascript:, data:, ftp: ...), a link or a script alike,
//   goes nowhere, and Open() of such an address loads nothing;
// - it downloads nothing: an answer the engine would save as a file is
//   cancelled, and a page's request for a new window is refused;
// - it shows no script dialog: a page's alert, confirm and prompt are
//   refused (confirm and prompt answer "cancel") and only counted;
// - it keeps nothing between runs: every view of the process shares one
//   profile that lives in memory only (no cookies, cache or history on disk);
// - the window reads the page by name: ProbeElementValue reads the value of
//   the element a page names, and an answer that comes back after the view
//   went to another page, or after the view is gone, is dropped.
//
// The engine needs its sandbox switched off when the program runs as root
// (QTWEBENGINE_DISABLE_SANDBOX=1, set by scripts/run.sh and the web tests).
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <functional>
#include <memory>
#include <optional>

class QWebEngineProfile;

class WebPageView : public QWebEngineView {
    Q_OBJECT
public:
    explicit WebPageView(QWidget* parent = nullptr);
    ~WebPageView() override;

    // True for the addresses the view goes to: http and https with a host.
    static bool IsAllowedAddress(const QUrl& url);

    // Shows the page at `address`; false (and nothing loads) when the address
    // is not an allowed one.  Each call is a new page for ProbeElementValue.
    bool Open(const QString& address);

    // The number of pages opened so far (Open calls that loaded).  An answer
    // of a probe belongs to the page that was current when it was asked.
    int PageNumber() const { return m_pageNumber; }

    // Reads the `value` of the element `name` names in the current page's
    // collection of all elements (document.all.namedItem; the first when
    // several carry the name) and hands it to `answer`, later, on the event
    // loop.  nullopt when the page has no document yet, no such element or
    // an element without a value.  `answer` is not called when the view went
    // to another page or was destroyed before the answer came.
    void ProbeElementValue(const QString& name, std::function<void(std::optional<QString>)> answer);

    // The addresses refused so far (a navigation or Open to another scheme),
    // newest last; for the window's status and for tests.
    const QList<QUrl>& RefusedAddresses() const { return m_refused; }

    // The script dialogs (alert, confirm, prompt) refused so far.
    int RefusedScriptDialogs() const { return m_refusedDialogs; }

    // The profile every view shares (in memory, no downloads).
    static QWebEngineProfile* SharedProfile();

signals:
    // A navigation to an address of another scheme was refused.
    void addressRefused(const QUrl& url);

private:
    friend class WebPageViewPage;
    void NoteRefused(const QUrl& url);
    void NoteRefusedDialog() { ++m_refusedDialogs; }

    int m_pageNumber = 0;
    int m_generation = 0;  // every Open and every load the page starts itself
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);  // expires when the view goes
    QList<QUrl> m_refused;
    int m_refusedDialogs = 0;
    bool m_leaving = false;  // an Open is under way: the page it leaves may not keep the view
};
