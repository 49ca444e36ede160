// SearchSession: the present response while browsing: delivered records become
// grid rows numbered by their place in the result set, the batch bookkeeping
// follows, and the count text of the batch is built.  A response that arrives
// while a transfer runs goes to the transfer handler instead.
#include "platform/shown_text.h"
#include "platform/user_prompts.h"
#include "search/search_session.h"
#include "search/zclient.h"

#include <algorithm>
#include <climits>

namespace {
// Places computed from a server's counts, which may lie anywhere in the int
// range, are computed wide and held at the int limits.
int ClampToInt(qint64 v) { return int(std::clamp<qint64>(v, INT_MIN, INT_MAX)); }
}  // namespace

void SearchSession::OnPresentResponse(int i, int count, int presentStatus, int errorCode, const QString& errorMessage) {
    ZClient* z = Client(i);
    if (errorCode != 0) {
        MsgBox(errorMessage, vbOKOnly, ProductTitle());
        m_host.SetCommandEnabled(SessionCommand::QueryBuilder, true);
        m_host.SetCommandEnabled(SessionCommand::Search, true);
        n_presentmode = 0;
        return;
    }
    if (n_presentmode >= 1) {
        if (m_transfer) m_transfer(*this, i, count, presentStatus);
        return;
    }
    if (presentStatus < 0 || presentStatus > 2) {
        MsgBox(QStringLiteral("服务器") + IsolatedText(z->HostAddress()) + QStringLiteral("中断"), vbOKOnly, ProductTitle());
        z->setTag(ConnState::NoSession);
        z->Close(QStringLiteral("aa"), 0);
        ClearPendingMarks(i);
        return;
    }
    z->setTag(ConnState::ResultsPresent);
    SearchConnection& conn = *Element(i);
    const int r = conn.Received() + count;
    conn.SetReceived(r);
    const int dbs = conn.DatabaseCount();
    if (flag_download != -1) {
        const int hits = dbs < 2 ? conn.Hits(1) : conn.Hits(0);
        v_hitstext += IsolatedText(z->HostAddress()) + (dbs < 2 ? QStringLiteral("返回") : QStringLiteral("共返回")) +
                      QString::number(r) + QStringLiteral("条/") + QString::number(hits) + QStringLiteral("条记录;");
        if (flag_jump == -1) {
            conn.SetBatchLast(0, ClampToInt(qint64(r) + n_jumpstart - 1));
            conn.SetBatchFirst(0, n_jumpstart);
        } else {
            m_host.SetBatchText(v_hitstext);
            if (conn.Backward(0)) {
                conn.SetBatchLast(0, conn.BatchFirst(0) - 1);
                if (dbs > 1)
                    for (int k = 1; k <= dbs; ++k)
                        if (conn.Backward(k)) conn.SetBatchLast(k, conn.BatchFirst(k) - 1);
            } else if (conn.Forward(0)) {
                conn.SetBatchFirst(0, conn.BatchLast(0) + 1);
                if (dbs > 1)
                    for (int k = 1; k <= dbs; ++k)
                        if (conn.Forward(k)) conn.SetBatchFirst(k, conn.BatchLast(k) + 1);
            }
        }
    }
    const int added = m_host.ShowPresentedRecords(count, *z, i);
    n_rowsdone += added;
    n_rows += added;
    // The window may have changed its connections while the rows were shown.
    if (Client(i) != z) return;
    if (flag_download == 0) NumberRows(i);
    n_rowsdone = n_rows;
    flag_download = 0;
    StopTimer(i);
    m_host.SetCommandEnabled(SessionCommand::QueryBuilder, true);
    m_host.SetCommandEnabled(SessionCommand::Search, true);
    SayOutcome(v_hitstext);
    if (m_host.ResultRowCount() >= 1 && !m_host.ResultRowPosition(1).isEmpty()) {
        if (m_host.HighlightedRow() == 0) m_host.HighlightRow(1);
        m_host.ShowCurrentRecord();
        if (Client(i) != z) return;
    }
    ClearPendingMarks(i);
}

// Numbers the rows of connection i: one-database connections count the batch
// end up; multi-database ones number each row within its database (shown) and
// within the combined result set (kept in the position column).
void SearchSession::NumberRows(int i) {
    SearchConnection& conn = *Element(i);
    const int rows = m_host.ResultRowCount();
    const int dbs = conn.DatabaseCount();
    if (dbs < 2) {
        int c = 0;
        for (int row = 1; row <= rows; ++row) {
            if (m_host.ResultRowConnection(row) != i) continue;
            int v;
            if (flag_jump != 0) {
                v = ClampToInt(qint64(n_jumpstart) + c++);
            } else {
                v = ClampToInt(qint64(conn.BatchLast(0)) + 1);
            }
            conn.SetBatchLast(0, v);
            m_host.NumberResultRow(row, v, v);
        }
        return;
    }
    const QStringList names = GetConnectionDatabases(i).split(QLatin1Char(','));
    QList<int> jumpCount(names.size(), 0);
    for (int row = 1; row <= rows; ++row) {
        if (m_host.ResultRowConnection(row) != i) continue;
        const int k = int(names.indexOf(m_host.ResultRowDatabase(row)));
        if (k < 0) continue;
        qint64 off = 0;
        for (int j = 1; j <= k; ++j) off += conn.Hits(j);
        if (flag_jump != 0) {
            conn.SetBatchLast(k + 1, ClampToInt(qint64(jumpCount[k]++) + n_jumpstart));
        } else {
            const bool backward = conn.Backward(k + 1) && conn.Backward(0);
            const bool forward = conn.Forward(k + 1) && conn.Forward(0);
            if (!backward && !forward) continue;
            conn.SetBatchLast(k + 1, ClampToInt(qint64(conn.BatchLast(k + 1)) + 1));
        }
        const int shown = conn.BatchLast(k + 1);
        m_host.NumberResultRow(row, shown, ClampToInt(shown + off));
    }
    if (flag_jump != 0)
        for (int k = 0; k <= dbs; ++k)
            if (conn.Forward(k)) conn.SetBatchFirst(k, conn.Hits(k) > n_jumpstart ? n_jumpstart : conn.Hits(k));
}

// The pending request's marks go: the backward ones when a previous batch
// was asked for, else the forward ones.
void SearchSession::ClearPendingMarks(int i) {
    SearchConnection* conn = Element(i);
    if (!conn) return;
    const bool backward = conn->Backward(0);
    const int last = conn->MultiDatabase() ? conn->DatabaseCount() : 0;
    for (int k = 0; k <= last; ++k) {
        if (backward)
            conn->SetBackward(k, false);
        else
            conn->SetForward(k, false);
    }
}
