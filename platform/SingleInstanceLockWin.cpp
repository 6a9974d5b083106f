// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: a named mutex taken with initial ownership; the system closes it
// with the process.
#include "SingleInstanceLock.h"

#include <windows.h>

namespace ot {

SingleInstanceLock::SingleInstanceLock(const QString& name) : m_name(name) {}

SingleInstanceLock::~SingleInstanceLock()
{
    release();
}

bool SingleInstanceLock::tryAcquire()
{
    if (m_held)
        return true;
    HANDLE h = ::CreateMutexW(nullptr, TRUE, reinterpret_cast<LPCWSTR>(m_name.utf16()));
    if (!h)
        return false;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(h);
        return false;
    }
    m_handle = reinterpret_cast<long long>(h);
    m_held = true;
    return true;
}

QString SingleInstanceLock::channelName() const
{
    // Pipe names are machine-wide: the user's name keeps each user's apart.
    return m_name + QLatin1Char('_') + qEnvironmentVariable("USERNAME");
}

void SingleInstanceLock::release()
{
    if (!m_held)
        return;
    HANDLE h = reinterpret_cast<HANDLE>(m_handle);
    ::ReleaseMutex(h);
    ::CloseHandle(h);
    m_handle = -1;
    m_held = false;
}

} // namespace ot
