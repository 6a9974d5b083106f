// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerLink.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QString>

// The text rules of a command answer, shared by the console and the command
// line: the cleaning and the first line of a record.
namespace ot {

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

} // namespace ot
