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
    QString error; // non-empty: the target cannot be used
};

// Turns a TARGET argument into a host and port. Today TARGET is HOST:PORT;
// every form of target is resolved here and nowhere else.
CliTarget ResolveTarget(const QByteArray& target);

} // namespace ot::cli
