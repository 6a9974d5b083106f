// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Records.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace ot::cli {

// Where a request goes: the host and the port text, as the exchange takes them.
struct CliTarget
{
    QByteArray host;
    QByteArray port;
    QByteArray password; // for commands: the stored server's, or the one given
    QString error;       // non-empty: the target cannot be used
};

// One server of a run: its name as given (or stored, for --all) and where it
// points, or why it cannot be used.
struct LabelledTarget
{
    QByteArray label;
    CliTarget target;
};

// The results of a run, one per target: the answers of the targets that were
// sent, in order, and an empty result for each target that could not be used.
template <typename Result>
QList<Result> ResultsPerTarget(const QList<LabelledTarget>& targets, const QList<Result>& sent)
{
    QList<Result> results;
    qsizetype next = 0;
    for (const LabelledTarget& t : targets)
        results.append(t.target.error.isEmpty() ? sent[next++] : Result{});
    return results;
}

// Turns a HOST:PORT argument into a host and port (ServerAddress's rules;
// the port in decimal).
CliTarget ResolveTarget(const QByteArray& target);

// The one stored server named exactly `name`, or nullptr. When several share
// the name, nullptr and `error` says so, listing their addresses: a script
// must never reach one of them by chance.
const ServerRecord* FindStoredServer(const QList<ServerRecord>& servers, const QByteArray& name,
                                     QString* error);

} // namespace ot::cli
