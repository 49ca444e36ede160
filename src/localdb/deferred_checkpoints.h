#pragma once
// While it lives, a connection commits without copying its write-ahead log
// into the database file; when it goes, the log is copied once.  A long run
// of large commits (an import) otherwise copies the log, and syncs the file,
// after nearly every commit.  What is committed is as safe as before: the
// log holds it until it is copied, and a copy cut short (a crash, a full
// disk) is taken up again from the log.  On a database that is not a file in
// write-ahead-log mode it does nothing.
struct sqlite3;
class Database;

class DeferredCheckpoints {
public:
    explicit DeferredCheckpoints(Database& db);
    ~DeferredCheckpoints();
    DeferredCheckpoints(const DeferredCheckpoints&) = delete;
    DeferredCheckpoints& operator=(const DeferredCheckpoints&) = delete;

private:
    sqlite3* m_writer = nullptr;  // the connection whose copying waits
};
