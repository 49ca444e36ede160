#pragma once
// The search window.  Any number of them can be open, each in a slot of the
// frame's search-window table, its Tag holding the slot number.  One class
// serves three modes, fixed at load: remote search, local records
// (flag_localwin -1) and authority lookup (winstate "gf_default1"/"gf_default2").
//
// The window holds its controls, menus and toolbar, lays them out, and shows
// what the core decides: the searching side (connections, result sets,
// batches) is a SearchSession that reaches the window through the
// SearchWindowHost interface implemented here; the grid rows and the record
// view lines come from the result list and record view cores.
//
// The implementation is split by concern:
//   frmqueryresult.cpp          construction, load, activate, unload
//   frmqueryresult_menus.cpp    menu bar, toolbar, SetupMenusForMode, commands
//   frmqueryresult_layout.cpp   resize rule, splitters, grid column widths
//   frmqueryresult_host.cpp     SearchWindowHost: status, grid rows, view
//   frmqueryresult_events.cpp   host tree clicks, grid sort, marks and opening,
//                               the result-set history command
#include "config/host_chooser.h"
#include "search/search_window_host.h"
#include "searchwindow/row_store.h"
#include "shell/ui/mdi_child_form.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class SearchSession;

// The item of a result-grid cell, made (empty) when the cell has none.
QTableWidgetItem* CellItem(QTableWidget* grid, int row, int column);

class frmqueryresult : public MdiChildForm, public SearchWindowHost {
    Q_OBJECT
    // Made first: str_RPN_Query refers into it.
    std::unique_ptr<SearchSession> m_session;

public:
    explicit frmqueryresult(QWidget* parent = nullptr);
    ~frmqueryresult() override;

    QList<QMenu*> OwnMenus() const override;

    // ---- public interface, read and written by other windows
    // The window's current query in the program's postfix form; set by the
    // opener after the load step.  The same string the session searches with.
    QString& str_RPN_Query;
    // The node collection of the host and database tree treserver (held by
    // the session); the host chooser fills it.
    HostTreeNodes* testnodes = nullptr;
    // The mode word, set by the opener before the load step: "select" for
    // ordinary and local-records windows, "gf_default1"/"gf_default2" for an
    // authority lookup, empty for search window 1.
    QString winstate;
    // Sort fields of the display and sort settings, last chosen first.
    QStringList col_sortfield;

    // Sets the window up as an authority lookup when winstate is
    // "gf_default1" or "gf_default2"; returns at once otherwise.
    void default_process(const QString& marctype);

    // Lays the panes out for a vertical split at x twips (tree | view) and a
    // horizontal split at y twips (grid / lower panes).
    void SizeControls(int x);
    void SizeControl1(int y);
    // The smallest size of the window: 12800 x 4000 twips.
    static QSize MinimumWindowSize();

    // Shows the record of grid row `row` in the record view.
    void marcshow(int row);

    // The searching side of the window.
    SearchSession& session() { return *m_session; }
    // The result list: held records and their cells.
    ResultList& results() { return m_results; }

    // ---- mode and state
    // -1 in a local-records window (set by the opener before the load step:
    // SearchWindowMode::localRecords).
    int flag_localwin = 0;
    // -1: a local-records list of the user's own records (set by the opener:
    // SearchWindowMode::ownRecords).
    int flag_ownrecords = 0;
    // The export file being written; empty after load.
    QString str_exportfile;
    int flag_splitdrag = 0;      // a splitter drag is in progress
    int n_scancols = 2;          // data columns of a browse list
    int flag_lookuppending = 0;  // an authority lookup has not ended with an accepted heading
    int n_currecord = 0;         // record number of the row in the record view
    int n_sortcap = 0;           // case choice of the display and sort settings
    int n_sortorder = 0;         // order choice of the display and sort settings
    int flag_pageback = 0;       // the current batch came from the previous-batch command
    int n_selrow = 0;            // grid row last entered or clicked
    int flag_sort = 0;           // the sort switch
    int flag_explain = 0;        // the field-explanation switch of the record view
    int n_hilightcolor = 0;      // back colour (0x00BBGGRR) of the highlighted row before it was painted
    int n_notifyticks = 0;       // ticks of Timer2 while the notification link connects
    int flag_notifybusy = 0;     // the notification link is in use
    QString str_authdb;          // database of an authority lookup
    // Display columns: how many, and their captions from index 0.
    int n_dispcols() const;
    QStringList str_dispcols() const;
    // Number of connections in use.
    int n_connections() const;
    // Grid row last written by the listing.
    int n_gridrow() const { return m_results.n_gridrow; }

    // ---- controls
    QToolBar* Toolbar1 = nullptr;
    QLineEdit* txtbatch = nullptr;     // range of the current batch
    QLineEdit* txtjump = nullptr;      // record number to jump to
    QPushButton* cmdjump = nullptr;    // "Go"
    QLineEdit* TextBox1 = nullptr;     // display form of the current query
    QLabel* imgstatus = nullptr;       // connection status icon
    QTableWidget* Grid1 = nullptr;     // result list
    QSplitter* Image2 = nullptr;       // splitter between grid and lower panes
    QSplitter* Image1 = nullptr;       // splitter between tree and record view
    QTreeWidget* treserver = nullptr;  // hosts and databases
    QTableWidget* ListBox1 = nullptr;  // record view
    QLineEdit* Textbox2 = nullptr;     // status line
    QLabel* Picture1 = nullptr;        // bottom-right box under the status line
    QGroupBox* Frame1 = nullptr;       // colour legend "颜色说明"
    QLabel* Label1 = nullptr;          // its text
    QTimer* ColorShowTimer = nullptr;  // hides the colour legend (6 s)
    QTimer* TimConTime = nullptr;      // update schedule check (1.6 s)
    QTimer* Timer2 = nullptr;          // ticks of the notification link (60 s)

    // ---- menus (captions set by SetupMenusForMode); the frame's menu bar
    // shows them while this window is the active child
    QMenu* mnuSession = nullptr;
    QAction* mnuNew = nullptr;
    QMenu* mnuhost = nullptr;
    QAction* mnuselecthost = nullptr;
    QAction* mnucondefault = nullptr;
    QAction* mnuconlocale = nullptr;
    QAction* mnuClose = nullptr;
    QAction* mnuCloseAll = nullptr;
    QAction* mnuLine1 = nullptr;
    QAction* mnuDisconnect = nullptr;
    QAction* mnuconnect = nullptr;
    QAction* mnuReconnect = nullptr;
    QAction* mnuline2 = nullptr;
    QAction* mnuPrintSetup = nullptr;
    QAction* mnuPrint = nullptr;
    QMenu* mnuPreview = nullptr;
    QAction* mnuLine3 = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuQuery = nullptr;
    QAction* mnuQueryBuilder = nullptr;
    QAction* mnuLine4 = nullptr;
    QAction* mnuStop = nullptr;
    QAction* mnuSearchAll = nullptr;
    QAction* mnuSearch = nullptr;
    QAction* mnuLine5 = nullptr;
    QAction* mnuupbatch = nullptr;
    QAction* mnuNextBatch = nullptr;
    QAction* mnuJump = nullptr;
    QAction* mnuLine6 = nullptr;
    QAction* mnuhistory = nullptr;
    QAction* mnufee = nullptr;
    QMenu* mnuFile = nullptr;
    QAction* mnusavetodb = nullptr;
    QMenu* mnuAllExport = nullptr;
    QAction* mnuoutputdata = nullptr;
    QAction* mnuExport = nullptr;
    QAction* mnuimportfile = nullptr;
    QAction* mnuEditOrigin = nullptr;
    QAction* mnuFileLoad = nullptr;
    QAction* mnueditrecord = nullptr;
    QAction* mnuCheckData = nullptr;
    QAction* mnudeletedata = nullptr;
    QAction* mnushow = nullptr;
    QAction* mnurefresh = nullptr;
    QAction* mnuline22 = nullptr;
    QAction* mnufinddata = nullptr;
    QAction* mnucleardata = nullptr;
    QMenu* mnuedit = nullptr;
    QAction* mnuCopyFull = nullptr;
    QAction* mnuCopyList = nullptr;
    QAction* mnuSelectAll = nullptr;
    QAction* mnuSelectEntire = nullptr;
    QAction* mnuLine8 = nullptr;
    QAction* mnuEditItem = nullptr;
    QMenu* mnuOption = nullptr;
    QAction* mnulogremote = nullptr;
    QAction* mnuloglocale = nullptr;
    QAction* mnuLine11 = nullptr;
    QAction* mnuSettingHost = nullptr;
    QAction* mnuSettingQuery = nullptr;
    QAction* mnuselectdb = nullptr;
    QAction* mnusort = nullptr;
    QAction* mnu920 = nullptr;
    QAction* mnuexplain = nullptr;
    QAction* mnuSpace = nullptr;
    QAction* mnuOnlineUpdate = nullptr;
    QAction* mnutimespace = nullptr;
    QAction* mnuConTimePut = nullptr;
    QMenu* mnustat = nullptr;
    QAction* mnu_upsum = nullptr;
    QAction* mnu_downsum = nullptr;
    QMenu* mnuWindow = nullptr;
    QAction* mnuCascade = nullptr;
    QMenu* mnuhelp = nullptr;
    QAction* mnuhelpcon = nullptr;
    QAction* mnuabout = nullptr;

    // The toolbar button of a key ("new", "defaulthost", ...); null for an
    // unknown key.  Keys in toolbar order: ToolbarKeys().
    QAction* Button(const QString& key) const;
    static QStringList ToolbarKeys();

    // ---- commands of the window itself
    void SetupMenusForMode();
    void Toolbar1_ButtonClick(const QString& key);
    void mnuNew_Click();
    void mnuClose_Click();
    void mnuCloseAll_Click();
    void mnuEditOrigin_Click();
    void mnuFileLoad_Click();
    void mnuSettingQuery_Click();
    void mnuhelpcon_Click();
    void mnuabout_Click();
    void mnuCascade_Click();
    void mnusort_Click();
    void mnuexplain_Click();
    void mnu920_Click();
    void ColorShowTimer_Timer();

    // ---- SearchWindowHost
    void SetStatusText(const QString& text) override;
    void SetBatchText(const QString& text) override;
    void SetStatusImage(const QString& iconFile) override;
    void SetQueryText(const QString& text) override;
    void SetCaption(const QString& text) override;
    void SetCommandEnabled(SessionCommand command, bool enabled) override;
    void ReleaseDefaultHostButton() override;
    void SetRemoteMode() override;
    void HostTreeChanged(const HostTreeNodes& nodes) override;
    bool ChooseHosts(HostTreeNodes& nodes) override;
    std::optional<HostLogin> AskLogin(const QString& caption, const QString& user) override;
    QueryDialogResult ShowQueryDialog() override;
    QueryBuilderForms QueryForms() override;
    int DisplayColumnCount() override;
    void SetupRecordGrid(bool newResult) override;
    void SetupScanGrid() override;
    int ShowPresentedRecords(int count, ZClient& client, int conn) override;
    int ResultRowCount() override;
    int ResultRowConnection(int row) override;
    QString ResultRowDatabase(int row) override;
    QString ResultRowPosition(int row) override;
    void NumberResultRow(int row, int shown, int position) override;
    void HighlightRow(int row) override;
    void ShowCurrentRecord() override;
    int CurrentScanRowConnection() override;

    // The grid column that holds hidden value k (0..4) of a record row: the
    // display columns come first, after column 0.
    int HiddenColumn(int k) const;
    // The status icon shown last ("dnet.ico" or "ravozo.ico").
    QString StatusImageFile() const { return m_statusImage; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildMenus();
    void BuildToolbar();
    void Form_Resize();
    void ApplyColumnWidths();
    void SetupMenusRemoteAndLocal();
    void SetupMenusAuthority();
    void SetupMenusCommonTail();
    void WriteGridRow(const ResultGridRow& row);

    ResultList m_results;
    QHash<QString, QAction*> m_buttons;
    QStringList m_buttonOrder;
    QString m_statusImage;
    int m_scanRows = 0;  // rows of a browse list

    // Tree and grid events
public:
    QMenu* mnupop1 = nullptr;        // the host tree's popup (never shown)
    QAction* pophostprop = nullptr;  // its item: the right-clicked database's connection state
    // The node index (into the session's tree nodes) of a tree item; -1 for none.
    int TreeNodeIndex(const QTreeWidgetItem* item) const;
    void treserver_NodeClick(QTreeWidgetItem* item);
    void treserver_MouseUp(Qt::MouseButton button);
    void pophostprop_Click();
    // The grid's mouse button on its current cell: sort (header row), mark
    // (last column) or show the row's record.
    void Grid1_MouseDown();
    // Double-click or Enter on the current row: open it.
    void Grid1_DblClick();
    // Shows the record of a grid row (a click or the Up and Down keys).
    void ShowGridRecord(int row);
    void mnuhistory_Click();  // "结果集"
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InstallTreeAndGridEvents();
    bool GridShowsScanList() const;
    void SortGrid(int column);
    void PickScanRow(int row);
    // The record fetched for editing: logged as a download and handed to a
    // new editor; no grid row is added (returns 0).
    int OpenDeliveredRecord(ZClient& client, int conn);

    // Batches
public:
    // Connects the paging commands (next, previous, jump, refresh) of the
    // menus, the toolbar and the jump box to the session.
    void ConnectBatchCommands();
    bool GridLaidOut() override;
    QString JumpText() override;
    int DropHeldRows(int conn, const QString& database) override;
    void ShowDatabase(int conn, const QString& database) override;
    void SetupScanPage() override;
    void ShowScanResult(int count, ZClient& client, int conn) override;
    QString ScanTerm(int conn, bool last) override;
    // Rows of the browse list held (str_scancells rows 1 .. n).
    int ScanRowCount() const { return m_scanRows; }
    // Writes listed record rows into the grid (ShowPresentedRecords lists
    // the records, then writes the rows it got).
    void WriteResultRows(const QList<ResultGridRow>& rows);

private:
    // Lays the scan grid out without forgetting the terms held.
    void LayOutScanGrid();

    // ---- local records (ll1)
public:
    // Lists the rows of a local-records window at the end of its load step
    // (set by the local-records commands' set-up; empty: nothing is listed).
    std::function<void()> ListLocalRecordsAtLoad;
};
