// SearchSession: connection elements and the life cycle of a connection
// (connect completion, init response, association state, error notices, idle
// time-out, close all, leave the program).
#include "search/search_session.h"

#include "config/host_records.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "query/search_history.h"
#include "query/term_encoding.h"
#include "search/notification_service.h"
#include "search/zclient.h"

#include <QHash>
#include <QTimer>

namespace {

QString MessageEntry(int index, const QString& fallback) {
    const QStringList& table = AppState().str_message;
    return index < table.size() && !table.at(index).isEmpty() ? table.at(index) : fallback;
}

}  // namespace

QString& RemoteInfo() {
    static QString info;
    return info;
}

void ApplyProxySettings(ZClient& z) {
    const QString section = QStringLiteral("proxy");
    if (GetSetting(kAppMain, section, QStringLiteral("proxy protocal")) != QLatin1String("Yes")) {
        z.setProxyEnabled(false);
        return;
    }
    z.setProxyEnabled(true);
    z.setProxyServer(GetSetting(kAppMain, section, QStringLiteral("proxy server")));
    // The whole-number part of the port; a port that is no number leaves the
    // proxy without a port, which the component reports as a failed tunnel.
    bool ok = false;
    const double port = GetSetting(kAppMain, section, QStringLiteral("port")).trimmed().toDouble(&ok);
    z.setProxyPort(ok && port > 0 && port < 65536 ? int(port) : 0);
    z.setProxyUserName(GetSetting(kAppMain, section, QStringLiteral("user name")));
    z.setProxyPassword(GetSetting(kAppMain, section, QStringLiteral("password")));
}

int RemoteLevelForRights(const QString& rightsText) {
    const qsizetype blank = rightsText.indexOf(QLatin1Char(' '));
    const QString digit = blank < 0 ? QString() : rightsText.mid(blank + 1).trimmed();
    if (digit == QLatin1String("3")) return 0;
    if (digit == QLatin1String("2")) return 1;
    return 2;
}

SearchSession::SearchSession(SearchWindowHost& host, NotificationService* notifications, QObject* parent)
    : QObject(parent), m_host(host), m_notifications(notifications) {
    EnsureElement(0);
    m_elements.first()->SetUp(QStringLiteral("GBK"), 3, 1);
}

SearchSession::~SearchSession() {
    for (SearchConnection* e : m_elements) e->Client()->Drop();
}

void SearchSession::SetTimerInterval(int ms) {
    m_timerMs = ms;
    for (SearchConnection* e : m_elements) e->Timer()->setInterval(ms);
}

const SearchConnection& SearchSession::Connection(int i) const {
    static const SearchConnection none;
    return i >= 0 && i < ElementCount() ? *m_elements.at(i) : none;
}

SearchConnection* SearchSession::Element(int i) { return i >= 0 && i < ElementCount() ? m_elements.at(i) : nullptr; }

ZClient* SearchSession::Client(int i) const { return Connection(i).Client(); }
QTimer* SearchSession::Timer(int i) const { return Connection(i).Timer(); }
QString SearchSession::State(int i) const { return Connection(i).State(); }

int SearchSession::IndexOf(const ZClient* z) const {
    for (int i = 0; i < ElementCount(); ++i)
        if (m_elements.at(i)->Client() == z) return i;
    return -1;
}

bool SearchSession::IsAuthorityWindow() const {
    return winstate == QLatin1String("gf_default1") || winstate == QLatin1String("gf_default2");
}

// ---- elements

void SearchSession::EnsureElement(int n) {
    while (ElementCount() <= n) {
        auto* element = new SearchConnection(m_timerMs, this);
        ZClient* z = element->Client();
        QTimer* t = element->Timer();
        // Events find their connection by the element, whose index may change
        // when a set-up removes the elements after it.
        connect(z, &ZClient::ConnectDone, this, [this, z](int code, const QString& text) {
            if (const int i = IndexOf(z); i >= 0) OnConnectDone(i, code, text);
        });
        connect(z, &ZClient::InitResponse, this,
                [this, z](const QString&, const QString&, const QString&, const QString&, const QString&,
                          const QString& charset, const QString& info, int accepted, int code, const QString& msg) {
                    if (const int i = IndexOf(z); i >= 0) OnInitResponse(i, charset, info, accepted, code, msg);
                });
        connect(z, &ZClient::AssociationState, this, [this, z](const QString&, int state) {
            if (const int i = IndexOf(z); i >= 0) OnAssociationState(i, state);
        });
        connect(z, &ZClient::ErrorNotice, this, [this, z](int code, const QString& text) {
            if (const int i = IndexOf(z); i >= 0) OnErrorNotice(i, code, text);
        });
        connect(z, &ZClient::SearchResponse, this,
                [this, z](const QString&, int hits, int returned, int, int code, const QString& msg, const QString& dbHits) {
                    if (const int i = IndexOf(z); i >= 0) OnSearchResponse(i, hits, code, msg, dbHits, returned);
                });
        connect(z, &ZClient::PresentResponse, this,
                [this, z](const QString&, int count, int status, int code, const QString& msg) {
                    if (const int i = IndexOf(z); i >= 0) OnPresentResponse(i, count, status, code, msg);
                });
        connect(z, &ZClient::ScanResponse, this, [this, z](int status, int count, int code, const QString& msg) {
            if (const int i = IndexOf(z); i >= 0) OnScanResponse(i, status, count, code, msg);
        });
        connect(z, &ZClient::RecordsDelivered, this, [this, z](int count, int code, const QString& msg) {
            if (const int i = IndexOf(z); i >= 0) OnRecordsDelivered(i, count, code, msg);
        });
        connect(t, &QTimer::timeout, this, [this, z] {
            if (const int i = IndexOf(z); i >= 0) OnTimer(i);
        });
        m_elements.append(element);
    }
}

// A removed element goes once the events under way have run: a set-up may be
// started from one of its component's events.
void SearchSession::RemoveExtraElements() {
    while (m_elements.size() > 1) {
        SearchConnection* element = m_elements.takeLast();
        ZClient* z = element->Client();
        QTimer* t = element->Timer();
        t->stop();
        z->Drop();
        z->disconnect(this);
        t->disconnect(this);
        element->deleteLater();
    }
}

void SearchSession::RestartTimer(int i) {
    if (QTimer* t = Timer(i)) {
        t->stop();
        t->start();
    }
}

void SearchSession::StopTimer(int i) {
    if (QTimer* t = Timer(i)) t->stop();
}

// ---- connect completion and init

void SearchSession::OnConnectDone(int i, int errorCode, const QString&) {
    ZClient* z = Client(i);
    const QString where = IsolatedText(z->HostAddress()) + QStringLiteral("的") + IsolatedText(GetConnectionDatabases(i));
    if (errorCode != 0) {
        SayConnectFailed(i);
        // A lookup that has listed headings stays with them: only its first
        // connect, before anything was listed, gives the window up.
        if (IsAuthorityWindow() && flag_initdone != -1) m_host.AuthorityConnectFailed();
        const QString state = z->Tag();
        if (state == ConnState::ClosedByServer || state == ConnState::RefetchPending || IsAuthorityWindow())
            EndWaitingRequest(i);
        return;
    }
    const QString charset = Connection(i).Charset();
    const bool unicode = charset == QLatin1String("ucs-2") || charset == QLatin1String("unicode") ||
                         charset == QLatin1String("utf-8");
    const bool sent = z->Init(z->UserName(), z->Password(), unicode ? charset : QString(),
                              Connection(i).Version() != 2, 1);
    if (sent) {
        m_host.SetStatusText(where + QStringLiteral("连接成功"));
        RestartTimer(i);
    } else {
        SayConnectFailed(i);
    }
}

QString SearchSession::HostAndDatabases(int i) const {
    const ZClient* z = Client(i);
    return IsolatedText(z ? z->HostAddress() : QString()) + QStringLiteral("的") + IsolatedText(GetConnectionDatabases(i));
}

void SearchSession::ForgetFailures() {
    m_connectFailures.clear();
    m_outcome.clear();
}

void SearchSession::SayFailed(int i, const QString& what) {
    m_connectFailures << HostAndDatabases(i) + what;
    ShowOutcome();
}

void SearchSession::SayConnectFailed(int i) { SayFailed(i, QStringLiteral("连接失败")); }

void SearchSession::SayLoginRefused(int i, const QString& message) {
    // Named in the status first, as the box waits for its answer.
    SayFailed(i, QStringLiteral("登录失败"));
    const QString where = HostAndDatabases(i);
    MsgBox(message.isEmpty() ? where + QStringLiteral("登录失败或没有权限")
                             : where + QStringLiteral("登录失败：") + IsolatedText(message),
           vbOKOnly, ProductTitle());
}

void SearchSession::SayOutcome(const QString& text) {
    m_outcome = text;
    ShowOutcome();
}

void SearchSession::ShowOutcome() {
    QString text = m_outcome;
    for (const QString& failure : m_connectFailures) {
        if (!text.isEmpty() && !text.endsWith(QLatin1Char(';'))) text += QLatin1Char(';');
        text += failure;
    }
    m_host.SetStatusText(text);
}

// The request that waited for connection i's reconnect (a search, a record
// fetch, a lookup's search) cannot go: that is this connection's answer.
// The connection stays closed, so the next request connects it again; the
// commands come back as after a search without hits.
void SearchSession::EndWaitingRequest(int i) {
    ZClient* z = Client(i);
    if (z->Tag() == ConnState::RefetchPending) flag_download = 0;
    if (!IsAuthorityWindow()) z->setTag(ConnState::ClosedByServer);
    StopTimer(i);
    m_host.SetCommandEnabled(SessionCommand::Search, true);
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, true);
    m_host.SetCommandEnabled(SessionCommand::Reconnect, true);
}

namespace {
// Logins of this run for hosts whose password is not remembered, by host key.
QHash<QString, HostLogin>& RunLogins() {
    static QHash<QString, HostLogin> logins;
    return logins;
}
}  // namespace

void ForgetRunLogins() { RunLogins().clear(); }

// Keeps the login of an accepted init: in the host record when the user asked
// to remember the password ("mempasswd" "True"), else in memory for this run.
void SearchSession::SaveAcceptedLogin(int i) {
    const ZClient* z = Client(i);
    const QString key = ListedHostKey(GetConnectionHost(i));
    if (key.isEmpty()) return;
    const QString section = HostSection(key);
    if (GetSetting(kAppMain, section, QStringLiteral("checkuser")) == QLatin1String("True")) return;
    if (GetSetting(kAppMain, section, QStringLiteral("checkpasswd")) == QLatin1String("True")) return;
    if (GetSetting(kAppMain, section, QStringLiteral("mempasswd")) == QLatin1String("True")) {
        SaveSetting(kAppMain, section, QStringLiteral("username"), z->UserName());
        SaveSetting(kAppMain, section, QStringLiteral("passwd"), z->Password());
        SaveSetting(kAppMain, section, QStringLiteral("checkpasswd"), QStringLiteral("True"));
    } else {
        RunLogins().insert(key.toLower(), HostLogin{z->UserName(), z->Password()});
    }
}

void KeepRunLogin(const QString& key, const HostLogin& login) { RunLogins().insert(key.toLower(), login); }

std::optional<HostLogin> RunLoginFor(const QString& key) {
    const auto it = RunLogins().constFind(key.toLower());
    if (it == RunLogins().constEnd()) return std::nullopt;
    return *it;
}

void SearchSession::OnInitResponse(int i, const QString& charsetText, const QString& infoText, int accepted, int,
                                   const QString& message) {
    ZClient* z = Client(i);
    if (accepted == 0) {
        // A reconnect made for a request (or a lookup's search) ends here:
        // its request cannot go, which the window shows before the box.
        const QString state = z->Tag();
        const bool waited = state == ConnState::ClosedByServer || state == ConnState::RefetchPending || IsAuthorityWindow();
        if (waited) EndWaitingRequest(i);
        if (SearchConnection* c = Element(i)) c->SetLoginRefused(true);
        // Whether a set-up connected it or a request connected it again, the
        // refused login is named, with every other connection of the command
        // that failed, beside the answers that follow.
        SayLoginRefused(i, message);
        // A set-up may have removed the element while the box was open.
        if (Client(i) == z) z->Drop();
        return;
    }
    if (SearchConnection* c = Element(i)) c->SetLoginRefused(false);
    const QString charset = Connection(i).Charset();
    if (!IsAuthorityWindow() && accepted == -1) {
        SaveAcceptedLogin(i);
        const QString rights = z->UserInformation();
        if (!rights.isEmpty()) {
            const qsizetype blank = rights.indexOf(QLatin1Char(' '));
            RemoteInfo() = blank < 0 ? rights : rights.left(blank);
            AppState().n_remotelevel = RemoteLevelForRights(rights);
        }
        if (charset != QLatin1String("GBK") && charsetText.isEmpty())
            z->setEncodingCode(charset == QLatin1String("ucs-2") ? 2 : charset == QLatin1String("utf-8") ? 8 : 0);
    }
    SayOutcome(HostAndDatabases(i) + QStringLiteral("初始化成功"));
    if (!infoText.isEmpty()) {
        if (m_notifications) m_notifications->CheckInitAnswer(*z, infoText, NotificationPurpose::Ordinary);
        if (Client(i) != z) return;  // the window's connections changed meanwhile
        m_host.SetCommandEnabled(SessionCommand::ViewNotify,
                                 !GetSetting(kAppMain, QStringLiteral("institution"), QStringLiteral("NotifyURL")).isEmpty());
    }
    StopTimer(i);
    const QString state = z->Tag();
    if (state == ConnState::ClosedByServer) {
        SendWaitingSearch(i);
        RestartTimer(i);
    } else if (state == ConnState::RefetchPending) {
        z->Fetch(QStringLiteral("fa"), m_sets.LastName(), n_fetchpos, 1);
        RestartTimer(i);
    }
    z->setTag(ConnState::Initialised);
    flag_initdone = -1;
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, true);
    m_host.ReleaseDefaultHostButton();
    if (IsAuthorityWindow()) SearchAuthority(i);
}

// The search that waited for a reconnect, in this connection's own form,
// into the set it was meant for.
void SearchSession::SendWaitingSearch(int i) {
    ZClient* z = Client(i);
    const QString charset = Connection(i).Charset();
    try {
        QString query = Connection(i).WaitingQuery();
        if (!z->NamedResultSets()) query = m_sets.RpnChangeResultSet(query);
        const QString d = GetConnectionDatabases(i);
        z->setDatabaseName(d);
        if (z->UnionCatalogServer()) SaveSearchHistory(query, d, charset);
        const QString q = QueryGoesAsIs(charset) ? query : EncodeQueryTerms(query, charset);
        z->Search(QStringLiteral("s1"), Connection(i).WaitingSet(), d, q);
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void SearchSession::OnAssociationState(int i, int state) {
    ZClient* z = Client(i);
    if (state == ZClient::AssocOrderlyClose) return;
    if (state == ZClient::AssocClosedByServer) {
        if (z->Tag() != ConnState::ClosedByServer && z->Tag() != ConnState::RefetchPending) z->Drop();
        z->setTag(ConnState::ClosedByServer);
        return;
    }
    if (SearchConnection* c = Element(i)) c->SetLoginRefused(false);
    RestartTimer(i);
    z->setTag(ConnState::NoSession);
    z->Drop();
    m_host.SetCommandEnabled(SessionCommand::Disconnect, false);
    m_host.SetCommandEnabled(SessionCommand::Reconnect, true);
}

void SearchSession::OnErrorNotice(int, int code, const QString& text) {
    if (code == 0) return;
    MsgBox(QStringLiteral("错误%1：%2").arg(code).arg(text), vbOKOnly, ProductTitle());
}

void SearchSession::OnTimer(int i) {
    ZClient* z = Client(i);
    m_host.SetStatusImage(QStringLiteral("dnet.ico"));
    if (SearchConnection* c = Element(i); c && c->TakeIdleTick()) {
        RestartTimer(i);
        return;
    }
    m_host.SetStatusImage(QStringLiteral("ravozo.ico"));
    StopTimer(i);
    if (m_connectionEnd) m_connectionEnd(i, ConnectionEnd::TimedOut);
    if (SearchConnection* c = Element(i)) c->SetLoginRefused(false);
    m_host.SetStatusText(IsolatedText(z->HostAddress()) + QStringLiteral("连接超时"));
    z->setTag(ConnState::NoSession);
    z->Drop();
    m_host.SetCommandEnabled(SessionCommand::Disconnect, false);
    m_host.SetCommandEnabled(SessionCommand::Reconnect, true);
}

// ---- close all, leave the program

void SearchSession::mnuDisconnect_Click() {
    for (int i = 0; i < m_connections; ++i) {
        ZClient* z = Client(i);
        if (!z || z->Tag() == ConnState::NoSession) continue;
        if (m_connectionEnd) m_connectionEnd(i, ConnectionEnd::ClosedByUser);
        z->Close(QStringLiteral("aa"), 0);
        RestartTimer(i);
        z->setTag(ConnState::NoSession);
    }
    m_host.SetCommandEnabled(SessionCommand::Disconnect, false);
    m_host.SetCommandEnabled(SessionCommand::Search, false);
    m_host.SetCommandEnabled(SessionCommand::Reconnect, true);
    if (m_host.DisplayColumnCount() > 0) m_host.SetupRecordGrid(false);
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, false);
    const QString text = MessageEntry(10, QStringLiteral("已断开连接"));
    m_host.SetStatusText(text);
    m_host.SetBatchText(text);
}

bool SearchSession::RequestOut() const {
    for (int i = 0; i < ElementCount(); ++i)
        if (const ZClient* z = Client(i); z && z->RequestOpen()) return true;
    return false;
}

void SearchSession::mnuExit_Click() {
    for (const QString& listed : ListedHosts())
        if (GetSetting(kAppMain, HostSection(listed), QStringLiteral("mempasswd")) != QLatin1String("True"))
            SaveSetting(kAppMain, HostSection(listed), QStringLiteral("checkpasswd"), QStringLiteral("False"));
    ForgetRunLogins();
    m_host.EndProgram();
}

// The meta-object code of this file's classes, compiled with it (not with
// every other class's), so a program that links them pulls in nothing more.
#include "moc_search_session.cpp"
