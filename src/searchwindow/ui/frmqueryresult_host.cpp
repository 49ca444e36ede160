// The search window as its session's host: status texts, command states, the
// host tree, the dialogs, and the result grid and record view the session's
// responses fill.
#include "config/record_settings.h"
#include "config/ui/frmconnect.h"
#include "platform/process_state.h"
#include "platform/twips.h"
#include "query/ui/frmQuery.h"
#include "search/search_session.h"
#include "search/ui/search_session_ui.h"
#include "search/zclient.h"
#include "searchwindow/held_rows.h"
#include "searchwindow/record_view.h"
#include "searchwindow/result_grid.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "shell/ui/frmLogin.h"
#include "shell/window_tables.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>

QTableWidgetItem* CellItem(QTableWidget* grid, int row, int column) {
    QTableWidgetItem* item = grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(row, column, item);
    }
    return item;
}

namespace {

QString CellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

// The selection colour of a highlighted row.
const QColor kHighlight(0x00, 0x00, 0x80);

}  // namespace

// ---- texts

void frmqueryresult::SetStatusText(const QString& text) { Textbox2->setText(text); }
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
void frmqueryresult::SetCaption(const QString& text) { setWindowTitle(text); }

// ---- commands

void frmqueryresult::SetCommandEnabled(SessionCommand command, bool enabled) {
    switch (command) {
    case SessionCommand::QueryBuilder:
        mnuQueryBuilder->setEnabled(enabled);
        Button(QStringLiteral("query"))->setEnabled(enabled);
        break;
    case SessionCommand::Search:
        mnuSearch->setEnabled(enabled);
        Button(QStringLiteral("search"))->setEnabled(enabled);
        break;
    case SessionCommand::Disconnect:
        mnuDisconnect->setEnabled(enabled);
        break;
    case SessionCommand::Reconnect:
        mnuconnect->setEnabled(enabled);
        Button(QStringLiteral("connect"))->setEnabled(enabled);
        break;
    case SessionCommand::NextBatch:
        mnuNextBatch->setEnabled(enabled);
        Button(QStringLiteral("butdown"))->setEnabled(enabled);
        break;
    case SessionCommand::PreviousBatch:
        mnuupbatch->setEnabled(enabled);
        Button(QStringLiteral("butup"))->setEnabled(enabled);
        break;
    case SessionCommand::ViewNotify:
        Button(QStringLiteral("viewnotify"))->setEnabled(enabled);
        break;
    }
}

void frmqueryresult::ReleaseDefaultHostButton() { Button(QStringLiteral("defaulthost"))->setChecked(false); }

void frmqueryresult::SetRemoteMode() {
    flag_localwin = 0;
    SetupMenusForMode();
}

// ---- host tree

void frmqueryresult::HostTreeChanged(const HostTreeNodes& nodes) {
    treserver->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(nodes.count());
    for (int i = 0; i < nodes.count(); ++i) {
        const HostTreeNodes::Node& node = nodes.item(i);
        QTreeWidgetItem* item = node.parent < 0 || node.parent >= items.size()
                                    ? new QTreeWidgetItem(treserver)
                                    : new QTreeWidgetItem(items.at(node.parent));
        item->setText(0, node.text);
        item->setData(0, Qt::UserRole, node.tag);
        item->setData(0, Qt::UserRole + 1, i);  // the node index the tree clicks report
        items << item;
    }
    treserver->expandAll();
}

bool frmqueryresult::ChooseHosts(HostTreeNodes& nodes) {
    frmconnect dlg(this);
    dlg.testnodes = &nodes;
    dlg.exec();
    return dlg.flag3;
}

// ---- dialogs

std::optional<HostLogin> frmqueryresult::AskLogin(const QString& caption, const QString& user) {
    frmLogin& login = frmLogin::Instance();
    login.Label1()->setText(caption);
    login.txtUserName()->setText(user);
    login.ShowModal();
    if (!login.connectflag) return std::nullopt;
    login.connectflag = false;
    HostLogin typed{AppState().str_remoteuser, AppState().str_remotepassword};
    return typed;
}

QueryDialogResult frmqueryresult::ShowQueryDialog() { return RunQueryBuilder(); }

QueryBuilderForms frmqueryresult::QueryForms() { return CurrentQueryBuilderForms(); }

// ---- result grid

int frmqueryresult::DisplayColumnCount() { return n_dispcols(); }

int frmqueryresult::HiddenColumn(int k) const { return n_dispcols() + 1 + k; }

void frmqueryresult::SetupRecordGrid(bool newResult) {
    const GridLayout layout = ::SetupRecordGrid(str_dispcols(), PixelsToTwips(Grid1->viewport()->width()),
                                                flag_localwin == -1);
    Grid1->clearContents();
    Grid1->setColumnCount(layout.cols());
    Grid1->setRowCount(layout.rows);
    for (int c = 0; c < layout.cols(); ++c) {
        const GridColumnLayout& col = layout.columns.at(c);
        Grid1->setColumnHidden(c, col.width == 0 && c > n_dispcols());
        if (col.width > 0) Grid1->setColumnWidth(c, TwipsToPixels(col.width));
        QTableWidgetItem* head = CellItem(Grid1, 0, c);
        head->setText(col.header);
        head->setBackground(palette().button());
    }
    ApplyColumnWidths();
    if (newResult) {
        m_results.col_records.clear();
        m_results.str_rowcells.clear();
    }
    m_results.StartNewList();
    // The rows held from earlier batches stay; new records go after them.
    m_results.n_rowsdone = m_results.n_rows = HeldRowCount(m_results, n_dispcols());
    m_results.gridRows = layout.rows;
    n_hilightcolor = 0;
    Button(QStringLiteral("select"))->setToolTip(kSelectAllTooltip);
    ListBox1->setRowCount(0);
    ListBox1->setToolTip(QString());
}

void frmqueryresult::SetupScanGrid() {
    LayOutScanGrid();
    m_results.str_scancells.clear();
    m_scanRows = 0;
}

void frmqueryresult::LayOutScanGrid() {
    const GridLayout layout = ::SetupScanGrid(frmQuery::instance().scan_pointstr);
    Grid1->clearContents();
    Grid1->setColumnCount(layout.cols());
    Grid1->setRowCount(layout.rows);
    for (int c = 0; c < layout.cols(); ++c) {
        const GridColumnLayout& col = layout.columns.at(c);
        Grid1->setColumnHidden(c, col.width == 0);
        if (col.width > 0) Grid1->setColumnWidth(c, TwipsToPixels(col.width));
        CellItem(Grid1, 0, c)->setText(col.header);
    }
}

void frmqueryresult::WriteGridRow(const ResultGridRow& row) {
    if (row.append || row.gridRow >= Grid1->rowCount()) Grid1->setRowCount(qMax(row.gridRow + 1, Grid1->rowCount()));
    const QFont font(row.fontName, 9);
    const int n = n_dispcols();
    for (int c = 0; c < row.cells.size() && c < Grid1->columnCount(); ++c) {
        QTableWidgetItem* item = CellItem(Grid1, row.gridRow, c);
        item->setText(row.cells.at(c));
        if (c >= 1 && c <= n) item->setFont(font);
    }
}

int frmqueryresult::ShowPresentedRecords(int count, ZClient& client, int conn) {
    // While the download mark is up the record goes to a new editor.
    if (m_session->flag_download != 0) return OpenDeliveredRecord(client, conn);
    const HoldingsFilter holdings = HoldingsFilterFromSettings();
    m_results.removeForeign920 = holdings.removeForeign;
    m_results.ownLibrary = holdings.ownLibrary;
    PresentingConnection connection;
    connection.index = conn;
    connection.charset = m_session->Connection(conn).Charset();
    connection.unionCatalogServer = client.UnionCatalogServer();
    const QList<ResultGridRow> rows = m_results.ShowPresentedRecords(count, client, connection);
    for (const ResultGridRow& row : rows) WriteGridRow(row);
    return int(rows.size());
}

int frmqueryresult::ResultRowCount() {
    // A record list holds rows 1.. after the header; an empty list shows one
    // blank data row, which is no result row.
    const int rows = Grid1->rowCount() - 1;
    if (rows == 1 && CellText(Grid1, 1, HiddenColumn(0)).isEmpty()) return 0;
    return qMax(rows, 0);
}

int frmqueryresult::ResultRowConnection(int row) {
    bool ok = false;
    const int conn = CellText(Grid1, row, HiddenColumn(1)).toInt(&ok);
    return ok ? conn : -1;
}

QString frmqueryresult::ResultRowDatabase(int row) { return CellText(Grid1, row, HiddenColumn(3)); }
QString frmqueryresult::ResultRowPosition(int row) { return CellText(Grid1, row, HiddenColumn(4)); }

void frmqueryresult::NumberResultRow(int row, int shown, int position) {
    if (row < 1 || row >= Grid1->rowCount()) return;
    CellItem(Grid1, row, 0)->setText(QString::number(shown));
    CellItem(Grid1, row, HiddenColumn(4))->setText(QString::number(position));
    // The held texts keep the row's place in the result set beside its cells.
    bool ok = false;
    const int k = CellText(Grid1, row, HiddenColumn(0)).toInt(&ok);
    if (ok) m_results.str_rowcells.setCell(k, n_dispcols(), QString::number(position));
}

void frmqueryresult::HighlightRow(int row) {
    if (row < 1 || row >= Grid1->rowCount()) return;
    // The row painted before gets its colours back.
    const int before = m_session->n_hilightrow;
    if (before >= 1 && before < Grid1->rowCount() && before != row) {
        for (int c = 0; c < Grid1->columnCount(); ++c) {
            if (QTableWidgetItem* item = Grid1->item(before, c)) {
                item->setData(Qt::BackgroundRole, QVariant());
                item->setData(Qt::ForegroundRole, QVariant());
            }
        }
    }
    QTableWidgetItem* first = CellItem(Grid1, row, 0);
    const QColor back = first->background().style() == Qt::NoBrush ? Grid1->palette().base().color()
                                                                     : first->background().color();
    n_hilightcolor = back.red() | (back.green() << 8) | (back.blue() << 16);
    for (int c = 0; c < Grid1->columnCount(); ++c) {
        QTableWidgetItem* item = CellItem(Grid1, row, c);
        item->setBackground(kHighlight);
        item->setForeground(Qt::white);
    }
    m_session->n_hilightrow = row;
    Grid1->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
}

void frmqueryresult::ShowCurrentRecord() {
    const int row = m_session->n_hilightrow >= 1 ? m_session->n_hilightrow : Grid1->currentRow();
    if (row >= 1) marcshow(row);
    QApplication::processEvents();
}

int frmqueryresult::CurrentScanRowConnection() {
    const int row = Grid1->currentRow();
    if (row < 1) return -1;
    bool ok = false;
    const int conn = CellText(Grid1, row, n_scancols + 1).toInt(&ok);
    return ok ? conn : -1;
}

// ---- record view

void frmqueryresult::marcshow(int row) {
    bool ok = false;
    const int k = CellText(Grid1, row, HiddenColumn(0)).toInt(&ok);
    if (!ok || k < 1) return;
    const int conn = ResultRowConnection(row);
    RecordViewSource source;
    source.kind = flag_localwin == -1                  ? RecordViewKind::Local
                  : IsAuthorityLookupMode(winstate) ? RecordViewKind::Authority
                                                        : RecordViewKind::Remote;
    if (ZClient* z = m_session->Client(conn)) source.hostAddress = z->HostAddress();
    source.dbname = ResultRowDatabase(row);
    source.connectionDatabases = m_session->GetConnectionDatabases(conn);
    source.dbClass = CellText(Grid1, row, HiddenColumn(5));
    source.authdb = str_authdb;
    const QString marctype = CellText(Grid1, row, HiddenColumn(2));
    const RecordView view = BuildRecordView(m_results.col_records.at(k - 1), marctype, source, flag_explain);
    n_currecord = k;

    ListBox1->setRowCount(0);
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
}
