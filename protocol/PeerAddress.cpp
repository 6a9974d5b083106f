// SPDX-License-Identifier: GPL-3.0-or-later
#include "PeerAddress.h"

#include "base/IntegerConversion.h"
#include "base/TextHelpers.h"

namespace ot {

// Turns port and address texts into socket values and matches a datagram's sender against them.
// PeerPortNumber writes `error` on each failure without a null check, so callers must pass a valid
// pointer.
std::optional<quint16> PeerPortNumber(const QByteArray& port, QString* error)
{
    const std::optional<int> number = ConvertInteger(port);
    if (!number) {
        *error = NotAnIntegerMessage(port);
        return std::nullopt;
    }
    // The range is checked before the cast, which would wrap 65537 to port 1.
    if (*number < 1 || *number > 65535) {
        *error = QStringLiteral("Port %1 is out of range (1 to 65535)").arg(*number);
        return std::nullopt;
    }
    return static_cast<quint16>(*number);
}

bool ParseLiteralAddress(const QByteArray& ip, QHostAddress* address)
{
    if (const std::optional<quint32> quad = DottedQuadAddress(ip)) {
        *address = QHostAddress(*quad);
        return true;
    }
    QHostAddress parsed;
    // setAddress accepts IPv6 too, hence the protocol check; `address` is untouched on failure.
    if (!parsed.setAddress(QString::fromLatin1(ip)) ||
        parsed.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    *address = parsed;
    return true;
}

bool IsFromPeer(const QHostAddress& sender, int senderPort, const QHostAddress& address,
                quint16 port)
{
    return senderPort == port && sender.isEqual(address, QHostAddress::ConvertV4MappedToIPv4);
}

} // namespace ot
