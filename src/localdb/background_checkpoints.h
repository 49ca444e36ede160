#pragma once
// While it lives, the write-ahead log of a database is copied into the
// database file by a thread of its own, woken after each commit it is told
// of, instead of by the committing thread whenever the log has grown past
// its bound.  A long run of large commits (an import) then neither waits for
// those copies nor for the file syncs that go with them.  What is committed
// is as safe as before: the log holds it until it is copied, and a copy cut
// short (a crash, a full disk) is taken up again from the log.
//
// When it goes, the thread ends (after copying what was committed last) and the
// connection's own copying is set back as it was.  On a database that is not
// a file in write-ahead-log mode it does nothing.
#include <condition_variable>
#include <mutex>
#include <thread>

class Database;
struct sqlite3;

class BackgroundCheckpoints {
public:
    explicit BackgroundCheckpoints(Database& db);
    ~BackgroundCheckpoints();
    BackgroundCheckpoints(const BackgroundCheckpoints&) = delete;
    BackgroundCheckpoints& operator=(const BackgroundCheckpoints&) = delete;

    // A transaction has been committed: the log has more to copy.
    void Committed();

private:
    void Run();

    sqlite3* m_writer = nullptr;   // the committing connection
    sqlite3* m_copier = nullptr;   // the thread's own connection
    int m_writerPages = 0;         // the writer's own bound, set back at the end
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_pending = false;
    bool m_stop = false;
    std::thread m_thread;
};
