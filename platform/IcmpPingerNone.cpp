// SPDX-License-Identifier: GPL-3.0-or-later
// Systems without an ICMP implementation here: the ping says so once.
#include "IcmpPinger.h"

#include <QTimer>

namespace ot {

struct IcmpPinger::Pending
{
};

IcmpPinger::IcmpPinger(QObject* parent) : QObject(parent)
{
    m_available = false;
    m_reason = QStringLiteral("Ping unavailable on this system");
}

IcmpPinger::~IcmpPinger() = default;

void IcmpPinger::ping(const QByteArray&, quint64)
{
    if (m_reported)
        return;
    m_reported = true;
    QTimer::singleShot(0, this, [this] { emit unavailable(m_reason); });
}

bool IcmpPinger::openSocket()
{
    return false;
}
void IcmpPinger::sendEcho(const QHostAddress&, quint64) {}
void IcmpPinger::onReadable() {}
void IcmpPinger::expire(quint16) {}

} // namespace ot
