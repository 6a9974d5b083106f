// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: an advisory lock on a file in the user's runtime folder. The kernel
// releases it when the process ends, however it ends.
#include "SingleInstanceLock.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ot {

namespace {

QString LockPath(const QString& name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QLatin1Char('/') + name + QStringLiteral(".lock");
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString& name) : m_name(name) {}

SingleInstanceLock::~SingleInstanceLock()
{
    release();
}

bool SingleInstanceLock::tryAcquire()
{
    if (m_held)
        return true;
    const QByteArray path = QFile::encodeName(LockPath(m_name));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_handle = fd;
    m_held = true;
    return true;
}

QString SingleInstanceLock::channelName() const
{
    // The user's runtime folder is the user's alone; the socket in it is too.
    QString path = LockPath(m_name);
    path.chop(int(sizeof(".lock") - 1));
    return path + QStringLiteral(".socket");
}

void SingleInstanceLock::release()
{
    if (!m_held)
        return;
    ::flock(static_cast<int>(m_handle), LOCK_UN);
    ::close(static_cast<int>(m_handle));
    m_handle = -1;
    m_held = false;
}

} // namespace ot
