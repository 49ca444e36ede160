// SearchSession: the host tree's clicks, the result-set history's deletions
// and the fetch of one record for a new editor.
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "search/result_history.h"
#include "search/search_session.h"
#include "search/zclient.h"

#include <QTimer>

TreeClickState SearchSession::TreeState() const {
    TreeClickState s;
    s.nodes = treenodes;
    for (int i = 0; i < m_connections && i < ElementCount(); ++i) {
        const SearchConnection& c = Connection(i);
        const ZClient* z = c.Client();
        const QTimer* t = c.Timer();
        TreeConnectionInfo info;
        info.state = z->Tag();
        info.timerRunning = t && t->isActive();
        info.hostAddress = z->HostAddress();
        info.dbs = c.DatabaseCount();
        info.databases = GetConnectionDatabases(i);
        for (int e = 0; e < c.EntryCount(); ++e) {
            info.hits << c.Hits(e);
            info.batchFirst << c.BatchFirst(e);
            info.batchLast << c.BatchLast(e);
        }
        s.connections << info;
    }
    s.scanMode = flag_scanmode == -1 && flag_scanrecords == 0;
    return s;
}

TreeClickOutcome SearchSession::NodeClick(int node, const TreeClickListing& listing) {
    node_batchnode = node;
    m_host.HighlightRow(0);
    const TreeClickState state = TreeState();
    const TreeClickOutcome out = ::NodeClick(state, node, listing);
    if (out.setBatchButtons) SetBatchButtons(out.atFirst, out.atLast);
    if (out.showFirstRow) {
        HighlightGridRow(1);
        // A browse row holds an index term, not a record.
        if (!state.scanMode) m_host.ShowCurrentRecord();
    }
    m_host.SetBatchText(out.batchText);
    m_host.SetStatusText(out.statusText);
    return out;
}

void SearchSession::pophostprop(int node) {
    if (const std::optional<QString> text = HostStateText(TreeState(), node)) m_host.SetStatusText(*text);
}

void SearchSession::DeleteResultSets(const QStringList& names) {
    for (const QString& name : names) {
        for (int i = 0; i < ElementCount(); ++i) {
            ZClient* z = Client(i);
            if (DeletesResultSets(z->Options(), z->Tag())) z->DeleteResultSet(name);
        }
        m_sets.Forget(name);
    }
}

void SearchSession::FetchForEditing(int c, int position) {
    ZClient* z = Client(c);
    if (!z) return;
    ForgetFailures();
    if (z->Tag() == ConnState::ClosedByServer && Connection(c).Version() == 2) {
        // A version-2 server keeps its result sets beyond the association:
        // the new one fetches the record once its init is accepted.
        if (!z->Connect()) {
            SayConnectFailed(c);
            return;
        }
        flag_download = -1;
        z->setTag(ConnState::RefetchPending);
        n_fetchpos = position;
    } else if (z->Fetch(QStringLiteral("fa"), m_sets.LastName(), position, 1)) {
        flag_download = -1;
    } else {
        // No association carries the fetch (the server closed it, or it was
        // dropped), and the result set went with it: said at once, the
        // commands as they were.
        SayConnectionsGone({c});
        return;
    }
    RestartTimer(c);
    m_host.SetCommandEnabled(SessionCommand::Search, false);
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, false);
}

bool SearchSession::ConnectionLive(int c) const {
    const QString s = State(c);
    return s == ConnState::Initialised || s == ConnState::ResultsPresent;
}

void SearchSession::SayConnectionsGone(const QList<int>& connections) {
    QStringList hosts;
    for (int c : connections) {
        const ZClient* z = Client(c);
        if (!z) continue;
        const QString host = IsolatedText(z->HostAddress());
        if (!hosts.contains(host)) hosts << host;
    }
    if (hosts.isEmpty()) return;
    // The box sends the user to 重新连接, which is given before it shows
    // (a set-up took it away while its connections were new, and a server
    // that closes an association does not give it back).
    m_host.SetCommandEnabled(SessionCommand::Reconnect, true);
    MsgBox(QStringLiteral("与服务器") + hosts.join(QStringLiteral("、")) + QStringLiteral("连接已断开，请重新连接"), vbOKOnly,
           ProductTitle());
}
