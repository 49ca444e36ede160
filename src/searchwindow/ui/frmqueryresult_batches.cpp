// The search window's paging: the next, previous, jump and refresh commands
// go to the session (or, in a local-records window, to the local list), which
// decides; the window drops and lists its held records and lists the terms of
// a browse list as the session asks.
#include "query/term_encoding.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "searchwindow/ui/frmqueryresult.h"

#include <QLineEdit>

bool frmqueryresult::GridLaidOut() { return m_rows.kind() != RowsKind::None; }

QString frmqueryresult::JumpText() { return txtjump->text(); }

int frmqueryresult::DropHeldRows(int conn, const QString& database) { return m_rows.DropHeld(conn, database); }

void frmqueryresult::ShowDatabase(int conn, const QString& database) {
    SearchSession& s = *m_session;
    if (s.InScanList()) {
        // A browse list: every held term of the connection, whatever the database.
        m_rows.ListHeldTerms(conn);
        return;
    }
    HeldRowsSource source;
    source.conn = conn;
    source.database = database;
    source.dbs = s.Connection(conn).DatabaseCount();
    source.databases = s.GetConnectionDatabases(conn);
    source.batchStart = [&s, conn](int d) { return s.Connection(conn).BatchFirst(d); };
    m_rows.ListHeld(source);
}

void frmqueryresult::SetupScanPage() { LayOutScanGrid(false); }

void frmqueryresult::ShowScanResult(int count, ZClient& client, int conn) {
    if (count < 1) return;
    QStringList entries;
    for (int e = 0; e < count; ++e) entries << client.ScanEntry(e);
    const bool unicode = IsUnicodeConnectionCharset(m_session->Connection(conn).Charset());
    if (m_rows.ListScanEntries(entries, unicode, conn) < 1) return;
    m_rows.SetCurrent(m_rows.RowCount());
}

QString frmqueryresult::ScanTerm(int conn, bool last) { return m_rows.ScanTerm(conn, last); }
