// The search window's host tree and grid events: a tree click lists held
// results again, a right click on a database shows its connection's state
// (pophostprop); on the grid the rows decide what a press, a double-click or
// a key does (sort on the header, mark in the marker column, show a row's
// record, open it) and the window carries it out: a remote record is fetched
// once more for a new editor, a listed authority record or a local row opens
// in an editor, a browse term is searched.  The right button opens the
// grid's popup in a local-records window; on a remote list it only shows the
// row's record, as any press does.  The result-set history dialog deletes
// sets.
#include "config/record_settings.h"
#include "platform/error_reporter.h"
#include "platform/process_state.h"
#include "platform/twips.h"
#include "platform/ui/plain_text.h"
#include "platform/user_prompts.h"
#include "records/field_lookup.h"
#include "records/holdings_filter.h"
#include "search/search_session.h"
#include "search/zclient.h"
#include "searchwindow/local_records_pages.h"
#include "searchwindow/ui/frmhistory.h"
#include "searchwindow/ui/frmqueryresult.h"
#include "searchwindow/ui/search_rows_adapter.h"
#include "shell/ui/window_openers.h"
#include "shell/window_tables.h"
#include "submission/record_transfer_stat.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QScopedValueRollback>
#include <QToolTip>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;  // a tree item's node index

}  // namespace

void frmqueryresult::InstallTreeAndGridEvents() {
    treserver->viewport()->installEventFilter(this);
    connect(treserver, &QTreeWidget::currentItemChanged, this, [this] { treserver_CurrentChanged(); });
    Grid1->viewport()->installEventFilter(this);
    Grid1->installEventFilter(this);
    // A click on a row of the record view makes that row, caption and
    // content, the view's tip, shown wherever the pointer rests on it.
    ListBox1->viewport()->installEventFilter(this);
    connect(ListBox1, &QTableWidget::cellClicked, this, [this](int row) {
        const QTableWidgetItem* caption = ListBox1->item(row, 0);
        const QTableWidgetItem* content = ListBox1->item(row, 1);
        ListBox1->setToolTip((caption ? caption->text() : QString()) + (content ? content->text() : QString()));
    });
    connect(Grid1->horizontalHeader(), &QHeaderView::sectionPressed, this,
            [this](int column) { Grid1_MouseDown(0, column); });
    // The view follows the rows' current row, and the rows the view's (the
    // keys move it).
    connect(m_gridModel, &SearchRowsTableModel::currentRowChanged, this, [this](int tableRow) {
        const QModelIndex at = m_gridModel->index(tableRow, std::max(0, Grid1->currentIndex().column()));
        Grid1->selectionModel()->setCurrentIndex(at, QItemSelectionModel::NoUpdate);
    });
    connect(Grid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = current.isValid() ? SearchRowsTableModel::RowOf(current.row()) : 0;
                if (row <= m_rows.RowCount()) m_rows.SetCurrent(row);
            });
    connect(m_gridModel, &SearchRowsTableModel::layoutReset, this, [this] {
        for (int c = 0; c < m_rows.ColumnCount(); ++c)
            if (const int width = m_rows.ColumnWidth(c); width > 0) Grid1->setColumnWidth(c, TwipsToPixels(width));
        ApplyColumnWidths();
    });
}

bool frmqueryresult::eventFilter(QObject* watched, QEvent* event) {
    if (watched == treserver->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            // Only the left button moves the tree's highlight, and its
            // release lists the node; any other button leaves it where it is.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return true;
            m_treeLeftDown = true;
            break;
        }
        case QEvent::MouseButtonRelease: {
            // The left button clicks a node; the right one asks for the state
            // of the node under the pointer.
            const auto* mouse = static_cast<QMouseEvent*>(event);
            QTreeWidgetItem* item = treserver->itemAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton) {
                m_treeLeftDown = false;
                treserver_NodeClick(item);
            }
            treserver_MouseUp(mouse->button(), item);
            return false;
        }
        default:
            break;
        }
    }
    if (watched == Grid1->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QModelIndex at = Grid1->indexAt(mouse->position().toPoint());
            if (at.isValid()) Grid1_MouseDown(SearchRowsTableModel::RowOf(at.row()), at.column(), mouse->button());
            return true;
        }
        case QEvent::MouseButtonDblClick:
            Grid1_DblClick();
            return true;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::RightButton && mode() == SearchWindowMode::LocalRecords) {
                // The popup's commands act on the row under the pointer (none
                // below the rows), whatever row is current when one is chosen.
                const QModelIndex at = Grid1->indexAt(mouse->position().toPoint());
                m_rows.SetPopupRow(at.isValid() ? SearchRowsTableModel::RowOf(at.row()) : 0);
                mnupop->popup(mouse->globalPosition().toPoint());
            }
            return true;
        }
        default:
            break;
        }
    }
    if (watched == ListBox1->viewport() && event->type() == QEvent::ToolTip) {
        // The view's own tip, not the cells' (they have none).
        const QString tip = ListBox1->toolTip();
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, ListBox1->viewport());
        return true;
    }
    if (watched == Grid1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Grid1_DblClick();
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // The grid moves its current row first; the record follows it.
            QTimer::singleShot(0, this, [this] { Carry(m_rows.CurrentMoved(ClickState())); });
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
    if (node >= 0 && mnuSearch->isEnabled() && flag_localwin != -1) {
        SearchSession& s = *m_session;
        // The rows are laid out again; the held records and terms stay to be
        // listed.
        m_rows.Highlight(0);
        if (s.InScanList())
            SetupScanPage();
        else
            SetupRecordGrid(false);
        TreeClickListing listing;
        listing.showDatabase = [&s](int conn, const QString& db) { s.showdatabase(conn, db); };
        listing.listedRows = [this] { return m_rows.RowCount(); };
        s.NodeClick(node, listing);
    }
    // A click the window does not take (a request is out, a local page, no
    // node) leaves the highlight on the node still listed.
    ShowListedNode();
}

void frmqueryresult::treserver_CurrentChanged() {
    // The keys move the tree's highlight: the node they reach is clicked, so
    // the grid lists what is highlighted (or the highlight goes back).  The
    // left button's press moves it too; its release clicks.
    if (m_treeFollowing || m_treeLeftDown) return;
    treserver_NodeClick(treserver->currentItem());
}

void frmqueryresult::ShowListedNode() {
    // The node the grid lists and the batch commands page: the one last
    // clicked, the root before any click.
    const SearchSession& s = *m_session;
    const int node = s.node_batchnode >= 0 && s.node_batchnode < s.treenodes.count() ? s.node_batchnode : 0;
    QTreeWidgetItem* listed = nullptr;
    for (QTreeWidgetItemIterator it(treserver); *it && !listed; ++it)
        if (TreeNodeIndex(*it) == node) listed = *it;
    if (treserver->currentItem() == listed) return;
    const QScopedValueRollback following(m_treeFollowing, true);
    treserver->setCurrentItem(listed);
}

void frmqueryresult::treserver_MouseUp(Qt::MouseButton button, QTreeWidgetItem* item) {
    if (button != Qt::RightButton) return;
    m_treePointed = TreeNodeIndex(item);
    pophostprop->trigger();
}

void frmqueryresult::pophostprop_Click() {
    // The database leaf the right button was released over; the highlight
    // and what is listed stay as they are.
    QTreeWidgetItem* pointed = nullptr;
    for (QTreeWidgetItemIterator it(treserver); *it && !pointed; ++it)
        if (TreeNodeIndex(*it) == m_treePointed) pointed = *it;
    if (!pointed || pointed->childCount() > 0) return;
    m_session->pophostprop(m_treePointed);
}

// ---- the grid

RowClickState frmqueryresult::ClickState() const {
    RowClickState state;
    state.mode = mode();
    state.searchEnabled = mnuSearch->isEnabled();
    state.scanList = m_session->InScanList();
    return state;
}

void frmqueryresult::Grid1_MouseDown(int row, int column, Qt::MouseButton button) {
    Carry(m_rows.Press(row, column, ClickState(), button));
}

void frmqueryresult::Grid1_DblClick() { Carry(m_rows.Open(ClickState())); }

void frmqueryresult::Carry(const RowDecision& decision) {
    const int row = decision.row;
    switch (decision.action) {
    case RowAction::Nothing:
    case RowAction::Sorted:
    case RowAction::Marked:
        return;
    case RowAction::ShowRecord:
        if (mode() == SearchWindowMode::LocalRecords) return ShowRow(row);
        m_session->HighlightGridRow(row);
        return marcshow(row);
    case RowAction::PickTerm:
        if (MsgBox(QStringLiteral("是否查看记录？"), vbYesNo) != vbYes) return;
        return PickScanRow(row);
    case RowAction::FetchForEditing:
        if (MsgBox(QStringLiteral("是否下载记录？"), vbYesNo) != vbYes) return;
        m_session->FetchForEditing(m_rows.RowConnection(row), m_rows.RowPosition(row).toInt());
        flag_pageback = 0;
        return;
    case RowAction::OpenAuthorityRecord:
        if (MsgBox(QStringLiteral("是否下载记录？"), vbYesNo) != vbYes) return;
        return OpenAuthorityRow(row);
    case RowAction::OpenLocalRecord:
        if (MsgBox(QStringLiteral("是否编辑记录？"), vbYesNo) != vbYes) return;
        return OpenLocalRow(row);
    }
}

void frmqueryresult::OpenAuthorityRow(int row) {
    // The authority record is opened as listed; nothing is fetched.
    const HeldRecord* held = m_rows.Record(row);
    if (!held) return;
    OpenAuthorityEditorWindow(EditorOpenRequest::HandedOver(std::make_shared<colfield>(held->record), held->marctype));
}

void frmqueryresult::OpenLocalRow(int row) {
    const HeldRecord* held = m_rows.Record(row);
    if (!held) return;
    try {
        EditorOpenRequest request =
            EditorOpenRequest::HandedOver(std::make_shared<colfield>(held->record), held->marctype);
        request.recordId = held->recordid;
        request.editId = held->editid;
        request.localDb = Attached<LocalRecordsPages>().rowsDatabase();
        request.forEditing = flag_ownrecords == -1;
        OpenEditorWindow(request);
    } catch (const std::exception& e) {
        ShowErrorMessage(e);
    }
}

void frmqueryresult::PickScanRow(int row) {
    SearchSession& s = *m_session;
    const HeldTerm* picked = m_rows.Term(row);
    if (!picked) return;
    const QString term = picked->term;
    // The query goes to the connection of the picked term, in that
    // connection's form.
    const QString charset = s.Connection(picked->conn >= 0 ? picked->conn : 0).Charset();
    // The term is searched under the access point this window browsed.
    const QueryDialogResult& browse = s.ConfirmedQuery();
    s.str_RPN_Query = ScanPickQuery(term, browse.scanUse, charset);
    s.str_querytext = browse.scanPoint + QLatin1Char('=') + term;
    TextBox1->setText(s.str_querytext);
    s.flag_scanrecords = -1;
    if (!IsAuthorityLookupMode(winstate) && !s.str_querytext.isEmpty())
        ShowCaption(this, QStringLiteral("查找窗体：") + QLatin1Char(' ') + s.str_querytext);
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
    colfield record = ParsePresentedRecord(records.first(), connection, &marctype);
    RemoveForeign920Fields(record, marctype, holdings);
    const QString controlnum = GetFieldValue(record, QStringLiteral("find"), QStringLiteral("001"), marctype,
                                             -1, QStringLiteral("nothing"), -1, QStringLiteral("nothing"));
    RecordTransferStat(controlnum, QStringLiteral("down"), client.HostAddress() + QLatin1Char(':') + client.DatabaseName());
    EditorOpenRequest request = EditorOpenRequest::HandedOver(std::make_shared<colfield>(std::move(record)), marctype);
    request.sourceHost = client.HostAddress();
    // A connection over several databases names the opened row's database.
    request.sourceDb = client.DatabaseName().contains(QLatin1Char(',')) ? m_rows.RowDatabase(m_rows.current())
                                                                        : client.DatabaseName();
    request.marcClass = records.first().recordClass;
    request.forEditing = true;
    OpenEditorWindow(request);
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
