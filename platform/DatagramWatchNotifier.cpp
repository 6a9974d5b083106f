// SPDX-License-Identifier: GPL-3.0-or-later
// Each socket has a notifier of its own.
#include "DatagramSocket.h"

#include <QSocketNotifier>

namespace ot {

void DatagramSocket::watch(qintptr handle)
{
    m_handle = handle;
    m_notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { readable(); });
}

void DatagramSocket::unwatch()
{
    m_notifier.reset();
}

} // namespace ot
