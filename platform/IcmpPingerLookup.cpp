// SPDX-License-Identifier: GPL-3.0-or-later
// The name lookup before an echo and the start of an echo, shared by every
// system that sends echoes.
#include "IcmpPinger.h"

#include "base/AddressText.h"
#include "base/TextHelpers.h"

#include <QHostInfo>

namespace ot {

void IcmpPinger::ping(const QByteArray& host, quint64 tag)
{
    const QString name = QString::fromLatin1(host);
    auto failed = [this, name, tag] {
        emit lookupFailed(QStringLiteral("Unknown Host '%1'").arg(name), tag);
    };
    if (const std::optional<quint32> quad = DottedQuadAddress(host)) {
        sendEcho(QHostAddress(*quad), tag);
        return;
    }
    // Digits and dots that are not a valid dotted quad name no host: no
    // resolver is asked about them.
    if (const QString refused = RefusedAddressMessage(host); !refused.isEmpty()) {
        emit lookupFailed(refused, tag);
        return;
    }
    QHostAddress literal;
    if (name.trimmed().isEmpty() ||
        (literal.setAddress(name) && literal.protocol() != QAbstractSocket::IPv4Protocol)) {
        failed();
        return;
    }
    if (literal.protocol() == QAbstractSocket::IPv4Protocol) {
        sendEcho(literal, tag);
        return;
    }
    QHostInfo::lookupHost(name, this, [this, failed, tag](const QHostInfo& info) {
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                sendEcho(a, tag);
                return;
            }
        }
        failed();
    });
}

std::optional<quint16> IcmpPinger::startEcho()
{
    if (!openSocket()) {
        if (!m_reported) {
            m_reported = true;
            emit unavailable(m_reason);
        }
        return std::nullopt;
    }
    const quint16 sequence = m_nextSequence++;
    if (m_nextSequence == 0)
        m_nextSequence = 1;
    return sequence;
}

} // namespace ot
