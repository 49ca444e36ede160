// The search window's paging: the next, previous, jump and refresh commands
// go to the session, which decides; the window drops and lists its held rows
// and lists the terms of a browse list as the session asks.
#include "query/term_encoding.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "searchwindow/held_rows.h"
#include "searchwindow/scan_list.h"
#include "searchwindow/ui/frmqueryresult.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

void frmqueryresult::ConnectBatchCommands() {
    // The local-records pages are turned by the local list; here the remote
    // connections are paged.
    auto remote = [this](void (SearchSession::*command)()) {
        return [this, command] {
            if (flag_localwin != -1) (m_session.get()->*command)();
        };
    };
    connect(mnuNextBatch, &QAction::triggered, this, remote(&SearchSession::mnuNextBatch_Click));
    connect(mnuupbatch, &QAction::triggered, this, remote(&SearchSession::mnuupbatch_Click));
    connect(mnuJump, &QAction::triggered, this, remote(&SearchSession::mnuJump_Click));
    connect(mnurefresh, &QAction::triggered, this, remote(&SearchSession::mnurefresh_Click));
    connect(cmdjump, &QPushButton::clicked, mnuJump, &QAction::trigger);
    connect(txtjump, &QLineEdit::returnPressed, mnuJump, &QAction::trigger);
    txtjump->setEnabled(true);
    cmdjump->setEnabled(true);
}

bool frmqueryresult::GridLaidOut() {
    const QTableWidgetItem* head = Grid1->item(0, 0);
    return head && !head->text().isEmpty();
}

QString frmqueryresult::JumpText() { return txtjump->text(); }

int frmqueryresult::DropHeldRows(int conn, const QString& database) {
    return ::DropHeldRows(m_results, n_dispcols(), conn, database);
}

void frmqueryresult::ShowDatabase(int conn, const QString& database) {
    SearchSession& s = *m_session;
    if (s.InScanList()) {
        // A browse list: every held term of the connection, whatever the database.
        bool reset = m_results.flag_newlist != 0;
        for (int r = 1; r <= m_scanRows; ++r) {
            if (m_results.str_scancells.cell(r, n_scancols + 1) != QString::number(conn)) continue;
            int row = 1;
            if (!reset) {
                row = Grid1->rowCount();
                Grid1->setRowCount(row + 1);
            }
            reset = false;
            for (int c = 0; c <= n_scancols + 1; ++c)
                CellItem(Grid1, row, c)->setText(m_results.str_scancells.cell(r, c));
        }
        m_results.flag_newlist = reset ? -1 : 0;
        return;
    }
    HeldRowsSource source;
    source.conn = conn;
    source.database = database;
    source.dbs = s.Connection(conn).DatabaseCount();
    source.databases = s.GetConnectionDatabases(conn);
    source.batchStart = [&s, conn](int d) { return s.Connection(conn).BatchFirst(d); };
    bool reset = m_results.flag_newlist != 0;
    const QList<ResultGridRow> rows = ListHeldRows(m_results, n_dispcols(), source, reset, m_results.gridRows);
    m_results.flag_newlist = reset ? -1 : 0;
    for (const ResultGridRow& row : rows) WriteGridRow(row);
    if (!rows.isEmpty()) m_results.n_gridrow = rows.last().gridRow;
}

void frmqueryresult::WriteResultRows(const QList<ResultGridRow>& rows) {
    for (const ResultGridRow& row : rows) WriteGridRow(row);
}

void frmqueryresult::SetupScanPage() { LayOutScanGrid(); }

void frmqueryresult::ShowScanResult(int count, ZClient& client, int conn) {
    if (count < 1) return;
    QStringList entries;
    for (int e = 0; e < count; ++e) entries << client.ScanEntry(e);
    const QTableWidgetItem* rowNumber = Grid1->rowCount() > 1 ? Grid1->item(1, 2) : nullptr;
    const bool newList = !rowNumber || rowNumber->text().isEmpty();
    int gridRows = newList ? 2 : Grid1->rowCount();
    if (newList) m_scanRows = 0;
    const bool unicode = IsUnicodeConnectionCharset(m_session->Connection(conn).Charset());
    const QList<ScanGridRow> rows =
        ::ShowScanResult(m_results.str_scancells, gridRows, newList, entries, unicode, conn);
    if (rows.isEmpty()) return;
    Grid1->setRowCount(qMax(gridRows, Grid1->rowCount()));
    for (const ScanGridRow& row : rows)
        for (int c = 0; c < row.cells.size(); ++c) CellItem(Grid1, row.gridRow, c)->setText(row.cells.at(c));
    m_scanRows = Grid1->rowCount() - 1;
    m_results.n_gridrow = rows.last().gridRow;
    Grid1->setCurrentCell(rows.last().gridRow, 0, QItemSelectionModel::NoUpdate);
}

QString frmqueryresult::ScanTerm(int conn, bool last) {
    return last ? LastScanTerm(m_results.str_scancells, m_scanRows, conn)
                : FirstScanTerm(m_results.str_scancells, m_scanRows, conn);
}
