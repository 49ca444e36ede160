#pragma once
// While it lives, a connection's commits are copied from its write-ahead log
// into the database file by a thread of its own, on a connection of its
// own, woken after each commit it is told of; the committing connection
// copies nothing itself.  A long run of large commits (an import) then
// neither waits for those copies nor for the file syncs that go with them,
// which run beside its work.  When it goes, the thread ends and the
// committing connection copies what is left (the last commits), as it would
// have.  What is committed is as safe as before: the log holds it until it
// is copied, and a copy cut short (a crash, a full disk) is taken up again
// from the log.  On a database that is not a file in write-ahead-log mode it
// does nothing.
#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;
class Database;

class DeferredCheckpoints {
public:
    explicit DeferredCheckpoints(Database& db);
    ~DeferredCheckpoints();
    DeferredCheckpoints(const DeferredCheckpoints&) = delete;
    DeferredCheckpoints& operator=(const DeferredCheckpoints&) = delete;

    // A transaction has been committed: the log has more to copy.
    void Committed();

private:
    void Run();

    sqlite3* m_writer = nullptr;  // the committing connection
    sqlite3* m_copier = nullptr;  // the thread's own connection
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;  // commits not yet copied
    bool m_stop = false;
    std::thread m_thread;
};
