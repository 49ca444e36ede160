#pragma once
// SearchSession: the searching side of one search window.  It holds the
// window's Z39.50 connections (SearchConnection: one ZClient, one idle timer
// and that connection's settings and batch entries each), the host tree that
// says which database is searched on which connection, the window's result
// sets (ResultSets), and the handlers of the component's events:
//
//   set-up (default hosts, chosen hosts, local host, connect again)
//     -> Connect -> ConnectDone -> Init -> InitResponse (Initialised)
//   query command -> search command -> Search into Set1..Set8 (or Scan)
//     -> SearchResponse -> Present of the first batch
//     -> PresentResponse -> rows handed to the window, numbered
//
// The session reaches its window only through SearchWindowHost; the
// notification texts of its Init answers go to the notification service the
// window hands it.
//
// Connection states, kept in each ZClient's Tag: "" not set up, "0" no
// session, "1" initialised, "2" results present, "3" login cancelled, "-1"
// closed by the server, "-2" waiting for a reconnect to fetch one record.
//
// Elements and connections: the elements are the connections that exist (at
// least one); the connections in use are the first ConnectionCount() of them.
// A set-up builds its connections from element 0 on, removes the elements
// after them, and sizes every connection's batch entries to its databases;
// an element past the connections the last set-up built holds no host and no
// entries, so nothing reads past a table.
#include "config/host_chooser.h"
#include "search/authority_host.h"
#include "search/result_sets.h"
#include "search/search_batches.h"
#include "search/search_connection.h"
#include "search/search_tree_clicks.h"
#include "search/search_window_host.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class NotificationService;
class QTimer;
class ZClient;

// The connection states of a ZClient's Tag.
namespace ConnState {
inline const QString NotSetUp = QString();
inline const QString NoSession = QStringLiteral("0");
inline const QString Initialised = QStringLiteral("1");
inline const QString ResultsPresent = QStringLiteral("2");
inline const QString LoginCancelled = QStringLiteral("3");
inline const QString ClosedByServer = QStringLiteral("-1");
inline const QString RefetchPending = QStringLiteral("-2");
}  // namespace ConnState

// The process-wide rights word of the last accepted remote init (the text of
// the server's rights text before its first blank).
QString& RemoteInfo();

// Gives a component the proxy settings ("D3950Urodir" section "proxy"): with
// "proxy protocal" exactly "Yes" the proxy is on with server, port, user name
// and password; otherwise only ProxyEnabled is switched off.
void ApplyProxySettings(ZClient& z);

// Whether a query goes to a connection of this codec charset as it stands
// ("ucs-2", "unicode", "utf-8", "GBK", "default"); for any other (a locale
// number) its terms are converted by EncodeQueryTerms.
bool QueryGoesAsIs(const QString& charset);

// Rights level of the editor (n_remotelevel) for the digit of a server's
// rights text: "3" gives 0, "2" gives 1, "1" and "0" give 2, anything else 2.
int RemoteLevelForRights(const QString& rightsText);

// Logins typed for hosts whose password is not to be remembered: kept in
// memory for this run of the program and used like a remembered one.
void ForgetRunLogins();
// The login kept for this run for a host's settings key, if any.
std::optional<HostLogin> RunLoginFor(const QString& key);
// Keeps a login for this run for a host's settings key.
void KeepRunLogin(const QString& key, const HostLogin& login);

class SearchSession : public QObject {
    Q_OBJECT
public:
    // `notifications` checks the notification texts of the Init answers
    // (null: they are not looked at).
    explicit SearchSession(SearchWindowHost& host, NotificationService* notifications = nullptr,
                           QObject* parent = nullptr);
    ~SearchSession() override;

    // The transfer step: a present response that arrives while n_presentmode
    // is 1 or more (save, export, print) goes here instead of to the grid.
    using TransferHandler = std::function<void(SearchSession&, int conn, int count, int presentStatus)>;
    void SetTransferHandler(TransferHandler handler) { m_transfer = std::move(handler); }

    // How an association of the window ended.
    enum class ConnectionEnd {
        ClosedByUser,  // "关闭所有连接"
        TimedOut,      // the idle timer dropped it
    };
    // Told of every end of an association the session makes itself, before
    // the session changes the window's commands for it.  (Ends the server
    // or the network make reach the window as the component's events.)
    using ConnectionEndHandler = std::function<void(int conn, ConnectionEnd why)>;
    void SetConnectionEndHandler(ConnectionEndHandler handler) { m_connectionEnd = std::move(handler); }

    // Whether a request of the window is out on any of its connections (its
    // answer not yet taken).
    bool RequestOut() const;

    // The idle timers' interval (60000 ms unless a test injects a shorter one).
    void SetTimerInterval(int ms);
    int TimerInterval() const { return m_timerMs; }

    // ---- connections
    // Element i, for reading; past the elements an element that holds
    // nothing (no component, no host, no entries).
    const SearchConnection& Connection(int i) const;
    // Element i, to change; nullptr past the elements.
    SearchConnection* Element(int i);
    int ElementCount() const { return int(m_elements.size()); }
    ZClient* Client(int i) const;  // nullptr past the elements that exist
    QTimer* Timer(int i) const;
    QString State(int i) const;    // the Tag of connection i ("" past the end)
    // The connections in use (n_connections): elements 0 .. ConnectionCount() - 1.
    // The set-ups count them; the window's load sets 1, or 0 when no display
    // columns are configured.
    int ConnectionCount() const { return m_connections; }
    void SetConnectionCount(int n) { m_connections = n; }

    // ---- set-ups
    void mnucondefault_Click();   // "连接缺省主机"
    void mnuselecthost_Click();   // "选择主机和数据库"
    void mnuconlocale_Click();    // "连接本地主机"
    void mnuconnect_Click();      // "重新连接"

    // The databases of connection c, comma-separated, from the host tree.
    QString GetConnectionDatabases(int c) const;
    // The host node's text of connection c.
    QString GetConnectionHost(int c) const;

    // ---- life cycle
    void mnuDisconnect_Click();   // "关闭所有连接"
    // "退出": every listed host whose "mempasswd" is not "True" gets
    // "checkpasswd" "False", the logins kept for this run are forgotten, and
    // the window ends the program (SearchWindowHost::EndProgram).
    void mnuExit_Click();

    // ---- searching
    // The query command: the query builder, or in an authority lookup window
    // the authority query dialog, after which the window's one connection
    // connects again for the new heading query.
    void mnuQueryBuilder_Click();
    // The search command; in an authority lookup window it runs the lookup's
    // own heading query again.
    void mnuSearch_Click();
    // The window's result sets: names in use, stored queries and texts, the
    // set of the last search.
    ResultSets& Sets() { return m_sets; }
    const ResultSets& Sets() const { return m_sets; }

    // ---- component events (connected by the session; public for the window's
    // own relays and for tests)
    void OnConnectDone(int i, int errorCode, const QString& errorText);
    void OnInitResponse(int i, const QString& charsetText, const QString& infoText, int accepted, int errorCode,
                        const QString& message);
    void OnAssociationState(int i, int state);
    void OnErrorNotice(int i, int code, const QString& text);
    void OnTimer(int i);
    // `returned`: how many records came with the answer (they follow as
    // records delivered on that connection).
    void OnSearchResponse(int i, int hits, int errorCode, const QString& errorMessage, const QString& databaseHits,
                          int returned = 0);
    void OnPresentResponse(int i, int count, int presentStatus, int errorCode, const QString& errorMessage);

    // ---- the host tree
    HostTreeNodes treenodes;
    int node_batchnode = -1;  // the tree node whose records the grid lists; -1 none

    // ---- query
    // The query last confirmed in the query dialog this window opened (and
    // searched or browsed, or taken while nothing was connected yet): its
    // forms for plain and Unicode connections, its display text and, for a
    // browse, the access point browsed.  The search command searches it
    // again; a browse list's pages and picked terms go by its access point.
    // A confirmed query that goes nowhere (no connection could take it and
    // none is connecting for it) leaves the window's query, its caption,
    // query box and mode as they were.
    const QueryDialogResult& ConfirmedQuery() const { return m_query; }
    // Takes `r` as the window's confirmed query and shows it, as the query
    // command does once the query went out (for a program that drives the
    // window without its query dialog).
    void ConfirmQuery(const QueryDialogResult& r);
    // Current query in the program's postfix form.  A scan-row pick sets it
    // in the picked connection's form before the search command (the plain,
    // quoted form, or the Unicode form on a Unicode connection); a locale
    // charset's terms are converted by the command, once.
    QString str_RPN_Query;
    QString str_querytext;   // its display text
    int n_batchsize = 10;    // records per batch ("batch" "batch")
    int flag_scanmode = 0;   // -1: the last query asked for a scan
    int flag_scanrecords = 0;// -1: the user picked a scan row to search
    QString str_scanterm;    // the scan query last sent
    int n_scancols = 2;      // scan rows hold the connection index in column n_scancols + 1
    int flag_initdone = 0;   // -1 once an init response was accepted in this window
    int n_fetchpos = 0;      // record to fetch after a reconnect

    // ---- batches and rows
    int n_rows = 0;          // result rows held
    int n_rowsdone = 0;      // slot of the last row added
    QString v_hitstext;      // count text of the current batch
    int n_presentmode = 0;   // 0 browse; 1 save, 2 export, 3 print
    int flag_download = 0;   // -1 while one record is fetched for the editor
    int flag_jump = 0;       // -1 while a jump's present is pending
    int n_jumpstart = 0;     // start number of a jump's present

    // ---- window mode
    QString winstate;        // "gf_default1"/"gf_default2" in an authority lookup window

    // Whether the window is an authority lookup window.
    bool IsAuthorityWindow() const;

    // ---- authority lookup window
    QString str_authdb;    // the authority database searched
    QString str_marctype;  // the lookup's MARC type ("usmarc" or "cnmarc")
    // Connects the window's one connection (element 0) to the authority
    // host for the query in str_RPN_Query: the host tree becomes one root,
    // the host and its database; the idle timer runs at half the idle
    // interval; the state is NoSession until the init.  The accepted init
    // searches the query into "gf0" on str_authdb, and the search response
    // fetches a full batch.  False (said in the status line) when the
    // connect cannot start.  A connect that fails before the window listed
    // anything is told to the window (AuthorityConnectFailed); one that
    // fails later (重新查询, a new heading query) gives the commands back
    // and the window stays open.
    bool StartAuthoritySearch(const AuthorityHostSettings& host);

    // Tree, history and opening
    // What the host tree's clicks read, copied from the connections.
    TreeClickState TreeState() const;
    // A click on tree node `node` of a laid-out, empty grid: lists the held
    // rows through `listing`, makes the node the scope of the batch commands
    // (node_batchnode), sets the batch commands, highlights row 1 (showing
    // its record unless a browse list is shown) and writes the texts.
    TreeClickOutcome NodeClick(int node, const TreeClickListing& listing);
    // pophostprop: the state of a database leaf's connection in the status
    // line; nothing changes for a node that gives no text.
    void pophostprop(int node);
    // The sets deleted in the history dialog, in order: each is deleted on
    // every connection that deletes result sets and is not idle, then
    // forgotten in the result sets.  No answer is awaited.
    void DeleteResultSets(const QStringList& names);
    // Asks connection c once more for the record at `position` of the current
    // result set, for a new editor (the download mark flag_download is raised
    // and the present response hands the record over).  A version-2
    // connection the server closed reconnects first ("-2") and fetches after
    // its init; a failed reconnect says so and gives the commands back.  On
    // any other connection that is gone the fetch cannot go, and the window
    // says so at once.  The search and query commands stay disabled until
    // the record arrives.
    void FetchForEditing(int c, int position);
    // Whether connection c has an association that carries requests
    // (Initialised or ResultsPresent).
    bool ConnectionLive(int c) const;
    // "与服务器<host>连接已断开，请重新连接": a request cannot go on
    // `connections`.  One box for the request, each host named once (in the
    // order of the connections, joined by "、"); none for no connection.
    // The box comes with 重新连接 enabled.
    void SayConnectionsGone(const QList<int>& connections);

    // Batches and scans
    // The batch commands act on the connections of the host-tree node
    // node_batchnode (the root when none is set): "取下一批数据" drops the rows
    // it pages past and asks for the next batch, "取上一批数据" the previous
    // one, the jump asks for the batch that begins at the number typed in
    // txtjump, the refresh presents the current batch once more.  In a browse
    // list the same commands ask for the next or previous page of terms.
    void mnuNextBatch_Click();
    void mnuupbatch_Click();
    void mnuJump_Click();
    void mnurefresh_Click();
    // Asks connection `conn` for its next batch (jump 0) or, with jump -1, for
    // the batch beginning at n_jumpstart; `database` names one database of a
    // multi-database connection ("" all).  A failure (a term the
    // connection's charset cannot hold) is reported and ends this request
    // only, so a command asking several connections asks the others.
    void RequestNextBatch(int conn, int jump, const QString& database);
    // The previous batch has no handler of its own: a failure ends the
    // command that asked for it.
    void RequestPreviousBatch(int conn, const QString& database);
    // Removes held rows of a connection (one database when named); a
    // failure is reported and ends the removal only.
    void DropHeldRows(int conn, const QString& database);
    // Lists the held rows of a connection (one database when named) again.
    void showdatabase(int conn, const QString& database);
    // The previous-batch command is enabled exactly when atFirst is false,
    // the next-batch command exactly when atLast is false.
    void SetBatchButtons(bool atFirst, bool atLast);
    // Highlights grid row `row` unless it is the highlighted one (the window
    // keeps which row is highlighted: SearchWindowHost::HighlightedRow).
    void HighlightGridRow(int row);
    // Whether the grid shows a browse list (scan mode, no term picked).
    bool InScanList() const { return flag_scanmode == -1 && flag_scanrecords == 0; }
    // "返回到浏览结果": while the grid shows the records of a term picked from
    // a browse list, browses again with the scan query last sent, on every
    // connection that can browse (each in its own form), as the search
    // command's browse does.
    void backscan_Click();
    void OnScanResponse(int i, int scanStatus, int entryCount, int errorCode, const QString& errorMessage);
    void OnRecordsDelivered(int i, int count, int errorCode, const QString& errorMessage);

private:
    struct HostSetup;
    void PrepareWindow();
    bool BuildConnections(QList<HostSetup>& built);
    bool SetUpFirstConnection(int n, const QString& key, HostSetup& setup);
    void Finish(const QList<HostSetup>& built);
    void ListConnections(const QList<HostSetup>& built);
    void RemoveExtraElements();
    void EnsureElement(int n);
    int IndexOf(const ZClient* z) const;
    void RestartTimer(int i);
    void StopTimer(int i);
    // Takes `r` as the window's query (its forms, text and mode) without
    // showing it; ShowQuery shows it in the query box and the caption.
    void TakeQuery(const QueryDialogResult& r);
    void ShowQuery();
    // The search command of a search window; false when nothing went out and
    // no connection is connecting for it (the rows' counts are kept then).
    bool RunSearch();
    // `handled` counts the connections searched or connecting for the
    // search, `sent` the connections browsed; both go up as they are sent,
    // so an error part way still counts what went.
    void SearchRecordMode(int& handled);
    void SearchAuthority(int i);
    // Empties the list (its held rows too) and the count box for a new answer.
    void StartNewList();
    void AuthorityQuery();
    // Connects the lookup's connection for str_RPN_Query after the host's
    // settings are read again (the window closes when they do not hold, or
    // when `kindOk` is false: the lookup's kind could not be read).
    void ConnectForAuthorityQuery(bool kindOk);
    void SearchAuthorityAgain();
    // The browse: a scan on every connection that carries requests, `sent`
    // counting them.  One box names the connections whose association was
    // lost; one whose login the server refused is passed by without a word,
    // as the search passes it.
    void SearchScanMode(int& sent);
    // The paging commands.
    enum class Paging { Next, Previous, Jump, Refresh };
    // Whether paging command `kind` on `scope` would ask connection c for
    // something: in a browse list the page beside the terms it lists, else a
    // batch its entries still hold (the plan of the batch request says so).
    bool PagingAsks(int c, Paging kind, const BatchScope& scope);
    // Whether a paging command on `scope` goes on.  The connections of
    // `connections` it would ask for something whose association is gone
    // are said at once, in one box (SayConnectionsGone).  It goes on when a
    // connection that carries requests is asked, or when none is asked and
    // none is gone (the command then says itself that nothing is left); it
    // changes nothing when what it would ask is asked only of gone
    // connections, or when none of them carries requests.
    bool ScopeReachable(const QList<int>& connections, Paging kind, const BatchScope& scope);
    // RequestNextBatch without its handler.
    void SendNextBatch(int conn, int jump, const QString& database);
    void HandleSearchResponse(int i, int hits, int errorCode, const QString& errorMessage, const QString& databaseHits,
                              int returned);
    void PresentFirstBatch(int i, int delivered);
    void SendWaitingSearch(int i);
    // The status line of a command's connections.  A connect that failed
    // or a login that was refused (of a set-up's connect or of a reconnect
    // made for a request) is named among the failures of the command under
    // way; the answers of
    // the command's other connections (their inits, hits and counts) are
    // shown followed by every failure, so the status names each of them
    // whatever came last.  Each command that connects, searches or pages
    // starts without failures.
    QString HostAndDatabases(int i) const;  // "<host>的<databases>"
    void ForgetFailures();
    void SayFailed(int i, const QString& what);
    void SayConnectFailed(int i);  // SayFailed "连接失败"
    // A refused login of connection i: SayFailed "登录失败", then one box
    // naming the host and databases with the server's message
    // ("<host>的<databases>登录失败：<message>", or "…登录失败或没有权限"
    // when the server gave none).
    void SayLoginRefused(int i, const QString& message);
    void SayOutcome(const QString& text);
    void ShowOutcome();
    void EndWaitingRequest(int i);
    void NumberRows(int i);
    void ClearPendingMarks(int i);
    void SaveAcceptedLogin(int i);

    SearchWindowHost& m_host;
    NotificationService* m_notifications = nullptr;
    QueryDialogResult m_query;
    QList<SearchConnection*> m_elements;  // children of the session
    int m_connections = 1;
    ResultSets m_sets;
    int m_timerMs = 60000;
    TransferHandler m_transfer;
    // The connections of the command under way whose connect failed or
    // whose login was refused, as the status line names them, and the last
    // answer it showed before them.
    QStringList m_connectFailures;
    QString m_outcome;
    ConnectionEndHandler m_connectionEnd;
};
