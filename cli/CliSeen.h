// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliRequest.h"
#include "CliRun.h"

#include <QString>

namespace ot::cli {

// `seen TEXT`: the player history of the program folder searched as the
// history window searches it (a part of a name, an address or a prefix),
// newest first. kExitOk when something was found, kExitNotFound when
// nothing was (or there is no history yet), kExitError when the history
// cannot be read. A damaged history is only reported: the windows move it
// aside when they start.
int RunSeen(const CliRequest& request, const QString& programDir, const CliOutput& output);

} // namespace ot::cli
