// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Records.h"

#include <QByteArray>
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

// Turns a HOST:PORT argument into a host and port.
CliTarget ResolveTarget(const QByteArray& target);

// The one stored server named exactly `name`, or nullptr. When several share
// the name, nullptr and `error` says so, listing their addresses: a script
// must never reach one of them by chance.
const ServerRecord* FindStoredServer(const QList<ServerRecord>& servers, const QByteArray& name,
                                     QString* error);

} // namespace ot::cli
