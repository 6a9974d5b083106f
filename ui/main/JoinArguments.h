// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ot::ui {

// The game client's arguments for joining a server: "+connect" and
// "ip:port", then with a password (which may be empty) "+password" and the
// password. Nothing is quoted. A dotted quad is written without leading
// zeros, as the address the console talks to: the game would read
// "127.0.0.010" as octal and join another server. Digits and dots that are
// no dotted quad ("127.1") give no arguments at all: the game would read
// them in a short or octal form (RefusedAddressMessage).
QStringList JoinArguments(const QString& ip, const QString& port,
                          const std::optional<QString>& password = std::nullopt);

} // namespace ot::ui
