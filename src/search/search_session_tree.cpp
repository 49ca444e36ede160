// SearchSession: the host tree's clicks, the result-set history's deletions
// and the fetch of one record for a new editor.
#include "search/result_history.h"
#include "search/search_session.h"
#include "search/zclient.h"

#include <QTimer>

TreeClickState SearchSession::TreeState() const {
    TreeClickState s;
    s.nodes = treenodes;
    for (int i = 0; i < n_connections && i < ElementCount(); ++i) {
        const ZClient* z = Client(i);
        const QTimer* t = Timer(i);
        TreeConnectionInfo info;
        info.state = z->Tag();
        info.timerRunning = t && t->isActive();
        info.hostAddress = z->HostAddress();
        info.dbs = n_conndbs.value(i, 1);
        info.databases = GetConnectionDatabases(i);
        s.connections << info;
    }
    s.hits = n_hits;
    s.batchFirst = n_batchfirst;
    s.batchLast = n_batchlast;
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
        resultset.removeAll(name);
        auto forget = [&name](QList<QPair<QString, QString>>& stored) {
            stored.removeIf([&name](const QPair<QString, QString>& e) { return e.first == name; });
        };
        forget(col_setrpn);
        forget(col_settext);
    }
}

void SearchSession::FetchForEditing(int c, int position) {
    ZClient* z = Client(c);
    if (!z) return;
    if (z->Tag() == ConnState::ClosedByServer && n_connversion.value(c) == 2) {
        flag_download = -1;
        if (z->Connect()) {
            z->setTag(ConnState::RefetchPending);
            n_fetchpos = position;
        } else {
            flag_download = 0;
            m_host.SetStatusText(z->HostAddress() + QStringLiteral("的") + GetConnectionDatabases(c) +
                                 QStringLiteral("连接") + QStringLiteral("失败"));
            z->setTag(ConnState::NoSession);
        }
    } else {
        flag_download = -1;
        z->Fetch(QStringLiteral("fa"), str_setname, position, 1);
    }
    RestartTimer(c);
    m_host.SetCommandEnabled(SessionCommand::Search, false);
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, false);
}
