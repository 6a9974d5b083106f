// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplyText.h"

#include "base/TextHelpers.h"

#include <QLocale>

namespace ot {

// Strips a command's answer of its protocol parts and words the line shown above it. The cleaning
// list is built once, on first use, and shared from then on; ReplyHeadline() goes by the
// exchange's outcome alone.
const QByteArrayList& ReplyCleaningList()
{
    static const QByteArrayList list = [] {
        QByteArrayList l{kOobPrefix + "print\n", "\""};
        for (char d = '0'; d <= '9'; ++d)
            l.append(QByteArray("^") + d);
        return l;
    }();
    return list;
}

QByteArray CleanReply(const QByteArray& reply)
{
    return RemoveAll(reply, ReplyCleaningList());
}

QString TimestampText(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    // The comparison is exact to the millisecond, so 00:00:00.001 still gets its time.
    if (when.time() != QTime(0, 0, 0))
        text += QLatin1Char(' ') + locale.toString(when.time(), QLocale::LongFormat);
    return text;
}

QString ErrorLineText(const QByteArray& ip, const QByteArray& port)
{
    // Both values go in through one arg() call, so a "%2" inside ip is left alone instead of being
    // replaced by the port.
    return QStringLiteral("Error receiving information from server %1:%2 please try again.")
        .arg(QString::fromLatin1(ip), QString::fromLatin1(port));
}

QString ReplyHeadline(const CommandExchange& exchange, const QDateTime& when)
{
    switch (exchange.outcome) {
    case ReplyOutcome::Complete:
        return QStringLiteral("Command: ") + QString::fromLatin1(exchange.command) +
               QStringLiteral(" - ") + TimestampText(when);
    case ReplyOutcome::Incomplete:
    case ReplyOutcome::Empty:
        break;
    }
    // No answer at all is an error in both modes.
    return ErrorLineText(exchange.ip, exchange.port);
}

} // namespace ot
