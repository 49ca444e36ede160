// SearchSession: paging a result list (next and previous batch, jump,
// refresh), the batch requests and held rows they use, and the scan response
// and records delivered outside a present response.
#include "platform/error_reporter.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "query/term_encoding.h"
#include "search/search_session.h"
#include "search/zclient.h"

#include <QStringList>
#include <QTimer>

namespace {

// The query text is encoded just before it goes out, because the charset belongs to the
// connection: one query may go unchanged to one host and with encoded terms to another.
QString RequestQuery(const QString& query, const QString& charset) {
    return QueryGoesAsIs(charset) ? query : EncodeQueryTerms(query, charset);
}

}  // namespace

// ---- requests

void SearchSession::RequestNextBatch(int conn, int jump, const QString& database) {
    // A failure ends this connection's request only, reported by its error;
    // the command goes on with the next connection.
    try {
        // A jump other than 0 starts at n_jumpstart; 0 goes on from where the batch on show ended.
        // An empty database name means the whole connection.
        SendNextBatch(conn, jump, database);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// In a scan list with jump 0 this sends a scan and returns. Otherwise it plans the batch on a
// local copy of the connection's marks and sends a present request if the plan says so.
void SearchSession::SendNextBatch(int conn, int jump, const QString& database) {
    SearchConnection* c = Element(conn);
    if (!c) return;
    ZClient* z = c->Client();
    const QString cs = c->Charset();
    if (InScanList() && jump == 0) {
        // The new page begins with the connection's last term.
        const QString q = ScanTermQuery(m_host.ScanTerm(conn, true), str_scanterm);
        // The last argument is the place the given term takes in the new page. Here it is 1, the
        // top; RequestPreviousBatch passes n_batchsize, the bottom. The term that was at the edge
        // therefore shows again on the new page.
        z->Scan(GetConnectionDatabases(conn), RequestQuery(q, cs), 0, n_batchsize, 1);
        m_host.SetupScanPage();
        return;
    }
    // The planner works on this copy, and the copy is written back only when a request goes out.
    // Without that, a plan that sends nothing would still move the connection's position.
    ConnectionBatches t = c->Batches();
    const BatchPresent p =
        PlanNextBatch(t, n_batchsize, jump != 0 ? n_jumpstart : 0, GetConnectionDatabases(conn), database);
    if (p.send) {
        c->StoreBatches(t);
        // OnRecordsDelivered adds to this count, so it restarts with each new batch request.
        c->SetReceived(0);
        z->Present(QStringLiteral("p1"), m_sets.LastName(), p.start, p.count, p.ranges);
    } else if (t.multi()) {
        // The forward marks of the databases still say who takes part: none.
        for (int d = 1; d <= t.dbs; ++d) c->SetForward(d, t.forward[d]);
    }
    v_hitstext.clear();
}

// The backward twin of SendNextBatch. It has no jump form, and when there is nothing before the
// current batch it returns with the marks, status text and v_hitstext as they were.
void SearchSession::RequestPreviousBatch(int conn, const QString& database) {
    SearchConnection* c = Element(conn);
    if (!c) return;
    ZClient* z = c->Client();
    const QString cs = c->Charset();
    if (InScanList()) {
        // The new page ends with the connection's first term.
        const QString q = ScanTermQuery(m_host.ScanTerm(conn, false), str_scanterm);
        z->Scan(GetConnectionDatabases(conn), RequestQuery(q, cs), 0, n_batchsize, n_batchsize);
        m_host.SetupScanPage();
        return;
    }
    // A working copy, as in SendNextBatch: the early return below leaves the stored marks
    // untouched.
    ConnectionBatches t = c->Batches();
    const BatchPresent p = PlanPreviousBatch(t, n_batchsize, GetConnectionDatabases(conn), database);
    if (!p.send) return;
    c->StoreBatches(t);
    c->SetReceived(0);
    z->Present(QStringLiteral("p1"), m_sets.LastName(), p.start, p.count, p.ranges);
    m_host.SetStatusText(QStringLiteral("正在取批量数据......"));
    v_hitstext.clear();
}

// Rows of the batch being replaced must go before the new request, or old and new would stand
// together. An empty database name stands for the whole connection.
void SearchSession::DropHeldRows(int conn, const QString& database) {
    try {
        // Both counters restart from the number the window returns, and OnRecordsDelivered adds to
        // them from there. If the call throws, neither counter changes.
        n_rows = n_rowsdone = m_host.DropHeldRows(conn, database);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void SearchSession::showdatabase(int conn, const QString& database) { m_host.ShowDatabase(conn, database); }

void SearchSession::SetBatchButtons(bool atFirst, bool atLast) {
    m_host.SetCommandEnabled(SessionCommand::PreviousBatch, !atFirst);
    m_host.SetCommandEnabled(SessionCommand::NextBatch, !atLast);
}

void SearchSession::HighlightGridRow(int row) {
    if (row == m_host.HighlightedRow()) return;
    m_host.HighlightRow(row);
}

// ---- next and previous batch commands (remote windows)

namespace {

// The scope of the batch commands: the selected node, the root when none is.
BatchScope CommandScope(SearchSession& s) {
    if (s.treenodes.isEmpty()) return {};
    // A node index outside the tree is written back as 0, the root, so the session keeps the
    // corrected value. For example, the -1 set by a new authority search becomes 0 at the first
    // paging command.
    if (s.node_batchnode < 0 || s.node_batchnode >= s.treenodes.count()) s.node_batchnode = 0;
    return ScopeOfNode(s.treenodes, s.node_batchnode, s.ConnectionCount());
}

}  // namespace

// A dry run: tells whether a command of this kind would send anything to connection c. It uses the
// same planners as the real requests, so the two answers agree, but changes nothing in the
// connection.
bool SearchSession::PagingAsks(int c, Paging kind, const BatchScope& scope) {
    // A browse list asks each connection for the page beside the terms it
    // listed.
    if (InScanList()) return !m_host.ScanTerm(c, true).isEmpty();
    const SearchConnection& conn = Connection(c);
    // The planners may alter the marks they are given, so they get a copy that is thrown away on
    // return.
    ConnectionBatches t = conn.Batches();
    const QString list = GetConnectionDatabases(c);
    // The name is filled in only when one database of several is selected. In the other cases it
    // stays empty and the question covers the whole connection.
    const QString database = scope.kind == BatchScope::Database && conn.MultiDatabase() ? scope.database : QString();
    switch (kind) {
    case Paging::Next: return PlanNextBatch(t, n_batchsize, 0, list, database).send;
    case Paging::Jump: return PlanNextBatch(t, n_batchsize, n_jumpstart, list, database).send;
    case Paging::Previous: return PlanPreviousBatch(t, n_batchsize, list, database).send;
    case Paging::Refresh: break;
    }
    // The refresh presents again the batch on show of each entry with hits.
    if (!t.multi()) return t.first.value(0) >= 1 && t.Hits(1) >= 1;
    // k is the 1-based position of the selected database, and 0 lets the loop below test every
    // entry. Entry 0 of the marks belongs to connections with a single database, so the loop
    // starts at 1.
    const int k = database.isEmpty() ? 0 : FindDatabasePosition(list, database);
    for (int d = 1; d <= t.dbs; ++d)
        if ((k == 0 || d == k) && t.first.value(d) >= 1 && t.Hits(d) >= 1) return true;
    return false;
}

// Run before a paging command touches the grid or the held rows. It reports the lost connections
// that the command would have needed, and returns false when the command should leave the window
// as it is.
bool SearchSession::ScopeReachable(const QList<int>& connections, Paging kind, const BatchScope& scope) {
    bool live = false, liveAsked = false;
    QList<int> gone;
    for (int c : connections) {
        const QString s = State(c);
        const bool carries = ConnectionLive(c);
        live = live || carries;
        // A connection that is neither live nor in one of these three states is passed over
        // without a message.
        if (!carries && s != ConnState::ClosedByServer && s != ConnState::NoSession && s != ConnState::RefetchPending)
            continue;
        // A connection the command has nothing to ask of is not missed.
        if (!PagingAsks(c, kind, scope)) continue;
        if (carries)
            liveAsked = true;
        else
            gone << c;
    }
    // Example: of two connections, the live one is at its end and the closed one has more hits.
    // Then gone holds the second, liveAsked is false, and the command stops. If the closed one has
    // no more hits either, gone is empty and the command runs on, so it can still set the buttons.
    SayConnectionsGone(gone);
    // What only a gone connection would have been asked for is not asked:
    // the window stays as it was.
    return live && (liveAsked || gone.isEmpty());
}

// Moves the selected scope one batch forward. Held rows are dropped just where a further batch
// exists, so databases already at their end keep their last rows on show.
void SearchSession::mnuNextBatch_Click() {
    ForgetFailures();
    flag_download = 0;
    flag_jump = 0;
    if (!m_host.GridLaidOut()) return;
    const BatchScope scope = CommandScope(*this);
    if (scope.kind == BatchScope::None) return;
    if (!ScopeReachable(scope.connections, Paging::Next, scope)) return;
    const int b = n_batchsize;
    if (InScanList()) {
        // A browse list: each connection asks for the page after its last term.
        for (int c : scope.connections)
            if (State(c) == ConnState::ResultsPresent)
                RequestNextBatch(c, 0, Connection(c).MultiDatabase() ? scope.database : QString());
        m_host.SetCommandEnabled(SessionCommand::PreviousBatch, true);
        return;
    }
    m_host.SetupRecordGrid(false);
    m_host.HighlightRow(0);
    if (scope.kind == BatchScope::Database) {
        const int c = scope.connections.value(0, -1);
        if (c < 0) return;
        // Taken before the request, which moves the stored marks on. The end test below adds one
        // batch to the old end: with last 20, batch size 10 and 30 hits, 20 + 10 reaches 30 and
        // the next command is switched off. Reading the marks after the request would count the
        // batch twice.
        const ConnectionBatches t = Connection(c).Batches();
        if (!t.multi()) {
            DropHeldRows(c, QString());
            RequestNextBatch(c, 0, QString());
            if (qint64(t.last[0]) + b >= t.Hits(1)) m_host.SetCommandEnabled(SessionCommand::NextBatch, false);
        } else {
            DropHeldRows(c, scope.database);
            RequestNextBatch(c, 0, scope.database);
            const int k = FindDatabasePosition(GetConnectionDatabases(c), scope.database);
            if (qint64(t.last.value(k)) + b >= t.Hits(k)) m_host.SetCommandEnabled(SessionCommand::NextBatch, false);
        }
    } else {
        // Stays true if no database has hits left beyond the batch about to be fetched.
        bool atEnd = true;
        for (int c : scope.connections) {
            // A connection that is not paged (one that is gone among them)
            // keeps its rows on show.
            if (State(c) != ConnState::ResultsPresent) {
                showdatabase(c, QString());
                continue;
            }
            const ConnectionBatches t = Connection(c).Batches();
            if (!t.multi()) {
                if (t.Hits(1) > 0) {
                    // Two different questions. With 25 hits and a batch size of 10, last 10 gives
                    // 20 < 25, so another batch will remain after this one. Last 20 gives 30, so
                    // the coming batch is the final one, but 20 < 25 still drops the rows to make
                    // room for it. Last 25 does neither.
                    if (qint64(t.last[0]) + b < t.Hits(1)) atEnd = false;
                    if (t.last[0] < t.Hits(1)) DropHeldRows(c, QString());
                }
            } else {
                const QStringList names = GetConnectionDatabases(c).split(QLatin1Char(','));
                for (int d = 1; d <= t.dbs; ++d) {
                    if (t.Hits(d) <= 0) continue;
                    // The same two tests as for a single database, made for each entry. The 64-bit
                    // sum keeps a large position plus the batch size from overflowing an int.
                    if (qint64(t.last[d]) + b < t.Hits(d)) atEnd = false;
                    if (t.last[d] < t.Hits(d)) DropHeldRows(c, names.value(d - 1));
                }
            }
            showdatabase(c, QString());
        }
        if (atEnd) m_host.SetCommandEnabled(SessionCommand::NextBatch, false);
        // Requests go out in a second pass, after the held rows of the whole scope have been
        // dropped or shown again.
        for (int c : scope.connections)
            if (State(c) == ConnState::ResultsPresent) RequestNextBatch(c, 0, QString());
    }
    m_host.SetCommandEnabled(SessionCommand::PreviousBatch, true);
}

// Moves the selected scope one batch back. A batch that starts at 1 has nothing before it, so its
// rows stay and are not asked for again.
void SearchSession::mnuupbatch_Click() {
    ForgetFailures();
    flag_download = 0;
    flag_jump = 0;
    if (!m_host.GridLaidOut()) return;
    const BatchScope scope = CommandScope(*this);
    if (scope.kind == BatchScope::None) return;
    if (!ScopeReachable(scope.connections, Paging::Previous, scope)) return;
    const int b = n_batchsize;
    if (InScanList()) {
        for (int c : scope.connections)
            if (State(c) == ConnState::ResultsPresent)
                RequestPreviousBatch(c, Connection(c).MultiDatabase() ? scope.database : QString());
        m_host.SetCommandEnabled(SessionCommand::NextBatch, true);
        return;
    }
    m_host.SetupRecordGrid(false);
    m_host.HighlightRow(0);
    if (scope.kind == BatchScope::Database) {
        const int c = scope.connections.value(0, -1);
        if (c < 0) return;
        const ConnectionBatches t = Connection(c).Batches();
        if (!t.multi()) {
            // A connection with one database keeps its batch marks at index 0, while its hit count
            // is read as entry 1. With several databases, marks and hits share the index 1 to dbs.
            if (t.first[0] > 1) {
                DropHeldRows(c, QString());
                RequestPreviousBatch(c, QString());
            }
        } else {
            const int k = FindDatabasePosition(GetConnectionDatabases(c), scope.database);
            if (t.first.value(k) > 1) {
                DropHeldRows(c, scope.database);
                RequestPreviousBatch(c, scope.database);
            }
        }
    } else {
        bool atFirst = true;
        for (int c : scope.connections) {
            if (State(c) != ConnState::ResultsPresent) {
                showdatabase(c, QString());
                continue;
            }
            const ConnectionBatches t = Connection(c).Batches();
            if (!t.multi()) {
                if (t.first[0] > 1) {
                    DropHeldRows(c, QString());
                    // The previous batch starts at first - b. With batch size 10, first 21 leads
                    // to 11 and the command stays on; first 11 leads to 1, which leaves atFirst
                    // true.
                    if (t.first[0] - b > 1) atFirst = false;
                }
            } else {
                const QStringList names = GetConnectionDatabases(c).split(QLatin1Char(','));
                for (int d = 1; d <= t.dbs; ++d) {
                    if (t.first[d] <= 1) continue;
                    DropHeldRows(c, names.value(d - 1));
                    if (t.first[d] - b > 1) atFirst = false;
                }
            }
            showdatabase(c, QString());
            // The root sends here, inside the loop, and a host node sends in the pass after it.
            // The scope has one kind, so no connection is asked twice.
            if (scope.kind == BatchScope::Root) RequestPreviousBatch(c, QString());
        }
        if (scope.kind == BatchScope::Host)
            for (int c : scope.connections)
                if (State(c) == ConnState::ResultsPresent) RequestPreviousBatch(c, QString());
        if (atFirst) m_host.SetCommandEnabled(SessionCommand::PreviousBatch, false);
    }
    m_host.SetCommandEnabled(SessionCommand::NextBatch, true);
}

// ---- jump and refresh (remote windows)

void SearchSession::mnuJump_Click() {
    const JumpNumber jn = ParseJumpNumber(m_host.JumpText());
    switch (jn.kind) {
    case JumpNumber::Blank: return;
    case JumpNumber::NotNumber: MsgBox(QStringLiteral("输入的序号不是数字"), vbOKOnly, ProductTitle()); return;
    // A position the result set cannot have is refused before anything is sent.
    case JumpNumber::OutOfRange: MsgBox(QStringLiteral("输入的序号超出范围"), vbOKOnly, ProductTitle()); return;
    case JumpNumber::Ok: break;
    }
    const int n = jn.n;
    ForgetFailures();
    flag_download = 0;
    flag_jump = -1;
    // Must be set before ScopeReachable, which plans the jump with it; SendNextBatch reads it
    // again when the request is sent.
    n_jumpstart = n;
    if (treenodes.isEmpty()) {
        MsgBox(QStringLiteral("系统不正常调用，终止当前查询"), vbOKOnly, ProductTitle());
        return;
    }
    const BatchScope scope = CommandScope(*this);
    if (!ScopeReachable(scope.connections, Paging::Jump, scope)) return;
    const int b = n_batchsize;
    // found becomes true once some database has at least n hits; atLast stays true while no such
    // database has hits beyond the batch that starts at n.
    bool found = false, atLast = true;
    const bool dbNode = scope.kind == BatchScope::Database;
    for (int c : scope.connections) {
        if (State(c) != ConnState::ResultsPresent) continue;
        const ConnectionBatches t = Connection(c).Batches();
        if (!t.multi()) {
            if (t.Hits(1) >= n) {
                DropHeldRows(c, QString());
                found = true;
                // The batch covers n to n + b - 1. Jumping to 41 with batch size 10 shows 41 to
                // 50: with 50 hits that is the end, with 51 the next command stays on.
                if (qint64(n) + b - 1 < t.Hits(1)) atLast = false;
            }
            continue;
        }
        const QString list = GetConnectionDatabases(c);
        const QStringList names = list.split(QLatin1Char(','));
        for (int d = 1; d <= t.dbs; ++d) {
            if (dbNode && d != FindDatabasePosition(list, scope.database)) continue;
            // A database too short for the jump keeps its held rows, since no new batch will come
            // for it.
            if (t.Hits(d) < n) continue;
            DropHeldRows(c, names.value(d - 1));
            found = true;
            if (qint64(n) + b - 1 < t.Hits(d)) atLast = false;
        }
    }
    // The loop above skips a connection without results, so found says nothing about such a
    // database node. The end-of-data message is therefore not shown for it.
    const bool dbNodeIdle = dbNode && State(scope.connections.value(0, -1)) != ConnState::ResultsPresent;
    if (!dbNodeIdle) {
        if (!found) {
            m_host.SetStatusText(QStringLiteral("数据已取到底"));
            m_host.SetBatchText(QStringLiteral("数据已取到底"));
            return;
        }
        // The grid is laid out again only once some database is known to reach position n; the
        // return above leaves the old page standing.
        m_host.SetupRecordGrid(false);
        m_host.HighlightRow(0);
        for (int c : scope.connections) {
            if (State(c) != ConnState::ResultsPresent) continue;
            // The -1 just marks a jump; the position itself comes from n_jumpstart.
            RequestNextBatch(c, -1, dbNode && Connection(c).MultiDatabase() ? scope.database : QString());
        }
    }
    SetBatchButtons(n == 1, atLast);
}

void SearchSession::mnurefresh_Click() {
    ForgetFailures();
    flag_download = 0;
    flag_jump = 0;
    if (!m_host.GridLaidOut()) return;
    // Looks at all connections, not just the selected scope: with no batch on show anywhere there
    // is nothing to present again.
    bool onShow = false;
    for (int c = 0; c < m_connections && !onShow; ++c) {
        if (State(c) != ConnState::ResultsPresent) continue;
        const ConnectionBatches t = Connection(c).Batches();
        if (!t.multi()) {
            onShow = t.first[0] > 0 && t.Hits(1) > 0;
        } else {
            for (int d = 1; d <= t.dbs; ++d) onShow = onShow || (t.first[d] > 0 && t.Hits(d) > 0);
        }
    }
    if (!onShow) return;
    const BatchScope scope = CommandScope(*this);
    if (scope.kind == BatchScope::None) return;
    if (!ScopeReachable(scope.connections, Paging::Refresh, scope)) return;
    m_host.HighlightRow(0);
    m_host.SetupRecordGrid(false);
    // Each rewound end lies just before its batch start, so the forward
    // request presents the current batch again.
    auto rewind = [this](int c, int k, int hitsEntry) {
        // k selects the batch marks and hitsEntry the hit count, which differ for a single
        // database (0 and 1). The result tells whether there was a batch to rewind.
        SearchConnection* conn = Element(c);
        if (conn && conn->Hits(hitsEntry) >= 1 && conn->BatchFirst(k) >= 1) {
            // For a batch that starts at 21 the end becomes 20, so the next forward plan begins at
            // 21 again. This changes the connection itself, because SendNextBatch reads its marks
            // afresh.
            conn->SetBatchLast(k, conn->BatchFirst(k) - 1);
            return true;
        }
        return false;
    };
    if (scope.kind == BatchScope::Database) {
        const int c = scope.connections.value(0, -1);
        if (c < 0) return;
        const bool multi = Connection(c).MultiDatabase();
        const int d = multi ? FindDatabasePosition(GetConnectionDatabases(c), scope.database) : 0;
        if (multi ? (d > 0 && rewind(c, d, d)) : rewind(c, 0, 1)) {
            const QString db = multi ? scope.database : QString();
            DropHeldRows(c, db);
            RequestNextBatch(c, 0, db);
        }
        return;
    }
    for (int c : scope.connections) {
        if (State(c) != ConnState::ResultsPresent) continue;
        bool any = false;
        const int dbs = Connection(c).DatabaseCount();
        if (dbs < 2) {
            any = rewind(c, 0, 1);
        } else {
            // rewind stands before the || so that it runs for each database. The other way round,
            // the first success would skip the rest and leave their marks unrewound.
            for (int d = 1; d <= dbs; ++d) any = rewind(c, d, d) || any;
        }
        // A connection with nothing to rewind keeps its rows. Asking it would fetch the batch
        // after the current one, not the current one again.
        if (any) {
            DropHeldRows(c, QString());
            RequestNextBatch(c, 0, QString());
        }
    }
}

// ---- browsing again

void SearchSession::backscan_Click() {
    // Both flags must be -1. Once a scan has been sent, flag_scanrecords is 0, so a second call
    // does nothing until it is set to -1 again.
    if (flag_scanmode != -1 || flag_scanrecords != -1) return;
    // The query was kept in the form of the last connection it went to; each
    // connection gets the plain form, converted once for a locale charset.
    QString plain;
    try {
        // If the kept query cannot be turned back into plain form, the command ends here with
        // nothing sent or changed.
        plain = PlainScanQuery(str_scanterm);
    } catch (const std::exception&) {
        return;
    }
    int sent = 0;
    for (int i = 0; i < m_connections; ++i) {
        ZClient* z = Client(i);
        const QString st = State(i);
        if (!z || (st != ConnState::Initialised && st != ConnState::ResultsPresent)) continue;
        const QString cs = Connection(i).Charset();
        try {
            // Position 2 puts the term second on the page, with room for one term before it.
            z->Scan(GetConnectionDatabases(i), RequestQuery(plain, cs), 0, n_batchsize, 2);
        } catch (const std::exception&) {
            // A failure on one connection does not stop the others; this one is not counted and
            // its timer is not restarted.
            continue;
        }
        RestartTimer(i);
        ++sent;
    }
    // The flag and the grid change only after at least one scan went out, so a command that
    // reached no connection leaves the present list in place.
    if (sent == 0) return;
    flag_scanrecords = 0;
    m_host.SetupScanGrid();
}

// ---- scan response and delivered records

void SearchSession::OnScanResponse(int i, int scanStatus, int entryCount, int errorCode, const QString& errorMessage) {
    ZClient* z = Client(i);
    if (!z) return;
    // An error is reported without changing the connection's state, so the session stays usable
    // for another request.
    if (errorCode != 0) {
        m_host.SetStatusText(IsolatedText(z->HostAddress()) + QStringLiteral("的") + IsolatedText(GetConnectionDatabases(i)) +
                             QStringLiteral("未浏览到记录"));
        MsgBox(errorMessage, vbOKOnly, ProductTitle());
        return;
    }
    if (n_presentmode > 0) return;
    if (scanStatus >= 6) {
        MsgBox(QStringLiteral("服务器中断"), vbOKOnly, ProductTitle());
        // The tag is set before the close, so code that runs during the close already sees the
        // session as ended.
        z->setTag(ConnState::NoSession);
        z->Close(QStringLiteral("aa"), 0);
        return;
    }
    // The batch commands page a browse list only on connections in this state, so it is needed
    // before the next and previous commands are enabled below.
    z->setTag(ConnState::ResultsPresent);
    m_host.ShowScanResult(entryCount, *z, i);
    // Showing the terms runs window code, after which connection i may have another client or
    // none. The rest would then describe the wrong connection, so it is skipped.
    if (Client(i) != z) return;
    m_host.SetBatchText(QString());
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, true);
    m_host.SetCommandEnabled(SessionCommand::Search, true);
    m_host.SetStatusText(IsolatedText(z->HostAddress()) + QStringLiteral("的") + IsolatedText(GetConnectionDatabases(i)) + QStringLiteral("查找") +
                         QStringLiteral("返回") + QStringLiteral("成功"));
    StopTimer(i);
    m_host.SetCommandEnabled(SessionCommand::NextBatch, true);
    m_host.SetCommandEnabled(SessionCommand::PreviousBatch, true);
}

// Adds delivered records to the grid and to the session's counts. On an error it shows the message
// and stops the connection's timer, and the counts stay as they were.
void SearchSession::OnRecordsDelivered(int i, int count, int errorCode, const QString& errorMessage) {
    ZClient* z = Client(i);
    if (!z) return;
    if (errorCode > 0) {
        MsgBox(errorMessage, vbOKOnly, ProductTitle());
        StopTimer(i);
        return;
    }
    // The window returns how many rows it added, which need not equal count. The row counters
    // follow the rows added, while the connection's received total follows the records delivered.
    const int added = m_host.ShowPresentedRecords(count, *z, i);
    n_rowsdone += added;
    n_rows += added;
    // The connection is looked up again after the window call and may be gone by then.
    if (SearchConnection* c = Element(i)) c->SetReceived(c->Received() + count);
}
