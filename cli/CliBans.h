// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliRequest.h"
#include "CliRun.h"

#include <QString>

namespace ot::cli {

// `bans add|lift|list`: the shared ban list in the player history of the
// program folder.
//   add BLOCK [--name NAME] [--reason TEXT] [--for 30m|12h|7d | --until DATE]
//       [--server SERVER]...   BLOCK is A.B.C.D, A.B.C.D/N or A.B.*.*; each
//       SERVER (a stored name or HOST:PORT) is taken as stored now; none:
//       every stored server.
//   lift ID
//   list [--all]               the bans in force, or every one with --all
// kExitOk; kExitError for wrong words or a store that cannot be used;
// kExitNotFound when lift finds no ban in force with that id.
int RunBans(const CliRequest& request, const QString& programDir, const CliOutput& output);

} // namespace ot::cli
