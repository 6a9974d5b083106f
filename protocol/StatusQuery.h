// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerLink.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace ot {

class PlayerTableModel;
class StatusView;

// Sends "getstatus" to ip:port on `link` and hands the first datagram of the
// answer (or an empty text when none came within the read time-out) to
// `done`. A port text that is not an integer is returned as the error and
// nothing is sent.
QString QueryStatus(ServerLink& link, const QByteArray& ip, const QByteArray& port,
                    ServerLink::StatusCallback done);

// The status prefix and the ten digit colour codes, in the order they are
// removed from each piece of a status answer. Quotes stay: player lines are
// recognised by them.
const QByteArrayList& StatusCleaningList();

// The answer cut at backslashes, each piece cleaned and broken at its line
// breaks, so every variable name and value sits on a line of its own.
QByteArrayList StagingLines(const QByteArray& reply);
// Every line followed by CR LF.
QByteArray StagingText(const QByteArrayList& lines);

// The server variables of a status answer: the "\\name\\value" pairs of the
// line after "statusResponse", as sent (colour codes kept), in order.
QList<QPair<QByteArray, QByteArray>> StatusVariables(const QByteArray& reply);

// The three variables the displays show, looked up by name among the
// variables (names and values without colour codes; the first of a name
// counts; an empty value counts as missing). Never searched for in the whole
// answer: a server's name must not decide what is read.
struct StatusFields
{
    QByteArray map = "Not Found";       // mapname
    std::optional<QByteArray> passFlag; // g_needpass; nothing when missing
    std::optional<int> maximum;         // sv_maxclients; nothing when missing or not a number
};
StatusFields ReadStatusFields(const QByteArray& reply);

// One player line of a status answer as sent.
struct StatusPlayer
{
    int score = 0;
    int ping = 0;
    QByteArray rawName; // between the quotes, colour codes kept
};
QList<StatusPlayer> StatusPlayers(const QByteArray& answer);

// Rebuilds the table: the first line gives the header words, each further
// line one numbered row of words. Columns grow to fit the longest line; with
// no data line the table keeps one blank row.
void FillGridFromLines(const QByteArrayList& lines, PlayerTableModel& table);

// Fills the displays and the player table from a non-empty status answer:
// the map, password flag and maximum from ReadStatusFields ("Not Found" for
// a missing map or flag, " / ?" and an empty bar for an unknown maximum), the
// players from the lines after the variables. A first show sets map, password
// flag, then maximum; a poll sets the maximum first.
void ApplyStatusReply(const QByteArray& reply, bool firstShow, StatusView& view,
                      PlayerTableModel& table);

} // namespace ot
