// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliRequest.h"
#include "CliRun.h"
#include "CliTarget.h"

#include <QList>

#include <functional>

class QObject;

namespace ot::cli {

// One server a status run asks.
using StatusTarget = LabelledTarget;

// The targets of a status run in order: every stored server for --all, else
// each target as a stored server's name first (exact), then as HOST:PORT.
// The stored passwords are never read. A list that cannot be read is an
// error of the run (`error`), as is --all without any stored server.
QList<StatusTarget> ResolveStatusTargets(const CliRequest& request, QString* error);

// Queries every target at once and writes the results in order: with one
// target given, the plain status lines; with several (or --all), each block
// headed by a "server" line with its target. The exit code is the worst of
// the targets'. `parent` owns the query while it runs.
void RunStatusTargets(QObject* parent, const CliRequest& request, int readTimeout,
                      const CliOutput& output, std::function<void(int)> done);

} // namespace ot::cli
