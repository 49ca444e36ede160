#pragma once
// Batch arithmetic of a search window: which records of a connection the next
// or previous batch asks for, as one Present (start and count over the first
// database taking part, ranges for the others), and how the batch tables of
// that connection move when the request is made.
//
// A connection's tables hold entries 0..dbs.  A one-database connection keeps
// its batch range at entry 0 and its hits at entry 1; a multi-database
// connection keeps database d (1-based, in the order of its database list) at
// entry d and its total hits at entry 0.  Record p of database d lies at
// H(d) + p in the combined result set, H(d) being the hits of every earlier
// database.  Counts are ints throughout: a database of 40,000 hits pages to
// its end.
//
// Also here: FindDatabasePosition and the connections a host-tree node stands
// for, which the paging, jump and refresh commands share.
#include <QList>
#include <QString>

class HostTreeNodes;

// One connection's batch tables (entries 0..max(dbs, 1)).
struct ConnectionBatches {
    int dbs = 1;            // databases searched on the connection
    QList<int> hits;        // hits
    QList<int> first;       // first record of the batch held (0: none yet)
    QList<int> last;        // last record of the batch held
    QList<bool> forward;    // flag_dbforward: the pending batch goes forward
    QList<bool> backward;   // flag_dbbackward: the pending batch goes back

    // Tables of `dbs` databases, all zero.
    static ConnectionBatches Empty(int dbs);
    bool multi() const { return dbs > 1; }
    // Hits of database d (1-based); for a one-database connection d = 1.
    int Hits(int d) const { return hits.value(d); }
    // H(d): the hits of databases 1 .. d - 1.
    int Offset(int d) const;
};

// One Present to send: records start .. start + count - 1 of the combined
// result set, then every range "(position,count)" joined by ";".
struct BatchPresent {
    bool send = false;
    int start = 0;
    int count = 0;
    QString ranges;
    bool operator==(const BatchPresent& o) const = default;
};

// Position (from 1) of `name` in the comma-separated `list`, exact and case
// sensitive, the first equal item winning; 0 when absent.  An empty list gives
// 1 for an empty name.
int FindDatabasePosition(const QString& list, const QString& name);

// The next batch of a connection, or with jumpStart >= 1 the batch that begins
// at record jumpStart of each database.  `database` names one database of a
// multi-database connection ("" all of them; ignored for one database).
// Sets the forward marks (entry 0 and each database taking part) and clears
// the backward marks; the batch positions are moved by the present response.
// Nothing is sent when no records are left.
BatchPresent PlanNextBatch(ConnectionBatches& t, int batch, int jumpStart, const QString& databases,
                           const QString& database);

// The previous batch of a connection: each entry taking part moves back one
// batch (to 1 .. batch when less than a batch lies before it) and is marked
// backward.  Nothing is sent, and nothing changes, when no entry taking part
// starts above record 1 (or the named database is absent).
BatchPresent PlanPreviousBatch(ConnectionBatches& t, int batch, const QString& databases, const QString& database);

// The connections a host-tree node stands for: the root every connection
// 0 .. connections - 1; a host node the connections of its database nodes in
// tree order, consecutive nodes of one connection counted once; a database
// node its own connection and its text as the database.
struct BatchScope {
    enum Kind { None, Root, Host, Database } kind = None;
    QList<int> connections;
    QString database;  // the node's text for a database node
};
BatchScope ScopeOfNode(const HostTreeNodes& nodes, int node, int connections);

// The number typed into the jump box: blank (nothing to do), not a number
// (digits with optional sign, decimal point, exponent and surrounding blanks,
// as the numeric test reads it), out of range (below 1 or past the largest
// int once rounded to the nearest whole number, a half to the even one), or
// the record number.
struct JumpNumber {
    enum Kind { Blank, NotNumber, OutOfRange, Ok } kind = Blank;
    int n = 0;
    bool operator==(const JumpNumber& o) const = default;
};
JumpNumber ParseJumpNumber(const QString& text);

// The scan query for a new page from `term`: the term quoted, then the
// attributes of `scanQuery` (the query last sent, from the first "/" after
// its term; its term may be quoted or hex).
QString ScanTermQuery(const QString& term, const QString& scanQuery);


// The scan query last sent in its plain form: a term sent as hex (the form of
// a Unicode connection) is read back and quoted; a quoted term stays.
QString PlainScanQuery(const QString& scanQuery);
