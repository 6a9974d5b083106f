// SPDX-License-Identifier: GPL-3.0-or-later
#include "EventLog.h"

#include "platform/OwnerOnlyFiles.h"

#include <cstdio>

namespace ot::watch {

bool EventLog::open(const QString& path, QString* error)
{
    // Opened in a local object first: when opening fails, a log already open stays in use.
    auto file = std::make_unique<QFile>();
    bool opened = false;
    if (path == QLatin1String("-")) {
        // DontCloseHandle keeps stdout usable for the rest of the program after this QFile is
        // destroyed.
        opened = file->open(stdout, QIODevice::WriteOnly | QIODevice::Append,
                            QFileDevice::DontCloseHandle);
    } else {
        file->setFileName(path);
        // Done before the opening, so the permissions are settled before any event is written.
        PrepareOwnerOnlyFile(path);
        opened = file->open(QIODevice::WriteOnly | QIODevice::Append);
    }
    if (!opened) {
        *error =
            QStringLiteral("Cannot write the events file %1: %2").arg(path, file->errorString());
        return false;
    }
    m_file = std::move(file);
    return true;
}

bool EventLog::write(const WatchEvent& event)
{
    if (!isOpen())
        return false;
    const QByteArray line = EventJson(event) + '\n';
    // A short write and a failed flush both count as failure.
    return m_file->write(line) == line.size() && m_file->flush();
}

} // namespace ot::watch
