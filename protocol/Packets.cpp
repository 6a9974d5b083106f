// SPDX-License-Identifier: GPL-3.0-or-later
#include "Packets.h"

namespace ot {

// Builds the two request packets and turns a collected reply into a verdict, keeping no state.
// JudgeCollectedReply starts from JudgeReply's verdict, and OutcomeName puts it into text.
QByteArray BuildCommandPacket(ConnectionMode mode, const QByteArray& password,
                              const QByteArray& command)
{
    QByteArray packet = kOobPrefix;
    packet += mode == ConnectionMode::Rcon ? "rcon " : "mod ";
    packet += password;
    packet += ' ';
    packet += command;
    return packet;
}

QByteArray BuildStatusQueryPacket()
{
    return kOobPrefix + "getstatus";
}

ReplyOutcome JudgeReply(const QByteArray& reply)
{
    if (reply.isEmpty())
        return ReplyOutcome::Empty;
    return reply.endsWith('\n') ? ReplyOutcome::Complete : ReplyOutcome::Incomplete;
}

ReplyOutcome JudgeCollectedReply(const QByteArray& reply, const QString& cut)
{
    const ReplyOutcome outcome = JudgeReply(reply);
    // A cut can fall right after a line feed, so the last byte proves nothing then. An empty reply
    // stays Empty, cut or not.
    return outcome == ReplyOutcome::Complete && !cut.isEmpty() ? ReplyOutcome::Incomplete : outcome;
}

const char* OutcomeName(ReplyOutcome outcome)
{
    switch (outcome) {
    case ReplyOutcome::Complete:
        return "Complete";
    case ReplyOutcome::Incomplete:
        return "Incomplete";
    case ReplyOutcome::Empty:
        break;
    }
    return "Empty";
}

} // namespace ot
