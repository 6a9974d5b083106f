// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace ot {

enum class ConnectionMode
{
    Rcon,
    Moderator
};

// The verdict on a collected reply.
enum class ReplyOutcome
{
    Complete,
    Incomplete,
    Empty
};

// Every out-of-band packet starts with four 0xFF bytes.
inline const QByteArray kOobPrefix = QByteArray(4, '\xFF');

// "rcon <password> <command>" or "mod <password> <command>" after the prefix;
// password and command are copied as they are.
// How the two kinds of answer begin.
inline const QByteArray kPrintAnswerPrefix = kOobPrefix + "print";
inline const QByteArray kStatusAnswerPrefix = kOobPrefix + "statusResponse";

QByteArray BuildCommandPacket(ConnectionMode mode, const QByteArray& password,
                              const QByteArray& command);

QByteArray BuildStatusQueryPacket();

// Empty when nothing was collected, Complete when the last byte is a line
// feed, Incomplete otherwise.
ReplyOutcome JudgeReply(const QByteArray& reply);
// The same for a reply whose collection may have been cut at a cap
// (`cut` non-empty): a cut reply is never Complete.
ReplyOutcome JudgeCollectedReply(const QByteArray& reply, const QString& cut);

const char* OutcomeName(ReplyOutcome outcome);

} // namespace ot
