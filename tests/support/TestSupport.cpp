// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QThread>

namespace ot::test {

// Lets tests wait on the Qt event loop, feed it keys and print raw bytes. Both waits poll: they
// process events for up to 10 ms, sleep 1 ms and look again, so they can overrun their limit
// slightly. `done` is asked before the deadline, so it runs at least once even with a timeout of
// 0.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void RunFor(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

QString Printable(const QByteArray& bytes)
{
    QString out;
    for (const char c : bytes) {
        // A plain char may be signed, which would make 0x80 negative; as unsigned it is 128 and
        // prints as \x80.
        const auto u = static_cast<unsigned char>(c);
        if (u >= 32 && u < 127)
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace ot::test

void ot::test::TypeText(QObject* widget, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}
