// SPDX-License-Identifier: GPL-3.0-or-later
#include "WatcherMark.h"

#include "platform/OwnerOnlyFiles.h"

#include <QFileInfo>
#include <QLockFile>

namespace ot::history {

QString WatcherMarkPath(const QString& historyPath)
{
    return historyPath + QStringLiteral(".watcher");
}

WatcherMark::WatcherMark() = default;

WatcherMark::~WatcherMark()
{
    release();
}

bool WatcherMark::take(const QString& historyPath, QString* error)
{
    release();
    auto lock = std::make_unique<QLockFile>(WatcherMarkPath(historyPath));
    // Only a process that no longer runs makes a mark stale, however long
    // the watcher has been running.
    lock->setStaleLockTime(0);
    // A window that looks at a mark left by a killed watcher holds it for a
    // moment while it clears it.
    if (!lock->tryLock(1000)) {
        qint64 pid = 0;
        QString host;
        QString program;
        if (lock->error() == QLockFile::LockFailedError &&
            lock->getLockInfo(&pid, &host, &program)) {
            *error = QStringLiteral("Another watcher (process %1) records into %2")
                         .arg(pid)
                         .arg(historyPath);
        } else {
            *error = QStringLiteral("Cannot write %1").arg(WatcherMarkPath(historyPath));
        }
        return false;
    }
    PrepareOwnerOnlyFile(WatcherMarkPath(historyPath));
    m_lock = std::move(lock);
    return true;
}

void WatcherMark::release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

bool WatcherRecordsInto(const QString& historyPath)
{
    // No mark: nothing is taken, so a watcher starting now is never kept out.
    if (!QFileInfo::exists(WatcherMarkPath(historyPath)))
        return false;
    QLockFile lock(WatcherMarkPath(historyPath));
    lock.setStaleLockTime(0);
    if (lock.tryLock(0)) {
        // Free (or left by a watcher that is gone, now cleared).
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

} // namespace ot::history
