// SPDX-License-Identifier: GPL-3.0-or-later
#include "DatagramSocket.h"

#include <QSocketNotifier>

namespace ot {

// Constructor and destructor are defined here because deleting through the unique_ptr needs
// QSocketNotifier complete.
DatagramSocket::DatagramSocket() = default;

DatagramSocket::~DatagramSocket()
{
    close();
}

bool DatagramSocket::isOpen() const
{
    return m_handle != kClosedHandle;
}

} // namespace ot
