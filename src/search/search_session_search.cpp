// SearchSession: the query command, the search command (record and scan
// mode) and the search response.
#include "platform/error_reporter.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "query/search_history.h"
#include "query/term_encoding.h"
#include "search/search_session.h"
#include "search/zclient.h"

#include <climits>

namespace {

bool IsUnicodeCharset(const QString& cs) {
    return cs == QLatin1String("ucs-2") || cs == QLatin1String("unicode") || cs == QLatin1String("utf-8");
}

int ReadBatchSize() {
    bool ok = false;
    const int n = GetSetting(kAppMain, QStringLiteral("batch"), QStringLiteral("batch")).trimmed().toInt(&ok);
    return ok && n > 0 ? n : 10;
}

}  // namespace

bool QueryGoesAsIs(const QString& cs) {
    return IsUnicodeCharset(cs) || cs == QLatin1String("GBK") || cs == QLatin1String("default");
}

// ---- the query command

void SearchSession::mnuQueryBuilder_Click() {
    if (IsAuthorityWindow()) return AuthorityQuery();
    const QueryDialogResult r = m_host.ShowQueryDialog();
    if (!r.search && !r.scan) return;
    // The query the window had, should the new one go nowhere.
    const QueryDialogResult before = m_query;
    const QString beforeRpn = str_RPN_Query, beforeScan = str_scanterm, beforeText = str_querytext;
    const int beforeScanMode = flag_scanmode, beforeScanRecords = flag_scanrecords;
    TakeQuery(r);
    if (!str_RPN_Query.isEmpty() && flag_initdone == -1) {
        if (!RunSearch()) {
            // Nothing was sent and nothing waits for a connection: the window
            // keeps the query it showed, with its caption and its mode.
            m_query = before;
            str_RPN_Query = beforeRpn;
            str_scanterm = beforeScan;
            str_querytext = beforeText;
            flag_scanmode = beforeScanMode;
            flag_scanrecords = beforeScanRecords;
            return;
        }
    } else {
        m_host.SetCommandEnabled(SessionCommand::Search, false);
    }
    ShowQuery();
}

void SearchSession::ConfirmQuery(const QueryDialogResult& r) {
    TakeQuery(r);
    ShowQuery();
}

void SearchSession::TakeQuery(const QueryDialogResult& r) {
    m_query = r;
    str_RPN_Query = r.rpn;
    str_scanterm = r.rpn;
    str_querytext = r.display;
    flag_scanmode = r.scan ? -1 : 0;
    flag_scanrecords = 0;
}

void SearchSession::ShowQuery() {
    m_host.SetQueryText(str_querytext);
    if (!str_querytext.isEmpty()) m_host.SetCaption(QStringLiteral("查找窗体： ") + str_querytext);
}

// ---- the search command

void SearchSession::mnuSearch_Click() {
    if (IsAuthorityWindow()) return SearchAuthorityAgain();
    RunSearch();
}

bool SearchSession::RunSearch() {
    const int rows = n_rows, rowsDone = n_rowsdone, batch = n_batchsize;
    n_rows = 0;
    flag_download = 0;
    n_batchsize = ReadBatchSize();
    flag_jump = 0;
    int went = 0;
    // A term that cannot be converted for a connection's charset ends the
    // command there, reported by its error number.
    try {
        if (flag_scanmode == -1 && flag_scanrecords == 0)
            SearchScanMode(went);
        else
            SearchRecordMode(went);
    } catch (const RuntimeError& e) {
        ShowErrorMessage(e);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
    if (went > 0) return true;
    // The rows on show stay what they were, paged as they were.
    n_rows = rows;
    n_rowsdone = rowsDone;
    n_batchsize = batch;
    return false;
}

void SearchSession::SearchRecordMode(int& handled) {
    const QString setName = m_sets.Take(str_RPN_Query, str_querytext);
    n_rowsdone = 0;

    QList<int> chosen;
    const bool pick = flag_scanrecords == -1;
    if (pick) {
        const int i = m_host.CurrentScanRowConnection();
        if (i < 0) return;
        if (i < m_connections && (State(i) == ConnState::Initialised || State(i) == ConnState::ResultsPresent))
            chosen << i;
    } else {
        for (int i = 0; i < m_connections; ++i) {
            const QString s = State(i);
            if (s == ConnState::ClosedByServer || s == ConnState::ResultsPresent || s == ConnState::Initialised)
                chosen << i;
        }
    }
    ForgetFailures();

    for (int i : chosen) {
        SearchConnection& conn = *Element(i);
        ZClient* z = conn.Client();
        const QString cs = conn.Charset();
        m_sets.SetLastName(setName);
        if (!pick) str_RPN_Query = IsUnicodeCharset(cs) ? m_query.unicodeRpn : m_query.rpn;
        // A connection the server closed has no association to carry the
        // search, whatever its Z39.50 version: it is connected again and the
        // search waits for its init.  So is one whose search cannot be sent.
        // One whose reconnect failed stays closed, so the next search tries
        // again.
        bool reconnect = z->Tag() == ConnState::ClosedByServer;
        if (!reconnect) {
            if (!z->NamedResultSets()) str_RPN_Query = m_sets.RpnChangeResultSet(str_RPN_Query);
            const QString q = QueryGoesAsIs(cs) ? str_RPN_Query : EncodeQueryTerms(str_RPN_Query, cs);
            const QString d = GetConnectionDatabases(i);
            z->setDatabaseName(d);
            if (z->UnionCatalogServer()) SaveSearchHistory(str_RPN_Query, d, cs);
            reconnect = !z->Search(QStringLiteral("s1"), setName, d, q);
        }
        if (reconnect) {
            // The search waits for the reconnect's init, in this connection's form.
            conn.SetWaitingSearch(str_RPN_Query, setName);
            z->setTag(ConnState::ClosedByServer);
            if (!z->Connect()) {
                SayConnectFailed(i);
                m_host.SetCommandEnabled(SessionCommand::Reconnect, true);
                continue;
            }
        }
        conn.SetBatchFirst(0, 0);
        conn.SetBatchLast(0, 0);
        conn.SetForward(0, true);
        if (pick) {
            conn.SetHits(0, 0);
            conn.SetHits(1, 0);
        }
        m_host.SetCommandEnabled(SessionCommand::NextBatch, false);
        m_host.SetCommandEnabled(SessionCommand::PreviousBatch, false);
        if (conn.MultiDatabase()) {
            for (int k = 1; k <= conn.DatabaseCount(); ++k) {
                conn.SetBatchFirst(k, 0);
                conn.SetBatchLast(k, 0);
                conn.SetForward(k, true);
                if (pick) conn.SetHits(k, 0);
            }
        }
        RestartTimer(i);
        ++handled;
    }
    if (handled == 0) {
        // Nothing went out and nothing will answer: the window says why
        // (the connections that failed, or that none is left) and keeps its
        // rows; the search cannot go, the query command stays as it was.
        if (m_connectFailures.isEmpty()) m_host.SetStatusText(QStringLiteral("所有主机已断开连接"));
        m_host.SetCommandEnabled(SessionCommand::Search, false);
        return;
    }
    if (!pick) m_host.HighlightRow(0);
    StartNewList();
    m_host.SetStatusText(QStringLiteral("正在查询数据......"));
    m_host.SetCommandEnabled(SessionCommand::Search, false);
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, false);
}

void SearchSession::SearchScanMode(int& sent) {
    n_scancols = 2;
    ForgetFailures();
    QList<int> gone;
    for (int i = 0; i < m_connections; ++i) {
        ZClient* z = Client(i);
        const QString s = z->Tag();
        if (s != ConnState::Initialised && s != ConnState::ResultsPresent) {
            // A connection whose login the server refused lost nothing: the
            // browse passes it by, as the search does (its refusal was said
            // when it came).  Any other has lost its association.
            if (!Connection(i).LoginRefused()) gone << i;
            continue;
        }
        const QString cs = Connection(i).Charset();
        str_scanterm = IsUnicodeCharset(cs) ? m_query.unicodeRpn : m_query.rpn;
        if (str_scanterm.endsWith(QLatin1String("/////"))) str_scanterm.chop(5);
        // The quoted term goes to the component as it stands: the component
        // reads the quotes and escapes itself.
        const QString t = QueryGoesAsIs(cs) ? str_scanterm : EncodeQueryTerms(str_scanterm, cs);
        z->Scan(GetConnectionDatabases(i), t, 0, n_batchsize, 2);
        RestartTimer(i);
        ++sent;
    }
    if (sent > 0) {
        m_host.SetCommandEnabled(SessionCommand::Search, false);
        m_host.SetCommandEnabled(SessionCommand::QueryBuilder, false);
        m_host.SetupScanGrid();
        m_host.SetStatusText(QStringLiteral("正在查询数据......"));
    }
    // One browse, one box for the connections it could not reach, once the
    // window is laid out for the answers of the others.
    SayConnectionsGone(gone);
}

// The heading query of the lookup, into "gf0", once connection 0's init is
// accepted.  The quoted term is encoded for the connection here, once.
void SearchSession::SearchAuthority(int i) {
    SearchConnection& conn = *Element(i);
    ZClient* z = conn.Client();
    n_rows = 0;
    n_rowsdone = 0;
    flag_download = 0;
    flag_jump = 0;
    n_batchsize = ReadBatchSize();
    // The answer's records are counted afresh: the count text says how many
    // this search brought, not how many every search of the window did.
    conn.SetReceived(0);
    conn.SetBatchFirst(0, 0);
    conn.SetBatchLast(0, 0);
    conn.SetForward(0, true);
    m_sets.SetLastName(QStringLiteral("gf0"));
    StartNewList();
    z->setDatabaseName(str_authdb);
    try {
        const QString query = EncodeQueryTerms(str_RPN_Query, Connection(i).Charset());
        z->Search(QStringLiteral("s1"), QStringLiteral("gf0"), str_authdb, query);
        RestartTimer(i);
        m_host.SetStatusText(QStringLiteral("正在查询数据......"));
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

// The list emptied for a new answer, and its count with it: the batch box
// counted the rows before, and stays empty until the new answer's rows count
// again (an answer without hits shows no count).
void SearchSession::StartNewList() {
    v_hitstext.clear();
    m_host.SetBatchText(QString());
    m_host.SetupRecordGrid(true);
}

// ---- the search response

void SearchSession::OnSearchResponse(int i, int hits, int errorCode, const QString& errorMessage,
                                     const QString& databaseHits, int returned) {
    // The search response ends silently on any error.
    try {
        HandleSearchResponse(i, hits, errorCode, errorMessage, databaseHits, returned);
    } catch (const std::exception&) {
    }
}

void SearchSession::HandleSearchResponse(int i, int hits, int errorCode, const QString& errorMessage,
                                         const QString& databaseHits, int returned) {
    SearchConnection& conn = *Element(i);
    ZClient* z = conn.Client();
    const int dbs = conn.DatabaseCount();
    m_host.SetStatusImage(QStringLiteral("ravozo.ico"));
    // A count below 0 is a malformed answer: nothing can be presented from
    // it, and the window is searching no more.
    auto refuseCount = [&](int bad) {
        for (int k = 0; k <= dbs; ++k) conn.SetHits(k, 0);
        SayOutcome(HostAndDatabases(i) + QStringLiteral("返回的记录数无效：") + QString::number(bad));
        StopTimer(i);
        m_host.SetCommandEnabled(SessionCommand::NextBatch, false);
        m_host.SetCommandEnabled(SessionCommand::Search, true);
        m_host.SetCommandEnabled(SessionCommand::QueryBuilder, true);
    };
    if (hits < 0) return refuseCount(hits);
    conn.SetHits(dbs < 2 ? 1 : 0, hits);
    if (hits == 0) {
        SayOutcome(HostAndDatabases(i) + QStringLiteral("未查询到记录"));
        if (errorCode != 0)
            MsgBox(IsolatedText(z->HostAddress()) + QStringLiteral("返回错误消息：") + QChar(13) + IsolatedText(errorMessage), vbOKOnly,
                   ProductTitle());
        StopTimer(i);
        m_host.SetCommandEnabled(SessionCommand::Search, true);
        m_host.SetCommandEnabled(SessionCommand::QueryBuilder, true);
        return;
    }
    m_host.SetCommandEnabled(SessionCommand::Search, true);
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, true);
    QString status = IsolatedText(z->HostAddress()) + QStringLiteral("查找到") + QString::number(hits) + QStringLiteral("条记录");
    SayOutcome(status);
    if (dbs < 2) {
        if (hits > n_batchsize) m_host.SetCommandEnabled(SessionCommand::NextBatch, true);
    } else {
        SayOutcome(status + QStringLiteral("其中") + databaseHits);
        for (int k = 1; k <= dbs; ++k) conn.SetHits(k, 0);
        // Items "database,hits,set;" in the order of the connection's databases.
        QString rest = databaseHits;
        for (int k = 1; k <= dbs; ++k) {
            const qsizetype semi = rest.indexOf(QLatin1Char(';'));
            if (semi < 0) break;
            QString item = rest.left(semi);
            rest = rest.mid(semi + 1);
            qsizetype comma = item.lastIndexOf(QLatin1Char(','));
            if (comma < 0) return;  // a malformed item ends the handling
            item = item.left(comma);
            comma = item.lastIndexOf(QLatin1Char(','));
            if (comma < 0) break;
            bool ok = false;
            const int n = item.mid(comma + 1).trimmed().toInt(&ok);
            if (!ok) return;
            if (n < 0) return refuseCount(n);
            conn.SetHits(k, n);
            if (n > n_batchsize) m_host.SetCommandEnabled(SessionCommand::NextBatch, true);
        }
    }
    flag_download = 0;
    if (IsAuthorityWindow()) {
        // A lookup asks for a full batch whatever the number of hits.
        z->Fetch(QStringLiteral("fa"), m_sets.LastName(), 1, n_batchsize);
        RestartTimer(i);
        m_host.SetCommandEnabled(SessionCommand::Search, false);
        m_host.SetCommandEnabled(SessionCommand::QueryBuilder, false);
        return;
    }
    m_host.SetStatusImage(QStringLiteral("dnet.ico"));
    conn.SetReceived(0);
    if (returned > 0) {
        // Records came with the answer.  The client hands them out as their
        // own event right after this one, so the first present is queued
        // behind it and then starts after the records actually listed.
        const QString set = m_sets.LastName();
        QMetaObject::invokeMethod(this, [this, z, i, set] {
            if (Client(i) != z || m_sets.LastName() != set || z->Tag() == ConnState::NoSession) return;
            try {
                PresentFirstBatch(i, Connection(i).Received());
            } catch (const std::exception&) {
            }
        }, Qt::QueuedConnection);
    } else {
        PresentFirstBatch(i, 0);
    }
    RestartTimer(i);
    m_host.SetCommandEnabled(SessionCommand::Search, false);
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, false);
}

// Asks for the first batch after a search with hits.  `delivered` records came
// with the search answer: they are the first of the batch, so the main range
// starts after them.  When they already fill the batch nothing is asked for
// and the batch ends as after a present response.
void SearchSession::PresentFirstBatch(int i, int delivered) {
    const SearchConnection& conn = Connection(i);
    ZClient* z = conn.Client();
    const int dbs = conn.DatabaseCount();
    int c = qMin(conn.Hits(1), n_batchsize);
    if (dbs < 2) {
        if (c - delivered > 0 || delivered == 0) {
            z->Present(QStringLiteral("p1"), m_sets.LastName(), 1 + delivered, c - delivered);
            return;
        }
    } else {
        // The first database with hits takes the main range; every further
        // one a range of its own in the combined result set.
        // Places in the combined set are computed wide: a database whose
        // records begin past the int range cannot be asked for.
        qint64 s = qint64(conn.Hits(1)) + 1;
        QList<QPair<int, int>> ranges;
        for (int k = 2; k <= dbs; ++k) {
            const int h = conn.Hits(k);
            if (h <= 0) continue;
            if (c == 0)
                c = qMin(h, n_batchsize);
            else if (s <= INT_MAX)
                ranges.append({int(s), qMin(h, n_batchsize)});
            s += h;
        }
        int start = 1 + delivered;
        c -= delivered;
        if (c <= 0 && !ranges.isEmpty()) {
            // The delivered records fill the main range: the next range leads.
            start = ranges.first().first;
            c = ranges.takeFirst().second;
        }
        if (c > 0 || delivered == 0) {
            QStringList texts;
            for (const auto& r : ranges) texts << QStringLiteral("(%1,%2)").arg(r.first).arg(r.second);
            z->Present(QStringLiteral("p1"), m_sets.LastName(), start, c, texts.join(QLatin1Char(';')));
            return;
        }
    }
    OnPresentResponse(i, 0, 0, 0, QString());
}
