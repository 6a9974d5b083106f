// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/AnswerSilence.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace ot {

// What an answer may grow to before it is cut: a server that floods, or
// drips a datagram now and then for ever, never holds an exchange open.
struct AnswerLimits
{
    static constexpr int kDatagrams = 1024;
    static constexpr qsizetype kBytes = 4 * 1024 * 1024;
    static constexpr int kTotalMs = 30000;

    int datagrams = kDatagrams;
    qsizetype bytes = kBytes;
    int totalMs = kTotalMs; // from the answer's first datagram
};

// Where a command's answer ends, for every engine that collects one.
//
// The first datagram is awaited for the read time-out. After each datagram
// the answer ends with a silence chosen from what the link shows:
// - a datagram whose text stops inside a line, or that is as full as the
//   server's output pieces get (the engine sends a long answer in pieces of
//   its output buffer and flushes one when the next line would not fit), says
//   more is coming: the read time-out is waited, as without quick answers;
// - after any other datagram the silence is the longest of the shortest
//   silence (the setting), the request's round trip (send to first
//   datagram) and twice the longest gap between this answer's datagrams,
//   held to the read time-out.
// A silence of 0 keeps the plain rule: the read time-out after every
// datagram. The text collected is the same either way; only its end is
// known sooner.
class AnswerEnd final
{
public:
    static constexpr int kDefaultSilenceMs = kDefaultAnswerSilenceMs;
    // A piece of at least this many bytes of text, and no smaller than the
    // answer's earlier pieces, counts as a full one.
    static constexpr qsizetype kFullPieceBytes = 900;

    // `silenceMs`: the shortest silence (0: the plain rule; otherwise held to
    // kMinAnswerSilenceMs..kMaxAnswerSilenceMs). `firstWaitMs`: the wait for the first
    // datagram. `longestMs`: the longest silence after one (the read
    // time-out; 0: the first wait).
    AnswerEnd(int silenceMs, int firstWaitMs, int longestMs = 0, AnswerLimits limits = {});

    // A stored or given silence as it is used: 0, or held to the range.
    static int SilenceFromSetting(int ms) { return AnswerSilenceInRange(ms); }

    // The shortest silence for the command a packet carries: 0 (the plain
    // rule) for a command that loads a map or runs a script (map, devmap,
    // map_restart, restart, cyclemap, exec, vstr and the like), since the
    // engine stops in the middle of such an answer for as long as the load
    // takes; `silenceMs` for any other.
    static int SilenceForPacket(const QByteArray& packet, int silenceMs);

    int firstWait() const { return m_firstWait; }

    // A datagram of the answer came `atMs` after the request went out. Returns
    // the silence that now ends the answer, in milliseconds, or -1 when the
    // answer reached a cap and is cut here (cutReason()).
    int take(const QByteArray& payload, qint64 atMs);

    // The wait returned last has passed. True when the time cap had
    // shortened it: then the answer is cut.
    bool expire();

    bool cut() const { return !m_cutReason.isEmpty(); }
    const QString& cutReason() const { return m_cutReason; }
    int datagrams() const { return m_datagrams; }

private:
    int silenceAfter(const QByteArray& text, qint64 atMs) const;

    int m_silence;
    int m_firstWait;
    int m_longest;
    AnswerLimits m_limits;
    int m_datagrams = 0;
    qsizetype m_bytes = 0;
    qint64 m_firstAt = -1;
    qint64 m_lastAt = -1;
    qint64 m_longestGap = 0;
    qsizetype m_largestPiece = 0;
    bool m_waitCapped = false;
    QString m_cutReason;
};

} // namespace ot
