// The search window as its session's host: status texts, command states, the
// host tree, the dialogs, and the rows and record view the session's
// responses fill.
#include "config/record_settings.h"
#include "config/ui/frmconnect.h"
#include "platform/process_state.h"
#include "platform/twips.h"
#include "platform/ui/plain_text.h"
#include "query/ui/frmQuery.h"
#include "search/search_session.h"
#include "search/ui/search_session_ui.h"
#include "search/zclient.h"
#include "searchwindow/record_view.h"
#include "searchwindow/result_grid.h"
#include "searchwindow/ui/frmExplain.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/search_window_services.h"
#include "shell/ui/frmLogin.h"
#include "shell/window_tables.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <QScopedValueRollback>
#include <QTreeWidget>

// ---- texts

void frmqueryresult::SetStatusText(const QString& text) { ShowPlainLine(Textbox2, text); }
void frmqueryresult::SetBatchText(const QString& text) { txtbatch->setText(text); }

void frmqueryresult::SetStatusImage(const QString& iconFile) {
    m_statusImage = iconFile;
    // The icon files of the program folder when they are there, else a
    // stand-in of the style: a network drive while connecting, a warning
    // when no connection is up.
    const QString path = AppState().str_apppath + iconFile;
    QPixmap picture;
    if (QFileInfo::exists(path)) picture.load(path);
    if (picture.isNull()) {
        const auto standard = iconFile == QLatin1String("dnet.ico") ? QStyle::SP_DriveNetIcon
                                                                    : QStyle::SP_MessageBoxWarning;
        picture = style()->standardIcon(standard).pixmap(20, 20);
    }
    imgstatus->setPixmap(picture);
    imgstatus->setToolTip(iconFile);
}

void frmqueryresult::SetQueryText(const QString& text) { TextBox1->setText(text); }
void frmqueryresult::SetCaption(const QString& text) { ShowCaption(this, text); }

// ---- commands

void frmqueryresult::SetCommandEnabled(SessionCommand command, bool enabled) {
    switch (command) {
    case SessionCommand::QueryBuilder: return SetItemEnabled(QStringLiteral("mnuQueryBuilder"), enabled);
    case SessionCommand::Search: return SetItemEnabled(QStringLiteral("mnuSearch"), enabled);
    case SessionCommand::Disconnect: return SetItemEnabled(QStringLiteral("mnuDisconnect"), enabled);
    case SessionCommand::Reconnect: return SetItemEnabled(QStringLiteral("mnuconnect"), enabled);
    case SessionCommand::NextBatch: return SetItemEnabled(QStringLiteral("mnuNextBatch"), enabled);
    case SessionCommand::PreviousBatch: return SetItemEnabled(QStringLiteral("mnuupbatch"), enabled);
    case SessionCommand::ViewNotify: return SetItemEnabled(QStringLiteral("viewnotify"), enabled);
    }
}

void frmqueryresult::ReleaseDefaultHostButton() { Button(QStringLiteral("defaulthost"))->setChecked(false); }

void frmqueryresult::SetRemoteMode() {
    flag_localwin = 0;
    SetupMenusForMode();
}

// ---- host tree

void frmqueryresult::HostTreeChanged(const HostTreeNodes& nodes) {
    const QScopedValueRollback following(m_treeFollowing, true);
    treserver->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(nodes.count());
    for (int i = 0; i < nodes.count(); ++i) {
        const HostTreeNodes::Node& node = nodes.item(i);
        QTreeWidgetItem* item = node.parent < 0 || node.parent >= items.size()
                                    ? new QTreeWidgetItem(treserver)
                                    : new QTreeWidgetItem(items.at(node.parent));
        // The root keeps its text "host & database" in the node list, which
        // the host lookups and saved trees go by; the cataloguer reads it in
        // Chinese like every other caption.
        item->setText(0, i == 0 && node.parent < 0 ? QStringLiteral("主机和数据库") : node.text);
        item->setData(0, Qt::UserRole, node.tag);
        item->setData(0, Qt::UserRole + 1, i);  // the node index the tree clicks report
        items << item;
    }
    treserver->expandAll();
    ShowListedNode();
}

bool frmqueryresult::ChooseHosts(HostTreeNodes& nodes) {
    // "主机信息" opens the Explain browser, which connects with the sessions'
    // proxy settings.
    ExplainLinks links;
    links.applyProxy = &ApplyProxySettings;
    links.notifications = m_notifications;
    frmconnect dlg(this, ExplainOpenerWith(links));
    dlg.testnodes = &nodes;
    dlg.exec();
    return dlg.flag3;
}

// ---- dialogs

std::optional<HostLogin> frmqueryresult::AskLogin(const QString& caption, const QString& user) {
    frmLogin& login = frmLogin::Instance();
    ShowPlainLine(login.Label1(), caption);
    login.txtUserName()->setText(user);
    // The answer of this showing only: its close box connects nothing.
    if (!login.ShowModal(LoginMode::Remote).connected) return std::nullopt;
    HostLogin typed{AppState().str_remoteuser, AppState().str_remotepassword};
    return typed;
}

QueryDialogResult frmqueryresult::ShowQueryDialog() {
    // The dialog offers this window's result sets.
    return RunQueryBuilder(m_session->Sets().Names(), SearchWindowServicesRegistry().pickSpecialChar);
}

void frmqueryresult::EndProgram() {
    if (const auto& end = SearchWindowServicesRegistry().endProgram) end();
}

// ---- rows

int frmqueryresult::DisplayColumnCount() { return n_dispcols(); }

void frmqueryresult::SetupRecordGrid(bool newResult) {
    const GridLayout layout = ::SetupRecordGrid(str_dispcols(), PixelsToTwips(Grid1->viewport()->width()),
                                                flag_localwin == -1);
    m_rows.StartRecordList(layout, flag_localwin == -1, newResult);
    m_rows.selectionBgr = AppState().n_selbackcolor;
    Button(QStringLiteral("select"))->setToolTip(kSelectAllTooltip);
    ListBox1->setRowCount(0);
    ListBox1->setToolTip(QString());
}

void frmqueryresult::SetupScanGrid() { LayOutScanGrid(true); }

void frmqueryresult::LayOutScanGrid(bool forget) {
    // The list is headed by the access point this window browsed.
    m_rows.StartScanList(::SetupScanGrid(m_session->ConfirmedQuery().scanPoint), forget);
}

int frmqueryresult::ShowPresentedRecords(int count, ZClient& client, int conn) {
    // While the download mark is up the record goes to a new editor.
    if (m_session->flag_download != 0) return OpenDeliveredRecord(client, conn);
    const HoldingsFilter holdings = HoldingsFilterFromSettings();
    m_rows.removeForeign920 = holdings.removeForeign;
    m_rows.ownLibrary = holdings.ownLibrary;
    PresentingConnection connection;
    connection.index = conn;
    connection.charset = m_session->Connection(conn).Charset();
    connection.unionCatalogServer = client.UnionCatalogServer();
    return m_rows.ListPresentedRecords(count, ReadPresentedRecords(client, count), connection);
}

int frmqueryresult::ResultRowCount() { return m_rows.RowCount(); }
int frmqueryresult::ResultRowConnection(int row) { return m_rows.RowConnection(row); }
QString frmqueryresult::ResultRowDatabase(int row) { return m_rows.RowDatabase(row); }
QString frmqueryresult::ResultRowPosition(int row) { return m_rows.RowPosition(row); }

void frmqueryresult::NumberResultRow(int row, int shown, int position) { m_rows.NumberRow(row, shown, position); }

void frmqueryresult::HighlightRow(int row) {
    m_rows.Highlight(row);
    if (row >= 1) m_rows.SetCurrent(row);
}

int frmqueryresult::HighlightedRow() { return m_rows.highlighted(); }

void frmqueryresult::ShowCurrentRecord() {
    const int row = m_rows.highlighted() >= 1 ? m_rows.highlighted() : m_rows.current();
    if (row >= 1) marcshow(row);
    QApplication::processEvents();
}

int frmqueryresult::CurrentScanRowConnection() {
    const HeldTerm* term = m_rows.Term(m_rows.current());
    return term ? term->conn : -1;
}

void frmqueryresult::ShowRow(int row) {
    if (!m_rows.Record(row)) return;
    HighlightRow(row);
    marcshow(row);
}

// ---- record view

void frmqueryresult::marcshow(int row) {
    const HeldRecord* held = m_rows.Record(row);
    if (!held) return;
    const int conn = held->conn;
    RecordViewSource source;
    source.kind = flag_localwin == -1              ? RecordViewKind::Local
                  : IsAuthorityLookupMode(winstate) ? RecordViewKind::Authority
                                                    : RecordViewKind::Remote;
    if (ZClient* z = m_session->Client(conn)) source.hostAddress = z->HostAddress();
    source.dbname = held->database;
    source.connectionDatabases = m_session->GetConnectionDatabases(conn);
    source.dbClass = held->recordClass == 0 ? QString() : QString::number(held->recordClass);
    source.authdb = str_authdb;
    const RecordView view = BuildRecordView(held->record, held->marctype, source, flag_explain);
    n_currecord = m_rows.HeldIndexOf(row);

    // Emptied first: the tip of a row of the record shown before goes.
    ListBox1->setRowCount(0);
    ListBox1->setToolTip(QString());
    ListBox1->setRowCount(int(view.lines.size()));
    for (int r = 0; r < view.lines.size(); ++r) {
        ListBox1->setItem(r, 0, new QTableWidgetItem(view.lines.at(r).caption));
        ListBox1->setItem(r, 1, new QTableWidgetItem(view.lines.at(r).content));
    }
    // The widths come in points.
    ListBox1->setColumnWidth(0, view.captionWidth * 4 / 3);
    ListBox1->horizontalHeader()->setStretchLastSection(false);
    ListBox1->setColumnWidth(1, qMax(view.contentWidth * 4 / 3, ListBox1->viewport()->width()));
    ListBox1->verticalHeader()->setDefaultSectionSize(ListBox1->fontMetrics().height() + 2);
    // A new record shows from its left edge, whatever the last one was scrolled to.
    ListBox1->horizontalScrollBar()->setValue(0);
}
