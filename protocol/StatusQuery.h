// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerLink.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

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

// Rebuilds the table: the first line gives the header words, each further
// line one numbered row of words. Columns grow to fit the longest line; with
// no data line the table keeps one blank row.
void FillGridFromLines(const QByteArrayList& lines, PlayerTableModel& table);

// Fills the displays and the player table from a non-empty status answer.
// A first show sets map, password flag, then maximum; a poll sets the
// maximum first, so a poll whose sv_maxclients is not a number leaves the map
// and the flag as they were. That conversion error is returned (and nothing
// after it runs); an empty result means success.
QString ApplyStatusReply(const QByteArray& reply, bool firstShow, StatusView& view,
                         PlayerTableModel& table);

} // namespace ot
