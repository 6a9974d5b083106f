// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ot {

// A system-wide marker of a running copy, held for the whole run. The system
// drops it when the process dies, so a crashed copy never blocks the next.
class SingleInstanceLock final
{
public:
    explicit SingleInstanceLock(const QString& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // Takes the lock; false when another copy holds it or it cannot be made.
    bool tryAcquire();
    void release();
    bool isHeld() const { return m_held; }
    // Where the copy that holds the lock listens for a later start's
    // request (a local socket beside the lock, a pipe on Windows).
    QString channelName() const;

private:
    QString m_name;
    bool m_held = false;
    long long m_handle = -1; // file descriptor or HANDLE, by platform
};

} // namespace ot
