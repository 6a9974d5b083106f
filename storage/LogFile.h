// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StorageResult.h"

#include <QByteArray>
#include <QString>

namespace ot {

// Adds `bytes` at the end of the file, creating it and its folder when
// missing. Logs only grow, so they are appended to, never replaced.
WriteResult AppendToLogFile(const QString& path, const QByteArray& bytes);

} // namespace ot
