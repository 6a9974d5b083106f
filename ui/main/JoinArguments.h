// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace ot::ui {

// The game client's command line for joining a server: "+connect ip:port",
// and with a password (which may be empty) " +password " and the password.
// Nothing is quoted.
QString JoinArguments(const QString& ip, const QString& port,
                      const std::optional<QString>& password = std::nullopt);

// The same arguments as the list a program is started with; joined by single
// blanks it is JoinArguments.
QStringList JoinArgumentList(const QString& ip, const QString& port,
                             const std::optional<QString>& password = std::nullopt);

} // namespace ot::ui
