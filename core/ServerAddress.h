// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHashFunctions>
#include <QString>

#include <optional>

namespace ot {

// Where a server is: a host (a dotted quad or a name, as given) and a port
// in range. Made only by parse(), so every address in use has passed the
// same refusals; its text form is "host:port", the port in decimal.
class ServerAddress final
{
public:
    // A host and a port text. Refused, with `error` saying why: an empty
    // host or one with blanks, digits and dots that are not a dotted quad
    // (RefusedAddressMessage), a port that is not an integer or is out of
    // 1 to 65535.
    static std::optional<ServerAddress> parse(const QByteArray& host, const QByteArray& port,
                                              QString* error);
    // "HOST:PORT", split at the last colon; the same refusals.
    static std::optional<ServerAddress> parse(const QByteArray& hostPort, QString* error);

    const QByteArray& host() const { return m_host; }
    quint16 port() const { return m_port; }
    QByteArray portText() const { return QByteArray::number(m_port); }
    QByteArray text() const { return m_host + ':' + portText(); }

    friend bool operator==(const ServerAddress& a, const ServerAddress& b)
    {
        return a.m_port == b.m_port && a.m_host == b.m_host;
    }
    friend bool operator!=(const ServerAddress& a, const ServerAddress& b) { return !(a == b); }
    friend size_t qHash(const ServerAddress& a, size_t seed = 0)
    {
        return qHashMulti(seed, a.m_host, a.m_port);
    }

private:
    ServerAddress(QByteArray host, quint16 port) : m_host(std::move(host)), m_port(port) {}

    QByteArray m_host;
    quint16 m_port = 0;
};

// The text form of a stored host and port: "host:port" of the parsed address,
// or the two texts joined as stored when they do not parse (so a bad record
// still shows what it holds).
QByteArray AddressTextOf(const QByteArray& host, const QByteArray& port);

} // namespace ot
