// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ConsoleDocument.h"
#include "ServerLink.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QString>

namespace ot {

// What the console's owner does at the end of every exchange.
class ConsoleHost
{
public:
    virtual ~ConsoleHost() = default;
    virtual void scrollConsoleToEnd() = 0;
    virtual void clearCommandBox() = 0;
};

// The print prefix, the double quote and the ten digit colour codes, in the
// order they are removed from a command answer.
const QByteArrayList& ReplyCleaningList();
QByteArray CleanReply(const QByteArray& reply);

// Short date, a blank and the long time; the date alone at 00:00:00.
QString TimestampText(const QDateTime& when);

QString ErrorLineText(const QByteArray& ip, const QByteArray& port);

// The first console line of an exchange: the header line for a complete
// answer, else the error line.
QString ReplyHeadline(const CommandExchange& exchange, const QDateTime& when);

// Writes the console record of a finished exchange: header or error line,
// the highlight passes, the cleaned answer, then scrolls and empties the
// command box through `host` (which may be null).
void ShowCommandReply(ConsoleDocument& console, ConsoleHost* host, const CommandExchange& exchange,
                      const QDateTime& when = QDateTime::currentDateTime());

} // namespace ot
