// SPDX-License-Identifier: GPL-3.0-or-later
// POSIX: mode bits. The umask can only take rights away, so 0600 and 0700
// hold whatever it is.
#include "OwnerOnlyFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ot {

namespace {

// Covers mode bits 077, so 0644 is tightened to 0600 and a read-only 0444 to 0400.
constexpr mode_t kGroupAndOthers = S_IRWXG | S_IRWXO;

void TakeAwayOthersRights(const QByteArray& path)
{
    struct stat st
    {
    };
    // A missing path fails stat and is left alone. The 07777 mask drops the file type bits that
    // st_mode also carries, which are no part of a mode for chmod.
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & kGroupAndOthers) != 0)
        ::chmod(path.constData(), st.st_mode & ~kGroupAndOthers & 07777);
}

} // namespace

bool MakeOwnerOnlyFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (!QDir().mkpath(parent))
            return false;
        // A failed mkdir still counts as success when the folder is there by now, for instance
        // because another process made it after the check above.
        if (::mkdir(path.constData(), S_IRWXU) != 0 && !QFileInfo(folder).isDir())
            return false;
    }
    TakeAwayOthersRights(path);
    return true;
}

bool PrepareOwnerOnlyFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the existence check and the creation one step, so true means this very call
    // made the file.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    TakeAwayOthersRights(name);
    return false;
}

bool IsOwnerOnlyFile(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 &&
           (st.st_mode & kGroupAndOthers) == 0;
}

} // namespace ot
