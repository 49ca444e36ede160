#pragma once
// Only one copy of the program runs per user: a lock file in the user's
// runtime folder ($XDG_RUNTIME_DIR).  The lock dies with its process, so a
// crashed program never blocks the next start.
#include <QString>
#include <memory>

class QLockFile;

class SingleInstanceLock {
public:
    SingleInstanceLock();
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock; false when another running process holds it.
    bool TryAcquire();
    bool Held() const;
    void Release();

    // The lock file: <runtime folder>/brelmio.lock.
    static QString LockPath();

private:
    std::unique_ptr<QLockFile> m_lock;
};

// The refusal shown by a second start.
QString SecondInstanceMessage();  // "程序已经运行，不能再次装载。"
