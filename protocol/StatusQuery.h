// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ServerLink.h"

#include <QByteArray>
#include <QString>

namespace ot {

// Sends "getstatus" to ip:port on `link` and hands the first datagram of the
// answer (or an empty text when none came within the read time-out) to
// `done`. A port text that is not an integer is returned as the error and
// nothing is sent. The answer is read by ServerStatus (core/).
QString QueryStatus(ServerLink& link, const QByteArray& ip, const QByteArray& port,
                    ServerLink::StatusCallback done);

} // namespace ot
