// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace ot {

// Shows a notification on the desktop through its notification service
// (the freedesktop one over the session bus where there is one). Returns at
// once; `unavailable` is called later on the calling thread when no
// notification could be shown (no session bus, no service, an error), so the
// caller can say it in its own window instead.
// Both texts are plain: `body` is escaped where the service reads markup.
// The notification carries the program's icon and desktop entry
// (QGuiApplication::desktopFileName()).
void ShowDesktopNotification(const QString& title, const QString& body,
                             std::function<void()> unavailable);

} // namespace ot
