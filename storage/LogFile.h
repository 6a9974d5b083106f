// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StorageResult.h"

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

namespace ot {

// Adds `bytes` at the end of the file, creating it and its folder when
// missing. Logs only grow, so they are appended to, never replaced. The
// file and its folder are for the user alone. What is added starts on a
// line of its own, even after a record that a full disk cut short; a failed
// write reports the system's reason.
WriteResult AppendToLogFile(const QString& path, const QByteArray& bytes);

namespace detail {

// One write of AppendToLogFile: the bytes written, or -1 with the reason in
// errno or in the file's error. Tests put a disk that fills up in its place;
// an empty function goes back to QFile::write.
using LogWriteFunction = std::function<qint64(QFile& file, const char* data, qint64 size)>;
void SetLogWriteFunction(LogWriteFunction write);

} // namespace detail

} // namespace ot
