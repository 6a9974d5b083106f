// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopNotifier.h"

#include <QCoreApplication>
#include <QTimer>

namespace ot {

// Windows: no notification service is used yet; the caller says it in its
// window.
void ShowDesktopNotification(const QString&, const QString&, std::function<void()> unavailable)
{
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(unavailable));
}

} // namespace ot
