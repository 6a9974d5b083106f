// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace ot {

// Opens a document through the desktop and tells `done` whether it was shown.
// One implementation file per system.
void OpenDocumentThen(const QString& path, std::function<void(bool shown)> done);

} // namespace ot
