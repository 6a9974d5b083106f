// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliTarget.h"

#include "base/AddressText.h"
#include "base/IntegerConversion.h"
#include "base/TextHelpers.h"

#include <algorithm>

namespace ot::cli {

// Checks the host first, then the port, and stops at the first problem. Host and port are filled
// in only at the very end, so a result with an error never carries a half-usable address.
CliTarget ResolveTarget(const QByteArray& target)
{
    CliTarget result;
    // The last colon divides the two, so "a:b:27960" gives the host "a:b" and the port "27960".
    const qsizetype colon = target.lastIndexOf(':');
    const QByteArray host = colon < 0 ? QByteArray() : target.left(colon);
    if (colon < 0 || host.isEmpty() || std::any_of(host.begin(), host.end(), IsBlankChar)) {
        result.error = QStringLiteral("'%1' is not HOST:PORT").arg(QString::fromLatin1(target));
        return result;
    }
    if (const QString refused = RefusedAddressMessage(host); !refused.isEmpty()) {
        result.error = refused;
        return result;
    }
    const QByteArray port = target.mid(colon + 1);
    const std::optional<int> number = ConvertInteger(port);
    if (!number) {
        result.error = NotAnIntegerMessage(port);
        return result;
    }
    // The exchange takes the port as 16 bits; anything else would go to
    // another port without a word.
    if (*number < 1 || *number > 65535) {
        result.error = QStringLiteral("Port %1 is out of range (1 to 65535)").arg(*number);
        return result;
    }
    // The number served the checks only; the port is passed on as typed.
    result.host = host;
    result.port = port;
    return result;
}

// `error` is left alone when no server matches, which is how a caller tells an unknown name from a
// shared one. The result points to a stored record, so `servers` must outlive it.
const ServerRecord* FindStoredServer(const QList<ServerRecord>& servers, const QByteArray& name,
                                     QString* error)
{
    const QList<const ServerRecord*> found = FindServers(servers, name);
    if (found.size() < 2)
        return found.value(0, nullptr);
    QStringList addresses;
    for (const ServerRecord* server : found)
        addresses.append(QString::fromLatin1(server->IP + ':' + server->Port));
    *error = QStringLiteral("%1 stored servers are named '%2' (%3): give HOST:PORT, or give "
                            "each its own name in Tools > Manage Servers")
                 .arg(found.size())
                 .arg(QString::fromLatin1(name), addresses.join(QStringLiteral(", ")));
    return nullptr;
}

} // namespace ot::cli
