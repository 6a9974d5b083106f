// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

} // namespace ot::cli
