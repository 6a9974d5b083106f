// SPDX-License-Identifier: GPL-3.0-or-later
// The freedesktop notification service over the session bus.
#include "DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace ot {

void ShowDesktopNotification(const QString& title, const QString& body,
                             std::function<void()> unavailable)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Said after the caller's own work, as an answer of the bus would be.
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(unavailable));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, timeout
    call << QCoreApplication::applicationName() << quint32(0) << QString() << title << body
         << QStringList() << QVariantMap() << qint32(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [unavailable = std::move(unavailable)](QDBusPendingCallWatcher* done) {
                         const QDBusPendingReply<quint32> reply = *done;
                         if (reply.isError() && unavailable)
                             unavailable();
                         done->deleteLater();
                     });
}

} // namespace ot
