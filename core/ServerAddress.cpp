// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerAddress.h"

#include "base/AddressText.h"
#include "base/TextHelpers.h"
#include "protocol/PeerAddress.h"

#include <algorithm>

namespace ot {

// Checks a host and a port text and builds an address from them, or says in `error` why not. The
// one-text form only splits at the colon and passes both halves on, so the two forms share their
// checks, and the first one that fails sets the message. `error` is written without a null test
// and must point to a string.
std::optional<ServerAddress> ServerAddress::parse(const QByteArray& host, const QByteArray& port,
                                                  QString* error)
{
    if (host.isEmpty() || std::any_of(host.begin(), host.end(), IsBlankChar)) {
        *error = QStringLiteral("'%1' is not a host").arg(QString::fromLatin1(host));
        return std::nullopt;
    }
    if (const QString refused = RefusedAddressMessage(host); !refused.isEmpty()) {
        *error = refused;
        return std::nullopt;
    }
    // The exchange takes the port as 16 bits; anything else would go to
    // another port without a word.
    const std::optional<quint16> number = PeerPortNumber(port, error);
    if (!number)
        return std::nullopt;
    return ServerAddress(host, *number);
}

std::optional<ServerAddress> ServerAddress::parse(const QByteArray& hostPort, QString* error)
{
    // The last colon, so a host may hold colons itself: "a:b:80" splits into "a:b" and "80".
    const qsizetype colon = hostPort.lastIndexOf(':');
    const QByteArray host = colon < 0 ? QByteArray() : hostPort.left(colon);
    // Tested before the call below so that the message quotes the whole text instead of the host
    // alone.
    if (colon < 0 || host.isEmpty() || std::any_of(host.begin(), host.end(), IsBlankChar)) {
        *error = QStringLiteral("'%1' is not HOST:PORT").arg(QString::fromLatin1(hostPort));
        return std::nullopt;
    }
    return parse(host, hostPort.mid(colon + 1), error);
}

QByteArray AddressTextOf(const QByteArray& host, const QByteArray& port)
{
    QString ignored;
    if (const std::optional<ServerAddress> address = ServerAddress::parse(host, port, &ignored))
        return address->text();
    return host + ':' + port;
}

} // namespace ot
