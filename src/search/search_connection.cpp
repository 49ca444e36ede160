/*
 * Keeps the state of one connection between set-ups and guards its batch entries. SetUp sizes the
 * entry list and Clear empties it; the accessors go through At, so an index outside the list is
 * harmless. For paging, Batches hands out a copy, a planner changes it, and StoreBatches must then
 * be called to keep the result.
 */
#include "search/search_connection.h"

#include "search/zclient.h"

#include <QTimer>

// Both children belong to this object and go with it. The timer gets its interval but is not
// started here.
SearchConnection::SearchConnection(int timerMs, QObject* parent)
    : QObject(parent), m_client(new ZClient(this)), m_timer(new QTimer(this)) {
    m_timer->setInterval(timerMs);
}

QString SearchConnection::State() const { return m_client ? m_client->Tag() : QString(); }

void SearchConnection::SetUp(const QString& charset, int version, int databases) {
    m_charset = charset;
    m_version = version;
    m_databases = databases;
    m_idleTicks = 4;
    m_loginRefused = false;
    m_waitQuery.clear();
    m_waitSet.clear();
    // A fresh list zeroes old hits, ranges and marks. Three databases give four entries, and 0 or
    // 1 give two, the same sizes ConnectionBatches::Empty makes.
    m_entries = QList<Entry>(qMax(databases, 1) + 1);
    m_received = 0;
}

void SearchConnection::Clear() {
    m_charset.clear();
    m_version = 0;
    m_databases = 1;
    m_idleTicks = 0;
    m_loginRefused = false;
    m_waitQuery.clear();
    m_waitSet.clear();
    m_entries.clear();
    m_received = 0;
}

// After a set-up four calls return true and the fifth returns false; the count never falls below
// 0.
bool SearchConnection::TakeIdleTick() {
    if (m_idleTicks <= 0) return false;
    --m_idleTicks;
    return true;
}

void SearchConnection::SetWaitingSearch(const QString& query, const QString& setName) {
    m_waitQuery = query;
    m_waitSet = setName;
}

int SearchConnection::Hits(int e) const { return At(e) ? At(e)->hits : 0; }
int SearchConnection::BatchFirst(int e) const { return At(e) ? At(e)->first : 0; }
int SearchConnection::BatchLast(int e) const { return At(e) ? At(e)->last : 0; }
bool SearchConnection::Forward(int e) const { return At(e) && At(e)->forward; }
bool SearchConnection::Backward(int e) const { return At(e) && At(e)->backward; }
int SearchConnection::Received() const { return m_entries.isEmpty() ? 0 : m_received; }

void SearchConnection::SetHits(int e, int n) {
    if (Entry* x = At(e)) x->hits = n;
}
void SearchConnection::SetBatchFirst(int e, int n) {
    if (Entry* x = At(e)) x->first = n;
}
void SearchConnection::SetBatchLast(int e, int n) {
    if (Entry* x = At(e)) x->last = n;
}
void SearchConnection::SetForward(int e, bool on) {
    if (Entry* x = At(e)) x->forward = on;
}
void SearchConnection::SetBackward(int e, bool on) {
    if (Entry* x = At(e)) x->backward = on;
}
void SearchConnection::SetReceived(int n) {
    if (!m_entries.isEmpty()) m_received = n;
}

// Without entries this still yields a valid table of zeros, because the readers return 0 or false.
ConnectionBatches SearchConnection::Batches() const {
    ConnectionBatches t = ConnectionBatches::Empty(m_databases);
    for (int k = 0; k <= t.dbs; ++k) {
        t.hits[k] = Hits(k);
        t.first[k] = BatchFirst(k);
        t.last[k] = BatchLast(k);
        t.forward[k] = Forward(k);
        t.backward[k] = Backward(k);
    }
    return t;
}

// Hits are not written back: the planners only read them, and SetHits is their way in.
void SearchConnection::StoreBatches(const ConnectionBatches& t) {
    for (int k = 0; k <= t.dbs; ++k) {
        SetBatchFirst(k, t.first.value(k));
        SetBatchLast(k, t.last.value(k));
        SetForward(k, t.forward.value(k));
        SetBackward(k, t.backward.value(k));
    }
}
