#pragma once
// The search window.  Any number of them can be open, each in a slot of the
// frame's search-window table, its Tag holding the slot number.  One class
// serves three modes (SearchWindowMode), fixed at load: remote search, local
// records (flag_localwin -1) and authority lookup (winstate
// "gf_default1"/"gf_default2").
//
// The window holds its controls, menus and toolbar, lays them out, and shows
// what the core decides: the searching side (connections, result sets,
// batches) is a SearchSession that reaches the window through the
// SearchWindowHost interface implemented here; the rows are a SearchRows
// shown by the grid (a QTableView over SearchRowsTableModel), which also
// decides what a click or a key on them does; the menus, popups and toolbar
// keys come from the tables of search_window_commands.h, every way in
// connected once to RunItem.  Commands of other subsystems are registered in
// SearchWindowCommandRegistry() and reach the window through its
// SearchWindowContext.
//
// The implementation is split by concern:
//   frmqueryresult.cpp          construction, load, activate, unload
//   frmqueryresult_menus.cpp    menu bar, popups, toolbar, modes, dispatch, own commands
//   frmqueryresult_layout.cpp   resize rule, splitters, grid column widths
//   frmqueryresult_host.cpp     SearchWindowHost: status, rows, record view
//   frmqueryresult_events.cpp   host tree clicks, the grid's mouse and keys,
//                               opening rows, the result-set history command
//   frmqueryresult_batches.cpp  paging, held rows and browse lists
#include "search/search_window_host.h"
#include "searchwindow/search_rows.h"
#include "searchwindow/search_window_context.h"
#include "shell/ui/mdi_child_form.h"

#include <QHash>
#include <QPointer>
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
class QTableView;
class QTableWidget;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class AuthorityLookup;
class NotificationService;
class SearchRowsTableModel;
class SearchSession;

class frmqueryresult : public MdiChildForm, public SearchWindowHost, public SearchWindowContext {
    Q_OBJECT
    // The rows and the session come first and go last: the attachments of
    // other subsystems (made later, destroyed first) refer to them.
    SearchRows m_rows;
    // The notification service the window hands its conversations (null:
    // none registered when the window was made).
    NotificationService* m_notifications;
    std::unique_ptr<SearchSession> m_session;

public:
    explicit frmqueryresult(QWidget* parent = nullptr);
    ~frmqueryresult() override;

    QList<QMenu*> OwnMenus() const override;

    // ---- public interface, read and written by other windows
    // The window's current query in the program's postfix form; set by the
    // opener after the load step.  The same string the session searches with.
    QString& str_RPN_Query;
    // The mode word, set by the opener before the load step: "select" for
    // ordinary and local-records windows, "gf_default1"/"gf_default2" for an
    // authority lookup, empty for search window 1.
    QString winstate;
    // The database an authority lookup searches: the session's.
    QString& str_authdb;
    // Sort fields of the display and sort settings, last chosen first.
    QStringList col_sortfield;

    // Sets the window up as an authority lookup when winstate is
    // "gf_default1" or "gf_default2"; returns at once otherwise.  `marctype`
    // is the lookup editor's MARC type: the records found are read and
    // accepted under it.  The editor window lookupEditor is disabled
    // while it waits for the heading; settings that are incomplete are said
    // and the window closes (the heading is then marked as not found).
    void default_process(const QString& marctype);

    // ---- the authority lookup
    // The lookup toolbar: "newgf", "gfok" (disabled: accepting goes through
    // the menu item "确认") and "gfcancel" shown; the connect, query,
    // search, colour and host keys hidden.
    void SetupAuthorityToolbar() override;
    // "确认": the record in the record view gives the heading; on success
    // the window closes.
    void AcceptAuthorityHeading();
    // Marks the editor's heading as having no authority record.
    void MarkHeadingUnmatched();
    // "取消": the heading marked as not found and the window closes.
    void GiveUpLookup();
    // "新建规范记录": an authority editor on the default authority template;
    // the lookup stays as it is.
    void StartNewAuthorityRecord();
    // The lookup of an authority lookup window (null in any other window).
    AuthorityLookup* lookup() const { return m_lookup.get(); }

    // Lays the panes out for a vertical split at x twips (tree | view) and a
    // horizontal split at y twips (grid / lower panes).
    void SizeControls(int x);
    void SizeControl1(int y);
    // The smallest size of the window: 12800 x 4000 twips.
    static QSize MinimumWindowSize();

    // Shows the record of row `row` in the record view.
    void marcshow(int row);

    // ---- mode and state
    // -1 in a local-records window (set by the opener before the load step:
    // SearchWindowMode::localRecords).
    int flag_localwin = 0;
    // -1: a local-records list of the user's own records (set by the opener:
    // SearchWindowMode::ownRecords).
    int flag_ownrecords = 0;
    // The export file being written; empty after load.
    QString str_exportfile;
    int flag_lookuppending = 0;  // an authority lookup has not ended with an accepted heading
    // An authority lookup: the editor window whose heading it looks up (set
    // by the opener: SearchWindowRequest::lookupEditor; null none).
    QPointer<MdiChildForm> lookupEditor;
    int n_currecord = 0;         // held record number of the record in the record view
    int n_sortcap = 0;           // case choice of the display and sort settings
    int n_sortorder = 0;         // order choice of the display and sort settings
    int flag_pageback = 0;       // the current batch came from the previous-batch command
    int flag_sort = 0;           // the sort switch
    int flag_explain = 0;        // the field-explanation switch of the record view
    // Display columns: how many, and their captions from index 0.
    int n_dispcols() const;
    QStringList str_dispcols() const;
    // Number of connections in use.
    int n_connections() const;

    // ---- menus (captions set by SetupMenusForMode); the frame's menu bar
    // shows them while this window is the active child.  Item names are
    // command ids (search_window_commands.h).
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
    // The host tree's popup (never shown: its item runs from the right
    // button) and the grid's popup.
    QMenu* mnupop1 = nullptr;
    QAction* pophostprop = nullptr;
    QMenu* mnupop = nullptr;
    QAction* popdelete = nullptr;
    QAction* popshow = nullptr;
    QAction* popdownload = nullptr;

    // A menu item or popup item by name; null for an unknown name.
    QAction* Action(const QString& name) const;
    // The toolbar key of a name ("new", "defaulthost", ...); null for an
    // unknown key.  Keys in toolbar order: ToolbarKeys().
    QAction* Button(const QString& key) const;
    static QStringList ToolbarKeys();

    // ---- commands
    // The window's own commands by id (its dispatch table).  An id it does
    // not hold runs from SearchWindowCommandRegistry(); one nobody registered
    // says "<caption>尚不可用。" (nothing, for a command of a part of the
    // program that does not exist yet).
    QHash<QString, std::function<void()>> commands;
    // Every menu item, popup item and toolbar key runs its item here: the
    // command the item runs in the window's mode.
    void RunItem(const QString& item);
    void RunCommand(const QString& id, const QString& caption);
    void Toolbar1_ButtonClick(const QString& key);
    // Shows, hides, captions and enables the items for the window's mode.
    void SetupMenusForMode();
    void mnuNew_Click();
    void mnuClose_Click();
    void mnuEditOrigin_Click();
    void mnuFileLoad_Click();
    void mnuSettingQuery_Click();
    void mnuhelpcon_Click();
    void mnuabout_Click();
    void mnuCascade_Click();
    void mnusort_Click();
    void mnuexplain_Click();
    void mnu920_Click();
    void colorexp_Click();
    void select_Click();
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
    void EndProgram() override;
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
    int HighlightedRow() override;
    void ShowCurrentRecord() override;
    int CurrentScanRowConnection() override;
    std::optional<AuthorityQueryChoice> ShowAuthorityQueryDialog() override;
    bool AuthorityQueryChanged(const QString& winstate, const QString& marctype) override;
    void AuthorityConnectFailed() override;
    void CloseWindow() override;

    // ---- SearchWindowContext
    SearchSession& session() override { return *m_session; }
    SearchRows& rows() override { return m_rows; }
    SearchWindowMode mode() const override;
    bool ownRecords() const override { return flag_ownrecords == -1; }
    void SetOwnRecords(bool own) override { flag_ownrecords = own ? -1 : 0; }
    QString& exportFile() override { return str_exportfile; }
    void ShowRow(int row) override;
    bool ItemEnabled(const QString& item) const override;
    void SetItemEnabled(const QString& item, bool enabled) override;
    QWidget* DialogParent() override { return this; }
    NotificationService* Notifications() override { return m_notifications; }

    // The status icon shown last ("dnet.ico" or "ravozo.ico").
    QString StatusImageFile() const { return m_statusImage; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;
    void resizeEvent(QResizeEvent* event) override;
    WindowAttachments& Attachments() override { return m_attachments; }

private:
    // Reads the authority tags of the lookup's type; says so when the type
    // has none.
    bool ReadLookupTags(const QString& marctype);
    // The window goes: a pending lookup marks its heading, the editor is
    // enabled again.
    void EndLookup();
    void BuildMenus();
    void BuildToolbar();
    void BuildCommands();
    void Form_Resize();
    void ApplyColumnWidths();

    QHash<QString, QAction*> m_actions;          // menu items, popup items and menus by name
    QHash<QString, QAction*> m_buttons;          // toolbar keys by key
    QHash<QString, QList<QAction*>> m_itemWays;  // every action that stands for an item
    QString m_statusImage;

    // ---- controls
    QToolBar* Toolbar1 = nullptr;
    QLineEdit* txtbatch = nullptr;     // range of the current batch
    QLineEdit* txtjump = nullptr;      // record number to jump to
    QPushButton* cmdjump = nullptr;    // "Go"
    QLineEdit* TextBox1 = nullptr;     // display form of the current query
    QLabel* imgstatus = nullptr;       // connection status icon
    QTableView* Grid1 = nullptr;       // the rows
    SearchRowsTableModel* m_gridModel = nullptr;
    QSplitter* Image2 = nullptr;       // splitter between grid and lower panes
    QSplitter* Image1 = nullptr;       // splitter between tree and record view
    QTreeWidget* treserver = nullptr;  // hosts and databases
    QTableWidget* ListBox1 = nullptr;  // record view
    QLineEdit* Textbox2 = nullptr;     // status line
    QLabel* Picture1 = nullptr;        // bottom-right box under the status line
    QGroupBox* Frame1 = nullptr;       // colour legend "颜色说明"
    QLabel* Label1 = nullptr;          // its text
    QTimer* ColorShowTimer = nullptr;  // hides the colour legend (6 s)
    int flag_splitdrag = 0;            // a splitter drag is in progress

    // ---- tree and grid events
public:
    // The node index (into the session's tree nodes) of a tree item; -1 for none.
    int TreeNodeIndex(const QTreeWidgetItem* item) const;
    // A click on a node (null: beside the nodes); the highlight ends on the
    // node listed.
    void treserver_NodeClick(QTreeWidgetItem* item);
    // A button released over `item` (null: none).
    void treserver_MouseUp(Qt::MouseButton button, QTreeWidgetItem* item);
    // The state of the database leaf the right button was released over.
    void pophostprop_Click();
    // A mouse button on a cell of the grid (row 0: the header): what the rows
    // decide, done.
    void Grid1_MouseDown(int row, int column, Qt::MouseButton button = Qt::LeftButton);
    // Double-click or Enter on the current row: open it.
    void Grid1_DblClick();
    void mnuhistory_Click();  // "结果集"
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InstallTreeAndGridEvents();
    // The tree's highlight moved (keys, a press): the node reached is clicked.
    void treserver_CurrentChanged();
    // Highlights the tree node the grid lists and the batch commands page.
    void ShowListedNode();
    bool m_treeFollowing = false;  // the window moves the highlight itself
    bool m_treeLeftDown = false;   // the left button is down on the tree
    int m_treePointed = -1;        // the node the right button was released over
    RowClickState ClickState() const;
    void Carry(const RowDecision& decision);
    void PickScanRow(int row);
    void OpenLocalRow(int row);
    void OpenAuthorityRow(int row);
    // The record fetched for editing: logged as a download and handed to a
    // new editor; no row is added (returns 0).
    int OpenDeliveredRecord(ZClient& client, int conn);

    // ---- batches
public:
    bool GridLaidOut() override;
    QString JumpText() override;
    int DropHeldRows(int conn, const QString& database) override;
    void ShowDatabase(int conn, const QString& database) override;
    void SetupScanPage() override;
    void ShowScanResult(int count, ZClient& client, int conn) override;
    QString ScanTerm(int conn, bool last) override;

private:
    // Lays the grid out for a browse list; the held terms stay unless `forget`.
    void LayOutScanGrid(bool forget);

    std::unique_ptr<AuthorityLookup> m_lookup;
    // Last: destroyed first, while the rows and the session still stand.
    WindowAttachments m_attachments;
};
