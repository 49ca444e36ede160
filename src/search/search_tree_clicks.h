#pragma once
// The host tree's clicks: a click on the root, a host or a database lists
// again, from the rows the window already holds, the results of all
// connections, of that host or of that database, and says which batch
// commands apply and what the batch box (txtbatch) and the status line
// (Textbox2) read; a right click on a database reports its connection's
// state.  Neither sends anything to a server.
//
// The decisions are made here on a copy of what they read (TreeClickState),
// so they are tested without connections; the window lists the rows through
// TreeClickListing and shows the outcome.
#include "config/host_chooser.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What a click reads of one connection.
struct TreeConnectionInfo {
    QString state;              // the Tag of its ZClient ("2": results present)
    bool timerRunning = false;  // its idle timer is running (a request is out)
    QString hostAddress;        // HostAddress of its ZClient
    int dbs = 1;                // databases searched on it
    QString databases;          // GetConnectionDatabases: its database leaves, comma-separated
    // Its batch entries' hits and current batch ranges (the entries of
    // SearchConnection: a one-database connection keeps its hits at 1 and its
    // range at 0; a multi-database one database d at d and its total at 0).
    // Past the lists an entry reads 0.
    QList<int> hits;
    QList<int> batchFirst;
    QList<int> batchLast;
};

// What a click reads: the tree and the connections.
struct TreeClickState {
    HostTreeNodes nodes;
    QList<TreeConnectionInfo> connections;
    bool scanMode = false;  // the grid holds a browse list (scan, no term picked)
};

// The window's side of a click.
struct TreeClickListing {
    // Appends the held rows of connection `conn` (only database `db` when it
    // is not empty) to the freshly laid-out grid (showdatabase).
    std::function<void(int conn, const QString& db)> showDatabase;
    // The number of rows listed (0 while row 1 is still empty).
    std::function<int()> listedRows;
};

struct TreeClickOutcome {
    bool setBatchButtons = false;  // SetBatchButtons(atFirst, atLast) applies
    bool atFirst = true;           // no listed database has records before its batch
    bool atLast = true;            // none has records after it
    bool showFirstRow = false;     // highlight row 1 (and show its record in record mode)
    QString batchText;             // txtbatch
    QString statusText;            // Textbox2
};

// A click on `node` (an index into state.nodes): lists through `listing` and
// returns what the window shows.  The window lays its grid out empty before
// the call and ignores clicks while its search command is disabled.
TreeClickOutcome NodeClick(const TreeClickState& state, int node, const TreeClickListing& listing);

// The status text of a right click on `node`: the state of the database
// leaf's connection.  Nothing when the tree holds only its root, when the
// node has children, or when the state gives no text (the status line keeps
// its text).
std::optional<QString> HostStateText(const TreeClickState& state, int node);

// The 1-based position of a database leaf among its host node's children:
// that of the first child with the same text; 0 when none has it.
int LeafPosition(const HostTreeNodes& nodes, int leaf);
