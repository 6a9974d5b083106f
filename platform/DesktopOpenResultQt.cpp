// SPDX-License-Identifier: GPL-3.0-or-later
// Windows and macOS: the shell and Launch Services answer at once whether a
// program takes the document.
#include "DesktopOpenResult.h"

#include <QDesktopServices>
#include <QUrl>

namespace ot {

void OpenDocumentThen(const QString& path, std::function<void(bool)> done)
{
    done(QDesktopServices::openUrl(QUrl::fromLocalFile(path)));
}

} // namespace ot
