// SPDX-License-Identifier: GPL-3.0-or-later
// The freedesktop notification service over the session bus.
#include "DesktopNotifier.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

namespace ot {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage ServiceCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

// The call is answered later, on the calling thread.
void WhenAnswered(const QDBusMessage& call,
                  std::function<void(const QDBusPendingCallWatcher&)> answered)
{
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* done) {
                         answered(*done);
                         done->deleteLater();
                     });
}

// The body as sent to a service that reads it as markup or not.
QString NotificationBodyText(const QString& text, bool markup)
{
    if (!markup)
        return text;
    // The service reads a body as markup: a player's name such as
    // "<span size='xx-large'>" is shown as it stands.
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            escaped += QStringLiteral("&amp;");
        else if (c == u'<')
            escaped += QStringLiteral("&lt;");
        else if (c == u'>')
            escaped += QStringLiteral("&gt;");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

void ShowDesktopNotification(const QString& title, const QString& body,
                             std::function<void()> unavailable)
{
    if (!QDBusConnection::sessionBus().isConnected()) {
        // Said after the caller's own work, as an answer of the bus would be.
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(unavailable));
        return;
    }
    // Whether the body is read as markup is the service's to say; the text
    // is escaped where it is.
    WhenAnswered(ServiceCall(QStringLiteral("GetCapabilities")),
                 [title, body, unavailable](const QDBusPendingCallWatcher& capabilities) {
                     const QDBusPendingReply<QStringList> reply = capabilities;
                     if (reply.isError()) {
                         if (unavailable)
                             unavailable();
                         return;
                     }
                     const bool markup = reply.value().contains(QStringLiteral("body-markup"));
                     // The program's icon, and its desktop entry, so the desktop names the
                     // notification after the program and groups it with its windows.
                     const QString entry = QGuiApplication::desktopFileName();
                     QVariantMap hints;
                     if (!entry.isEmpty())
                         hints.insert(QStringLiteral("desktop-entry"), entry);
                     QDBusMessage call = ServiceCall(QStringLiteral("Notify"));
                     // app_name, replaces_id, app_icon, summary, body, actions, hints, timeout
                     call << QCoreApplication::applicationName() << quint32(0) << entry << title
                          << NotificationBodyText(body, markup) << QStringList() << hints
                          << qint32(-1);
                     WhenAnswered(call, [unavailable](const QDBusPendingCallWatcher& shown) {
                         const QDBusPendingReply<quint32> notified = shown;
                         if (notified.isError() && unavailable)
                             unavailable();
                     });
                 });
}

} // namespace ot
