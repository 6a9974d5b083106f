// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/Packets.h"

#include <QByteArray>

namespace ot {

// The server a console is connected to, taken once when the admin connects
// (or the connect window hands it over) and never read back from what the
// window shows: every poll and command goes to this address in this mode with
// this password until the next connection replaces the whole value. What the
// server says of itself (its status, whether joining needs a password) is
// its WatchedServer's.
struct ConnectedServer
{
    QByteArray name; // the stored record's name, as the window shows it
    // The address and port as the record holds them; empty when the
    // connection was refused.
    QByteArray ip;
    QByteArray port;
    ConnectionMode mode = ConnectionMode::Rcon;
    QByteArray rconPass;
    QByteArray modPass;

    bool isRcon() const { return mode == ConnectionMode::Rcon; }
};

} // namespace ot
