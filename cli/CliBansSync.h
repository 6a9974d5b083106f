// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliRequest.h"
#include "CliRun.h"

#include <QString>

#include <functional>

class QObject;

namespace ot::cli {

// `bans sync`: every stored server with a stored rcon password gets the bans
// in force that are for it and loses the lifted and expired ones, through
// its chosen ban list, and the list is read back. Rounds over every server
// at once (RequestScheduler): the engine list reloaded from its file
// (rehashbans), the list read, the missing bans added and the lifted ones
// removed, the list read again. One line per server and ban: the server,
// the block and its outcome ("verified", "lifted", "refused password", "no
// answer", "not found on read-back", "still listed on read-back",
// "skipped: no stored rcon password"); each kept in the store. The exit
// status is the worst of them.
void RunBansSync(QObject* parent, const CliRequest& request, const QString& programDir,
                 int readTimeout, int answerSilence, const CliOutput& output,
                 std::function<void(int)> done);

} // namespace ot::cli
