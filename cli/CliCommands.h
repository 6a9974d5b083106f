// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliRequest.h"
#include "CliRun.h"
#include "CliTarget.h"

#include <QByteArray>
#include <QList>

#include <functional>

class QObject;

namespace ot::cli {

// One server a command run sends to, with its password.
using CommandTarget = LabelledTarget;

// The servers of a command run: every stored server for --all, each --target
// (a stored server's name first, then HOST:PORT), or the one TARGET. A
// password from a file (given for one TARGET only) is used for it; else a
// stored server's own. A list that cannot be read with --all is an error of
// the run.
QList<CommandTarget> ResolveCommandTargets(const CliRequest& request,
                                           const QByteArray& passwordFromFile, QString* error);

// Sends the command to every target at once (RequestScheduler) and writes
// the answers: for one TARGET, the header line on standard error and the
// cleaned answer on standard output; for several, each block headed by a
// "server" line, an "error" line for a server that failed, blocks separated
// by an empty line, in order. --json gives one object, or an array for
// several. The exit code is the worst of the targets'. `parent` owns the
// run while it lasts.
void RunCommandTargets(QObject* parent, const CliRequest& request,
                       const QByteArray& passwordFromFile, int readTimeout, int answerSilence,
                       const CliOutput& output, std::function<void(int)> done);

} // namespace ot::cli
