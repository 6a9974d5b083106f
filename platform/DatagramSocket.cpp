// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatagramSocket.h"

#include <QSocketNotifier>

namespace ot {

DatagramSocket::DatagramSocket() = default;

DatagramSocket::~DatagramSocket()
{
    close();
}

bool DatagramSocket::isOpen() const
{
    return m_handle != kClosedHandle;
}

void DatagramSocket::watch(qintptr handle)
{
    m_handle = handle;
    m_notifier = std::make_unique<QSocketNotifier>(handle, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        if (m_onReadable)
            m_onReadable();
    });
}

} // namespace ot
