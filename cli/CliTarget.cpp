// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliTarget.h"

#include "core/ServerAddress.h"

namespace ot::cli {

// Turns what a user typed into a server to send to: either a parsed HOST:PORT or the one stored
// record that goes by that name. Failures come back as error text beside an empty or null result,
// so the caller has to look at both.
CliTarget ResolveTarget(const QByteArray& target)
{
    CliTarget result;
    const std::optional<ServerAddress> address = ServerAddress::parse(target, &result.error);
    if (!address)
        return result;
    result.host = address->host();
    result.port = address->portText();
    return result;
}

const ServerRecord* FindStoredServer(const QList<ServerRecord>& servers, const QByteArray& name,
                                     QString* error)
{
    const QList<const ServerRecord*> found = FindServers(servers, name);
    // No match leaves `error` untouched, so a caller can tell an unknown name (null, no text) from
    // a shared one (null with text).
    if (found.size() < 2)
        return found.value(0, nullptr);
    QStringList addresses;
    for (const ServerRecord* server : found)
        addresses.append(QString::fromLatin1(AddressTextOf(server->IP, server->Port)));
    *error = QStringLiteral("%1 stored servers are named '%2' (%3): give HOST:PORT, or give "
                            "each its own name in Tools > Manage Servers")
                 .arg(found.size())
                 .arg(QString::fromLatin1(name), addresses.join(QStringLiteral(", ")));
    return nullptr;
}

} // namespace ot::cli
