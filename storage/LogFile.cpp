// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogFile.h"

#include "FileAccess.h"
#include "platform/OwnerOnlyFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace ot {

namespace {

detail::LogWriteFunction& WriteFunction()
{
    static detail::LogWriteFunction write;
    return write;
}

qint64 WriteOnce(QFile& file, const char* data, qint64 size)
{
    const detail::LogWriteFunction& write = WriteFunction();
    return write ? write(file, data, size) : file.write(data, size);
}

// Whether the file ends in the middle of a line: a record cut short.
bool EndsWithinLine(QFile& file)
{
    const qint64 size = file.size();
    if (size <= 0 || !file.seek(size - 1))
        return false;
    char last = '\n';
    return file.getChar(&last) && last != '\n';
}

// Writes all of `bytes`. A disk that fills up part-way takes some of them
// without a word; the next write then fails with the system's reason.
QString WriteAll(QFile& file, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        errno = 0;
        const qint64 now = WriteOnce(file, bytes.constData() + written, bytes.size() - written);
        if (now > 0) {
            written += now;
            continue;
        }
        const int reason = errno;
        if (file.error() != QFileDevice::NoError)
            return file.errorString();
        if (reason != 0)
            return QString::fromLocal8Bit(std::strerror(reason));
        return QStringLiteral("The disk is full or the file is too large.");
    }
    return {};
}

} // namespace

void detail::SetLogWriteFunction(LogWriteFunction write)
{
    WriteFunction() = std::move(write);
}

WriteResult AppendToLogFile(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!MakeOwnerOnlyFolder(folder))
        return {QStringLiteral("Unable to write to %1: the folder cannot be created.")
                    .arg(detail::FullPath(path))};
    PrepareOwnerOnlyFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered))
        return {QStringLiteral("Unable to write to %1: %2")
                    .arg(detail::FullPath(path), file.errorString())};
    const QString error = WriteAll(file, EndsWithinLine(file) ? "\r\n" + bytes : bytes);
    if (!error.isEmpty())
        return {QStringLiteral("Unable to write to %1: %2").arg(detail::FullPath(path), error)};
    return {};
}

} // namespace ot
