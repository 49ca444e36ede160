#pragma once
// The Explain browser: what a Z39.50 server says about its databases.  It
// connects to one listed host with a component of its own, searches the
// server's Explain information for the database descriptions
// ("DatabaseInfo/1"), fetches all of them and offers them one at a time as
// text.  The whole exchange has one watchdog period (60 seconds unless a test
// injects a shorter one) from the load: a server that has not delivered by
// then is dropped with "连接中断".
//
// The window frmExplain shows what this object holds and forwards its
// buttons; messages go through UserPrompts.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class NotificationService;
class QTimer;
class ZClient;

// What the browser uses of the search sessions, handed over by the window
// that opens it; an empty member is skipped.
struct ExplainLinks {
    // Gives the component the user's proxy settings before it connects.
    std::function<void(ZClient&)> applyProxy;
    // Checks the notification text of the Init answer (an Ordinary check).
    NotificationService* notifications = nullptr;
};

class ExplainBrowser : public QObject {
    Q_OBJECT
public:
    explicit ExplainBrowser(ExplainLinks links = {}, QObject* parent = nullptr);
    ~ExplainBrowser() override;

    // The watchdog period (60000 ms unless a test injects a shorter one);
    // set before Load.
    void SetWatchdogInterval(int ms);

    // Reads the host's settings ("Hosts\" + host: url, port, version,
    // checkuser, username, checkpasswd, passwd) and connects.  The login goes
    // out with a user name only when the password is remembered, else
    // anonymously.
    void Load(const QString& host);

    // "下一条信息" and "上一条信息": the next or previous description, or the
    // message "无下一条记录" / "无上一条记录" at either end.
    void cmdnext_Click();
    void cmdup_Click();

    ZClient& client() { return *m_client; }
    QString statusText() const { return m_status; }
    // The description on display ("" until the descriptions arrive).
    QString descriptionText() const;
    bool pagingEnabled() const { return m_paging; }
    bool watchdogActive() const;

    QString str_explainhost;           // the host's name, also its settings key
    int n_explainport = 2100;          // TCP port
    int n_explainversion = 0;          // the host's version setting (2: version 2, else 3)
    int flag_loginasked = 0;           // -1 once the login dialog was shown for a credentials request
    QStringList str_explainrecords;    // the delivered descriptions
    int n_explainpage = 0;             // index of the description on display

signals:
    // The status text, the description or the paging buttons changed.
    void Changed();
    // The server asked for credentials the first time: the window shows its
    // login dialog (what is typed there is not used).
    void LoginRequested();

private:
    void OnConnectDone();
    void OnInitResponse(const QString& infoText);
    void OnSearchResponse(int hits, int searchStatus);
    void OnPresentResponse(int count);
    void OnCredentialsRequested();
    void OnWatchdog();
    void SetStatus(const QString& text);

    ExplainLinks m_links;
    ZClient* m_client = nullptr;
    QTimer* m_watchdog = nullptr;  // Timer1
    QString m_status;
    bool m_paging = false;
};
