// SPDX-License-Identifier: GPL-3.0-or-later
#include "AnswerEnd.h"

#include "Packets.h"

#include <QByteArrayList>

#include <algorithm>

namespace ot {

namespace {

// Chooses, after each datagram, how long a silence must last to end the answer. take() asks
// silenceAfter() for that wait, records the datagram and then applies the caps; once the wait has
// passed, expire() tells a plain end from one forced by the time cap. SilenceForPacket() is used
// before that, to pick the setting from the command's first word.
const QByteArray kPrintLine = kPrintAnswerPrefix + '\n';

QByteArray PieceText(const QByteArray& payload)
{
    return payload.startsWith(kPrintLine) ? payload.mid(kPrintLine.size()) : payload;
}

// The command of an "rcon PASSWORD COMMAND" or "mod PASSWORD COMMAND" packet.
QByteArray PacketCommand(const QByteArray& packet)
{
    if (!packet.startsWith(kOobPrefix))
        return {};
    const qsizetype verbEnd = packet.indexOf(' ', kOobPrefix.size());
    const qsizetype passwordEnd = verbEnd < 0 ? -1 : packet.indexOf(' ', verbEnd + 1);
    return passwordEnd < 0 ? QByteArray() : packet.mid(passwordEnd + 1);
}

bool LoadsAMap(const QByteArray& command)
{
    static const QByteArrayList kLoading{"map",         "devmap",  "spmap",    "spdevmap",
                                         "map_restart", "restart", "cyclemap", "exec",
                                         "vstr",        "reload",  "nextmap"};
    // Reduced to the bare lower-case first word: "/Map_Restart 5" becomes "map_restart" and
    // matches the list.
    QByteArray word = command.trimmed();
    while (word.startsWith('/') || word.startsWith('\\'))
        word.remove(0, 1);
    const qsizetype end = word.indexOf(' ');
    word = (end < 0 ? word : word.left(end)).toLower();
    return kLoading.contains(word);
}

} // namespace

int AnswerEnd::SilenceForPacket(const QByteArray& packet, int silenceMs)
{
    return LoadsAMap(PacketCommand(packet)) ? 0 : silenceMs;
}

AnswerEnd::AnswerEnd(int silenceMs, int firstWaitMs, int longestMs, AnswerLimits limits)
    : m_silence(SilenceFromSetting(silenceMs)), m_firstWait(std::max(1, firstWaitMs)),
      m_longest(longestMs > 0 ? longestMs : m_firstWait), m_limits(limits)
{
    m_silence = std::min(m_silence, m_longest);
}

int AnswerEnd::take(const QByteArray& payload, qint64 atMs)
{
    const QByteArray text = PieceText(payload);
    // Asked before the fields below change, since the new piece is compared with the earlier ones
    // and its gap is measured from the previous arrival.
    const int silence = silenceAfter(text, atMs);
    if (m_firstAt < 0)
        m_firstAt = atMs;
    else
        m_longestGap = std::max(m_longestGap, atMs - m_lastAt);
    m_lastAt = atMs;
    m_largestPiece = std::max(m_largestPiece, text.size());
    m_bytes += payload.size();
    ++m_datagrams;
    if (m_datagrams >= m_limits.datagrams) {
        m_cutReason = QStringLiteral("The answer was cut at %1 datagrams.").arg(m_datagrams);
        return -1;
    }
    if (m_bytes >= m_limits.bytes) {
        m_cutReason = QStringLiteral("The answer was cut at %1 bytes.").arg(m_bytes);
        return -1;
    }
    const qint64 left = m_firstAt + m_limits.totalMs - atMs;
    if (left <= 0) {
        m_waitCapped = true;
        expire();
        return -1;
    }
    // With the first datagram at 200 ms and a cap of 30000, one at 30100 leaves 100 ms: a silence
    // of 300 is shortened to 100 and marked as capped for expire().
    m_waitCapped = left < silence;
    return m_waitCapped ? static_cast<int>(left) : silence;
}

int AnswerEnd::silenceAfter(const QByteArray& text, qint64 atMs) const
{
    if (m_silence == 0)
        return m_longest;
    // For the first piece m_largestPiece is still 0, so the fixed size alone decides.
    const bool goesOn =
        !text.endsWith('\n') || (text.size() >= kFullPieceBytes && text.size() >= m_largestPiece);
    if (goesOn)
        return m_longest;
    const qint64 roundTrip = m_firstAt < 0 ? atMs : m_firstAt;
    // The gap just seen counts too. With m_silence 300, a first datagram at 80 ms and the second
    // at 280, the gap is 200 and the silence becomes 400, unless m_longest is lower.
    const qint64 gap = m_lastAt < 0 ? 0 : std::max(m_longestGap, atMs - m_lastAt);
    const qint64 silence = std::max<qint64>({m_silence, roundTrip, 2 * gap});
    return static_cast<int>(std::min<qint64>(silence, m_longest));
}

bool AnswerEnd::expire()
{
    // A silence that passed in full ended the answer, however late its timer.
    if (!m_waitCapped)
        return false;
    m_cutReason = QStringLiteral("The answer was cut: it was still coming %1 s after its first "
                                 "datagram.")
                      .arg(m_limits.totalMs / 1000.0);
    return true;
}

} // namespace ot
