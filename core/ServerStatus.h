// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <optional>

namespace ot {

// One status answer read once: what the main window's table, the servers
// overview, the command line and the player history all take.
//
// The answer is the "statusResponse" line, the variables line
// ("\name\value..."), then one line per player: score, a blank, ping, a
// blank, the name in double quotes. The reading is bounded whatever the
// server sends: at most kMaxPlayers player lines are taken (the engine's
// MAX_CLIENTS), a player line is the three fields and nothing else, and a
// name is cut at kMaxNameBytes.
class ServerStatus final
{
public:
    static constexpr int kMaxPlayers = 64;
    static constexpr int kMaxNameBytes = 64;

    struct Player
    {
        int score = 0;
        int ping = 0;
        QByteArray sentName;  // between the quotes, colour codes kept (cut at kMaxNameBytes)
        QByteArray shownName; // sentName without colour codes (StripColourCodes)
    };

    // The answer is kept (shared, never changed): a view made with
    // QByteArray::fromRawData must outlive the reading.
    static ServerStatus parse(const QByteArray& answer);

    // Every variable as sent (names and values with their colour codes), in
    // the answer's order; made when asked for (a status line of the command
    // line needs none of them).
    QList<QPair<QByteArray, QByteArray>> variables() const;
    // The value of the first variable whose name, colour codes removed, is
    // `name`; as sent. Nothing when there is none.
    std::optional<QByteArray> variable(const QByteArray& name) const;

    // mapname, colour codes removed; nothing when missing or empty.
    const std::optional<QByteArray>& map() const { return m_map; }
    // g_needpass, colour codes removed; nothing when missing or empty.
    const std::optional<QByteArray>& passFlag() const { return m_passFlag; }
    // Whether joining needs a password: exactly when the flag is "1";
    // nothing when the server does not say.
    std::optional<bool> needsPassword() const;
    // sv_maxclients; nothing when missing, not a number, or negative.
    const std::optional<int>& maximum() const { return m_maximum; }
    // sv_hostname, colour codes removed; nothing when missing.
    const std::optional<QByteArray>& hostName() const { return m_hostName; }

    const QList<Player>& players() const { return m_players; }
    // More player lines came than kMaxPlayers; the rest were not read.
    bool playersCut() const { return m_playersCut; }

private:
    struct Span
    {
        qsizetype nameAt = 0;
        qsizetype nameSize = 0;
        qsizetype valueAt = 0;
        qsizetype valueSize = 0;
    };
    // A view of part of m_answer, valid while it is.
    QByteArray view(qsizetype at, qsizetype size) const;

    QByteArray m_answer; // shared with the caller's copy, never changed
    QList<Span> m_variables;
    std::optional<QByteArray> m_map;
    std::optional<QByteArray> m_passFlag;
    std::optional<int> m_maximum;
    std::optional<QByteArray> m_hostName;
    QList<Player> m_players;
    bool m_playersCut = false;
};

} // namespace ot
