#pragma once
// SearchWindowHost: what a SearchSession asks of the search window it serves.
// The session decides; the window shows.  The window (frmqueryresult)
// implements this interface over its controls; tests implement it with a
// recorder, so the whole road from set-up to listed rows runs without
// widgets.
//
// Rows are addressed by their number in the window's list (1 is the first
// row; 0 stands for none).  Display columns and held records are the
// window's business (its rows model): the session only reads a row's
// connection, database and position, writes its numbers, and says which row
// is highlighted.
#include "search/authority_host.h"

#include <QString>

#include <optional>

class HostTreeNodes;
class ZClient;

// The commands whose enabled state the session decides.  Each stands for the
// menu item and its toolbar button together.
enum class SessionCommand {
    QueryBuilder,  // mnuQueryBuilder and the toolbar button "query"
    Search,        // mnuSearch and the toolbar button "search"
    Disconnect,    // mnuDisconnect ("关闭所有连接")
    Reconnect,     // mnuconnect and the toolbar button "connect" ("重新连接")
    NextBatch,     // mnuNextBatch and the toolbar button "butdown"
    PreviousBatch, // mnuupbatch and the toolbar button "butup"
    ViewNotify,    // the toolbar button "viewnotify"
};

// A login typed into the login dialog.
struct HostLogin {
    QString user;
    QString password;
};

// The outcome of the query dialog opened by the query command.  The session
// keeps it as its window's confirmed query: the search command, a browse's
// next page and a picked browse term read it from there, never from the
// dialog, which every window opens and which keeps whatever was confirmed in
// it last.
struct QueryDialogResult {
    bool search = false;   // the user confirmed a search
    bool scan = false;     // the user chose to browse
    QString rpn;           // the query in its plain (quoted) form
    QString display;       // its display text
    QString unicodeRpn;    // the query in its form for Unicode connections
    QString scanPoint;     // a browse: the caption of the access point browsed
    QString scanUse;       // a browse: that access point's use number
};

class SearchWindowHost {
public:
    virtual ~SearchWindowHost() = default;

    // ---- texts
    virtual void SetStatusText(const QString& text) = 0;       // the status line Textbox2
    virtual void SetBatchText(const QString& text) = 0;        // the batch box txtbatch
    virtual void SetStatusImage(const QString& iconFile) = 0;  // imgstatus: "dnet.ico" or "ravozo.ico"
    virtual void SetQueryText(const QString& text) = 0;        // the query box TextBox1
    virtual void SetCaption(const QString& text) = 0;          // the window's caption

    // ---- commands
    virtual void SetCommandEnabled(SessionCommand command, bool enabled) = 0;
    // Shows the toolbar button "defaulthost" released.
    virtual void ReleaseDefaultHostButton() = 0;
    // The window becomes a remote search window: flag_localwin cleared and the
    // menus laid out for that mode.
    virtual void SetRemoteMode() = 0;

    // ---- the rest of the program, as the window reaches it
    // Ends the program (the last step of "退出").
    virtual void EndProgram() {}

    // ---- host tree: the session holds the nodes; the window draws them.
    virtual void HostTreeChanged(const HostTreeNodes& nodes) = 0;
    // The host dialog (frmconnect) with the session's nodes as its target;
    // true when the user confirmed a choice (the dialog filled `nodes`).
    virtual bool ChooseHosts(HostTreeNodes& nodes) = 0;

    // ---- dialogs
    // The login dialog in its remote-server mode, headed by `caption` and
    // prefilled with `user`; nothing when it was cancelled.
    virtual std::optional<HostLogin> AskLogin(const QString& caption, const QString& user) = 0;
    // The query builder, shown modally.
    virtual QueryDialogResult ShowQueryDialog() = 0;

    // ---- result grid
    // The number of display columns (n_dispcols); 0 when none are configured.
    virtual int DisplayColumnCount() = 0;
    // Lays the grid out empty for records (SetupRecordGrid) and empties the
    // record view; the held rows (str_rowcells, col_records) are re-created
    // empty when `newResult` is true (a new search).
    virtual void SetupRecordGrid(bool newResult) = 0;
    // Lays the grid out empty for scan terms (SetupScanGrid).
    virtual void SetupScanGrid() = 0;
    // Lists the `count` records delivered on `client` (connection `conn`) as
    // new grid rows (ShowPresentedRecords); returns the number of rows added.
    virtual int ShowPresentedRecords(int count, ZClient& client, int conn) = 0;
    // Rows listed.
    virtual int ResultRowCount() = 0;
    // A row's connection index (-1 when the row has none), database name and
    // position text (its place in the combined result set; empty when none).
    virtual int ResultRowConnection(int row) = 0;
    virtual QString ResultRowDatabase(int row) = 0;
    virtual QString ResultRowPosition(int row) = 0;
    // Numbers a row: `shown` in column 0, `position` in the position column and
    // in the row's held texts.
    virtual void NumberResultRow(int row, int shown, int position) = 0;
    // Highlights a row and makes it current; 0 highlights none.
    virtual void HighlightRow(int row) = 0;
    // The highlighted row (0: none).
    virtual int HighlightedRow() = 0;
    // Shows the current row's record in the record view (marcshow) and lets
    // pending events run once.
    virtual void ShowCurrentRecord() = 0;
    // The connection the current browse row came on; -1 when there is no
    // current row or it is no browse row.
    virtual int CurrentScanRowConnection() = 0;

    // ---- authority lookup window (a window of another mode never sees these)
    // The authority query dialog (formtxt); nothing when it was cancelled.
    virtual std::optional<AuthorityQueryChoice> ShowAuthorityQueryDialog() { return std::nullopt; }
    // The lookup's kind (winstate) and MARC type changed with a new query:
    // the window takes them over.  False when the type's authority tags are
    // not configured (the window has said so).
    virtual bool AuthorityQueryChanged(const QString& winstate, const QString& marctype) {
        (void)winstate;
        (void)marctype;
        return true;
    }
    // The authority toolbar: the lookup's keys shown, the search keys hidden.
    virtual void SetupAuthorityToolbar() {}
    // The first connection to the authority host failed, before the lookup
    // listed anything.
    virtual void AuthorityConnectFailed() {}
    // Closes the window (a set-up that failed).
    virtual void CloseWindow() {}

    // ---- Batches and scans (a window that pages does these; the defaults
    // suit a host that lists no held rows)
    // Whether a list is laid out.
    virtual bool GridLaidOut() { return true; }
    // The text of the jump box txtjump.
    virtual QString JumpText() { return {}; }
    // Removes the held rows of connection `conn` (only those of `database`
    // when it is not ""); returns the rows kept.
    virtual int DropHeldRows(int conn, const QString& database) {
        (void)conn;
        (void)database;
        return 0;
    }
    // Lists the held rows of connection `conn` (one database or "" all) again
    // below the rows the grid shows (showdatabase); in a browse list its
    // held scan rows.
    virtual void ShowDatabase(int conn, const QString& database) {
        (void)conn;
        (void)database;
    }
    // Lays the grid out for the next page of a browse list; the terms held
    // stay readable (ScanTerm) until the page arrives.
    virtual void SetupScanPage() { SetupScanGrid(); }
    // Lists the `count` entries of a scan response on `client` (showscanresult).
    virtual void ShowScanResult(int count, ZClient& client, int conn) {
        (void)count;
        (void)client;
        (void)conn;
    }
    // The last (or first) term of connection `conn` in the browse list held.
    virtual QString ScanTerm(int conn, bool last) {
        (void)conn;
        (void)last;
        return {};
    }
};
