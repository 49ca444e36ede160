/*
 * Holds one QLockFile from a successful TryAcquire() until Release() or destruction; m_lock stays
 * null whenever the lock is not held.
 */
#include "platform/single_instance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

SingleInstanceLock::SingleInstanceLock() = default;
SingleInstanceLock::~SingleInstanceLock() { Release(); }

QString SingleInstanceLock::LockPath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    // QLockFile makes its file but no missing folders.
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("brelmio.lock"));
}

bool SingleInstanceLock::TryAcquire() {
    // Replacing a held m_lock would destroy the old QLockFile, which unlocks.
    if (Held()) return true;
    m_lock = std::make_unique<QLockFile>(LockPath());
    // A lock is stale only when its process is gone, never by age.
    m_lock->setStaleLockTime(0);
    // Zero timeout: a refusal comes at once, also when the file cannot be created.
    if (m_lock->tryLock(0)) return true;
    m_lock.reset();
    return false;
}

bool SingleInstanceLock::Held() const { return m_lock && m_lock->isLocked(); }

void SingleInstanceLock::Release() {
    if (m_lock) m_lock->unlock();
    m_lock.reset();
}

QString SecondInstanceMessage() { return QStringLiteral("程序已经运行，不能再次装载。"); }
