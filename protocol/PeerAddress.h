// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <optional>

// How a server's address and port texts become what a socket takes; shared
// by the exchange queue and the request scheduler.
namespace ot {

// The port as a number in range; the conversion error or a range error
// otherwise.
std::optional<quint16> PeerPortNumber(const QByteArray& port, QString* error);

// A dotted quad is read group by group in decimal (the system's parser would
// take a leading zero for octal); another literal IPv4 address is used as it
// is. False for anything else: that needs a name lookup.
bool ParseLiteralAddress(const QByteArray& ip, QHostAddress* address);

// True when a datagram from `sender`:`senderPort` comes from `address`:`port`.
bool IsFromPeer(const QHostAddress& sender, int senderPort, const QHostAddress& address,
                quint16 port);

} // namespace ot
