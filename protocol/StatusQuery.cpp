// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusQuery.h"

namespace ot {

// Forwards the query to the link, moving the callback along, and returns the link's text
// unchanged.
QString QueryStatus(ServerLink& link, const QByteArray& ip, const QByteArray& port,
                    ServerLink::StatusCallback done)
{
    return link.queryStatus(ip, port, std::move(done));
}

} // namespace ot
