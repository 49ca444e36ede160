#pragma once
// SearchConnection: one Z39.50 connection of a search window (one element of
// the window's component array).  It holds the connection's ZClient and idle
// timer, what the last set-up read from its host (codec charset, Z39.50
// version, how many databases are searched on it), the idle ticks left before
// the time-out, the search that waits for a reconnect, and its batch entries.
//
// Batch entries: entry 0 stands for the connection as a whole, entry d for
// database d (1-based, in the order of the connection's database list).  A
// one-database connection keeps its batch range at 0 and its hits at 1; a
// multi-database connection keeps database d at d and its total hits at 0.
// A connection the last set-up built over n databases has the entries
// 0 .. max(n, 1); an element the last set-up did not build holds no host and
// no entries.  Every reader checks its entry: past the entries it reads 0 or
// false, and a write there is dropped.
//
// The component and the timer are the element's children: an element removed
// by a set-up goes with deleteLater, like the component whose event may have
// started that set-up.
#include "search/search_batches.h"

#include <QList>
#include <QObject>
#include <QString>

class QTimer;
class ZClient;

class SearchConnection : public QObject {
public:
    // An element that holds nothing: no component, no timer, no host.
    SearchConnection() = default;
    // An element with its component and an idle timer of `timerMs`
    // milliseconds; it holds no host until a set-up builds it.
    SearchConnection(int timerMs, QObject* parent);

    ZClient* Client() const { return m_client; }
    QTimer* Timer() const { return m_timer; }
    // The connection state kept in the component's Tag ("" without a component).
    QString State() const;

    // ---- what the set-up read from the host
    // Built by a set-up for a host of codec charset `charset` and Z39.50
    // version `version`, searching `databases` databases: four idle ticks, no
    // waiting search, every batch entry zero.
    void SetUp(const QString& charset, int version, int databases);
    // Not built by the last set-up: no host, no idle ticks, no entries.
    void Clear();
    QString Charset() const { return m_charset; }       // str_conncharset; "" when not built
    int Version() const { return m_version; }           // n_connversion: 2 or 3; 0 when not built
    int DatabaseCount() const { return m_databases; }   // n_conndbs; 1 when not built
    bool MultiDatabase() const { return m_databases > 1; }

    // ---- the login: whether the server refused the connection's last init.
    // A refused connection was never connected, so nothing of it was lost;
    // the mark holds until its next accepted init, time-out, lost
    // association or set-up.
    bool LoginRefused() const { return m_loginRefused; }
    void SetLoginRefused(bool refused) { m_loginRefused = refused; }

    // ---- idle time-out
    int IdleTicks() const { return m_idleTicks; }  // n_idleticks
    // Takes one of the ticks left; false when none is left (the time-out).
    bool TakeIdleTick();

    // ---- the search a reconnect sends once its init is accepted (in this
    // connection's own form): str_waitquery and str_waitset
    void SetWaitingSearch(const QString& query, const QString& setName);
    QString WaitingQuery() const { return m_waitQuery; }
    QString WaitingSet() const { return m_waitSet; }

    // ---- batch entries
    int EntryCount() const { return int(m_entries.size()); }
    int Hits(int e) const;              // n_hits
    void SetHits(int e, int n);
    int BatchFirst(int e) const;        // n_batchfirst: first record of the current batch
    void SetBatchFirst(int e, int n);
    int BatchLast(int e) const;         // n_batchlast: last record of the current batch
    void SetBatchLast(int e, int n);
    bool Forward(int e) const;          // flag_dbforward: a next-batch request is pending
    void SetForward(int e, bool on);
    bool Backward(int e) const;         // flag_dbbackward: a previous-batch request is pending
    void SetBackward(int e, bool on);
    // n_received: records received on the connection for the pending batch request
    // (counted for the connection as a whole: 0 without entries).
    int Received() const;
    void SetReceived(int n);
    // The batch entries as the batch arithmetic reads them, and writing its
    // ranges and marks back.
    ConnectionBatches Batches() const;
    void StoreBatches(const ConnectionBatches& t);

private:
    struct Entry {
        int hits = 0;
        int first = 0;
        int last = 0;
        bool forward = false;
        bool backward = false;
    };
    const Entry* At(int e) const { return e >= 0 && e < m_entries.size() ? &m_entries.at(e) : nullptr; }
    Entry* At(int e) { return e >= 0 && e < m_entries.size() ? &m_entries[e] : nullptr; }

    ZClient* m_client = nullptr;
    QTimer* m_timer = nullptr;
    QString m_charset;
    int m_version = 0;
    int m_databases = 1;
    int m_idleTicks = 0;
    bool m_loginRefused = false;
    QString m_waitQuery;
    QString m_waitSet;
    QList<Entry> m_entries;
    int m_received = 0;
};
