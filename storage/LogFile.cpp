// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogFile.h"

#include "FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ot {

WriteResult AppendToLogFile(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return {QStringLiteral("Unable to write to %1: the folder cannot be created.")
                    .arg(detail::FullPath(path))};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return {QStringLiteral("Unable to write to %1: %2")
                    .arg(detail::FullPath(path), file.errorString())};
    if (file.write(bytes) != bytes.size())
        return {QStringLiteral("Unable to write to %1: %2")
                    .arg(detail::FullPath(path), file.errorString())};
    return {};
}

} // namespace ot
