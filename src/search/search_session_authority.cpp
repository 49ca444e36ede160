// SearchSession in an authority lookup window: one connection to the
// authority host, the heading query searched into the result set "gf0" once
// the init is accepted, full batches fetched, and the lookup's own query
// command.
#include "platform/error_reporter.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "search/search_session.h"
#include "search/zclient.h"

#include <QTimer>

bool SearchSession::StartAuthoritySearch(const AuthorityHostSettings& host) {
    EnsureElement(0);
    RemoveExtraElements();
    m_connections = 1;
    SearchConnection& conn = *Element(0);
    conn.SetUp(host.charset, host.version, 1);
    ZClient* z = conn.Client();
    z->SetConnectionCharset(host.charset);
    z->setHostAddress(host.url);
    z->setPort(host.port.toInt());
    ApplyProxySettings(*z);
    str_authdb = host.authdb;
    // One root, the host and its database: the database node names the
    // connection, so the status texts and the tree clicks find it.
    treenodes.clear();
    const int root = treenodes.addRoot(QStringLiteral("host & database"));
    const int hostNode = treenodes.addChild(root, host.url);
    treenodes.addChild(hostNode, str_authdb, QStringLiteral("0"));
    node_batchnode = -1;
    m_host.HostTreeChanged(treenodes);
    // Half the idle interval (30 seconds) between the idle ticks of a lookup.
    conn.Timer()->setInterval(qMax(1, m_timerMs / 2));
    conn.Timer()->start();
    ForgetFailures();
    const bool started = z->Connect();
    z->setTag(ConnState::NoSession);
    if (!started) {
        SayConnectFailed(0);
        if (flag_initdone != -1)
            m_host.AuthorityConnectFailed();
        else
            EndWaitingRequest(0);
        return false;
    }
    m_host.SetStatusText(QStringLiteral("正在连接......"));
    return true;
}

void SearchSession::AuthorityQuery() {
    const std::optional<AuthorityQueryChoice> choice = m_host.ShowAuthorityQueryDialog();
    if (!choice) return;
    str_RPN_Query = choice->query;
    winstate = choice->winstate;
    str_marctype = choice->marctype;
    // The window reads the new kind and type first (its tag groups), then
    // the host: every failure is said before anything connects.
    const bool kindOk = m_host.AuthorityQueryChanged(winstate, str_marctype);
    ConnectForAuthorityQuery(kindOk);
}

void SearchSession::ConnectForAuthorityQuery(bool kindOk) {
    const AuthorityHostSettings host = ReadAuthorityHostSettings(winstate, str_marctype);
    for (int code : host.failures) ShowConfigError(code);
    if (!kindOk || !host.ok()) {
        m_host.CloseWindow();
        return;
    }
    StartNewList();
    if (!StartAuthoritySearch(host)) return;
    m_host.SetupAuthorityToolbar();
}

// 重新查询 in a lookup: the lookup's query is its heading search (the one the
// window opened with, or the last one of its own query dialog), never the
// query dialog of the search windows.  It runs again into "gf0" on the live
// connection; a connection that is no longer live connects again, and its
// accepted init sends the search, as for a new heading query.
void SearchSession::SearchAuthorityAgain() {
    if (m_connections < 1 || str_RPN_Query.isEmpty()) return;
    m_host.SetCommandEnabled(SessionCommand::Search, false);
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, false);
    const QString state = Client(0)->Tag();
    if (state == ConnState::Initialised || state == ConnState::ResultsPresent) {
        SearchAuthority(0);
        return;
    }
    ConnectForAuthorityQuery(true);
}
