// The search window's host tree and result grid events: a tree click lists
// held results again, a right click on a database shows its connection's
// state (pophostprop), the grid sorts on a header click, marks rows in its
// last column, shows a clicked row's record, opens a row on a double-click
// or Enter (a remote record is fetched once more for a new editor, a browse
// term is searched), and the result-set history dialog deletes sets.
//
// Local-records windows list and open their rows through the local records
// list; their grid and tree events end here before anything is done.
#include "config/record_settings.h"
#include "platform/process_state.h"
#include "platform/user_prompts.h"
#include "query/ui/frmQuery.h"
#include "records/field_lookup.h"
#include "records/holdings_filter.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "searchwindow/result_grid_events.h"
#include "searchwindow/ui/frmhistory.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/result_grid_rows.h"
#include "shell/ui/window_openers.h"
#include "shell/window_tables.h"
#include "submission/record_transfer_stat.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;  // a tree item's node index

}  // namespace

void frmqueryresult::InstallTreeAndGridEvents() {
    treserver->viewport()->installEventFilter(this);
    // The tree's popup: never shown, its item runs from the right click.
    mnupop1 = new QMenu(this);
    mnupop1->setObjectName(QStringLiteral("mnupop1"));
    pophostprop = mnupop1->addAction(QStringLiteral("属性"));
    pophostprop->setObjectName(QStringLiteral("pophostprop"));
    connect(pophostprop, &QAction::triggered, this, &frmqueryresult::pophostprop_Click);

    Grid1->viewport()->installEventFilter(this);
    Grid1->installEventFilter(this);
    connect(Grid1, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        if (row >= 0 && column != Grid1->columnCount() - 1) n_selrow = row;
    });

    connect(mnuhistory, &QAction::triggered, this, &frmqueryresult::mnuhistory_Click);
}

bool frmqueryresult::eventFilter(QObject* watched, QEvent* event) {
    if (watched == treserver->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // The left button clicks a node; the right one asks for its state.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (QTreeWidgetItem* item = treserver->itemAt(mouse->position().toPoint())) treserver_NodeClick(item);
        }
        treserver_MouseUp(mouse->button());
        return false;
    }
    // A local-records window leaves its grid to the grid's own handling.
    if (watched == Grid1->viewport() && flag_localwin != -1) {
        if (event->type() == QEvent::MouseButtonPress) {
            const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
            const int row = Grid1->rowAt(pos.y());
            const int column = Grid1->columnAt(pos.x());
            if (row >= 0 && column >= 0) Grid1->setCurrentCell(row, column, QItemSelectionModel::NoUpdate);
            Grid1_MouseDown();
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            Grid1_DblClick();
            return true;
        }
    }
    if (watched == Grid1 && flag_localwin != -1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Grid1_DblClick();
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The grid moves its current row first; the record follows it.
            QTimer::singleShot(0, this, [this] { ShowGridRecord(Grid1->currentRow()); });
        }
    }
    return MdiChildForm::eventFilter(watched, event);
}

// ---- host tree

int frmqueryresult::TreeNodeIndex(const QTreeWidgetItem* item) const {
    if (!item) return -1;
    bool ok = false;
    const int node = item->data(0, kNodeRole).toInt(&ok);
    return ok ? node : -1;
}

void frmqueryresult::treserver_NodeClick(QTreeWidgetItem* item) {
    const int node = TreeNodeIndex(item);
    if (node < 0 || !mnuSearch->isEnabled() || flag_localwin == -1) return;
    SearchSession& s = *m_session;
    const bool scanList = s.flag_scanmode == -1 && s.flag_scanrecords == 0;
    s.n_hilightrow = 0;
    // The grid is laid out again; the held rows and terms stay to be listed.
    if (scanList) {
        SetupScanPage();
        m_results.flag_newlist = -1;
    } else {
        SetupRecordGrid(false);
    }
    TreeClickListing listing;
    listing.showDatabase = [&s](int conn, const QString& db) { s.showdatabase(conn, db); };
    listing.listedRows = [this] { return GridText(Grid1, 1, 0).isEmpty() ? 0 : Grid1->rowCount() - 1; };
    s.NodeClick(node, listing);
}

void frmqueryresult::treserver_MouseUp(Qt::MouseButton button) {
    if (button != Qt::RightButton) return;
    pophostprop->trigger();
}

void frmqueryresult::pophostprop_Click() {
    const QTreeWidgetItem* selected = treserver->currentItem();
    if (!selected || selected->childCount() > 0) return;
    m_session->pophostprop(TreeNodeIndex(selected));
}

// ---- result grid

bool frmqueryresult::GridShowsScanList() const {
    return m_session->flag_scanmode == -1 && m_session->flag_scanrecords == 0;
}

void frmqueryresult::Grid1_MouseDown() {
    if (flag_localwin == -1) return;  // local rows belong to the local records list
    if (GridShowsScanList() || !mnuSearch->isEnabled()) return;
    if (GridText(Grid1, 0, 0).isEmpty()) return;  // no list laid out
    const int row = Grid1->currentRow();
    const int column = Grid1->currentColumn();
    if (row == 0) return SortGrid(column);
    if (column == Grid1->columnCount() - 1) {
        // A mark never moves the selection.
        if (row < 1 || GridText(Grid1, row, HiddenColumn(4)).isEmpty()) return;
        QTableWidgetItem* cell = Grid1->item(row, column);
        if (!cell) Grid1->setItem(row, column, cell = new QTableWidgetItem);
        cell->setText(ToggledMark(cell->text()));
        const int highlighted = m_session->n_hilightrow;
        if (highlighted != row && highlighted >= 1) {
            Grid1->setCurrentCell(highlighted, column, QItemSelectionModel::NoUpdate);
            n_selrow = highlighted;
        }
        return;
    }
    ShowGridRecord(row);
}

void frmqueryresult::ShowGridRecord(int row) {
    if (flag_localwin == -1) return;
    if (GridShowsScanList() || !mnuSearch->isEnabled()) return;
    if (GridText(Grid1, 0, 0).isEmpty()) return;
    if (row < 1 || GridText(Grid1, row, HiddenColumn(4)).isEmpty()) return;
    m_session->HighlightGridRow(row);
    marcshow(row);
}

void frmqueryresult::SortGrid(int column) {
    const int n = n_dispcols();
    if (column < 0 || column > n) return;
    // The highlighted row's place, database and connection find it again.
    const int found = SortGridRows(Grid1, column, n, {HiddenColumn(4), HiddenColumn(3), HiddenColumn(1)},
                                   m_session->n_hilightrow);
    if (m_session->n_hilightrow >= 1 && found >= 1) {
        m_session->n_hilightrow = found;
        Grid1->setCurrentCell(found, column, QItemSelectionModel::NoUpdate);
    }
}

void frmqueryresult::Grid1_DblClick() {
    const int r = Grid1->currentRow();
    if (r < 1) return;
    SearchSession& s = *m_session;
    const QString position = GridText(Grid1, r, HiddenColumn(4));
    if (position.isEmpty() && s.flag_scanmode != -1) return;
    if (flag_localwin == -1) return;  // local rows open through the local records list
    if (!mnuSearch->isEnabled()) return;
    if (GridShowsScanList()) {
        if (GridText(Grid1, r, 0).isEmpty()) return;  // the empty row of an empty list
        if (MsgBox(QStringLiteral("是否查看记录？"), vbYesNo) != vbYes) return;
        return PickScanRow(r);
    }
    if (position.isEmpty()) return;
    if (MsgBox(QStringLiteral("是否下载记录？"), vbYesNo) != vbYes) return;
    if (IsAuthorityLookupMode(winstate)) {
        // The authority record is opened as listed; nothing is fetched.
        bool ok = false;
        const int k = GridText(Grid1, r, HiddenColumn(0)).toInt(&ok);
        if (!ok || k < 1) return;
        ProcessState& st = AppState();
        st.col_openrecord = std::make_shared<colfield>(m_results.col_records.at(k - 1));
        st.flag_opennewgf = 0;
        st.str_openmarctype = GridText(Grid1, r, HiddenColumn(2));
        OpenAuthorityEditorWindow(0, 0);
        return;
    }
    s.FetchForEditing(ResultRowConnection(r), position.toInt());
    flag_pageback = 0;
}

void frmqueryresult::PickScanRow(int r) {
    SearchSession& s = *m_session;
    const QString term = GridText(Grid1, r, 0);
    bool ok = false;
    const int conn = GridText(Grid1, r, n_scancols + 1).toInt(&ok);
    // The query goes to the connection of the picked term, in that
    // connection's form.
    const QString charset = s.Connection(ok ? conn : 0).Charset();
    const frmQuery& query = frmQuery::instance();
    s.str_RPN_Query = ScanPickQuery(term, query.scan_numstr, charset);
    s.str_querytext = query.scan_pointstr + QLatin1Char('=') + term;
    TextBox1->setText(s.str_querytext);
    s.flag_scanrecords = -1;
    if (!IsAuthorityLookupMode(winstate) && !s.str_querytext.isEmpty())
        setWindowTitle(QStringLiteral("查找窗体：") + QLatin1Char(' ') + s.str_querytext);
    if (!s.str_RPN_Query.isEmpty() && s.flag_initdone == -1) {
        SetCommandEnabled(SessionCommand::Search, true);
        s.mnuSearch_Click();
    } else {
        SetCommandEnabled(SessionCommand::Search, false);
    }
}

int frmqueryresult::OpenDeliveredRecord(ZClient& client, int conn) {
    const QList<PresentedRecord> records = ReadPresentedRecords(client, 1);
    if (records.isEmpty()) return 0;
    const HoldingsFilter holdings = HoldingsFilterFromSettings();
    PresentingConnection connection;
    connection.index = conn;
    connection.charset = m_session->Connection(conn).Charset();
    connection.unionCatalogServer = client.UnionCatalogServer();
    QString marctype;
    colfield record = m_results.ParsePresentedRecord(records.first(), connection, &marctype);
    RemoveForeign920Fields(record, marctype, holdings);
    const QString controlnum = GetFieldValue(record, QStringLiteral("find"), false, QStringLiteral("001"), marctype,
                                             -1, QStringLiteral("nothing"), -1, QStringLiteral("nothing"));
    RecordTransferStat(controlnum, QStringLiteral("down"), client.HostAddress() + QLatin1Char(':') + client.DatabaseName());
    ProcessState& st = AppState();
    st.col_openrecord = std::make_shared<colfield>(std::move(record));
    st.str_openhost = client.HostAddress();
    // A connection over several databases names the opened row's database.
    st.str_opendbname = client.DatabaseName().contains(QLatin1Char(',')) ? ResultRowDatabase(Grid1->currentRow())
                                                                         : client.DatabaseName();
    st.n_openmarcclass = records.first().recordClass;
    st.str_openmarctype = marctype;
    st.flag_openedit = -1;
    st.flag_openorigin = 0;
    OpenEditorWindow(-1, 0);
    SetCommandEnabled(SessionCommand::QueryBuilder, true);
    SetCommandEnabled(SessionCommand::Search, true);
    return 0;
}

// ---- result-set history

void frmqueryresult::mnuhistory_Click() {
    SearchSession& s = *m_session;
    frmhistory dialog(s.Sets().Names(), s.Sets().Texts(), this);
    dialog.exec();
    if (dialog.deleteset().isEmpty()) return;
    s.DeleteResultSets(dialog.deleteset());
}
