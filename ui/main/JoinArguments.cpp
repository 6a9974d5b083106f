// SPDX-License-Identifier: GPL-3.0-or-later
#include "JoinArguments.h"

namespace ot::ui {

QStringList JoinArgumentList(const QString& ip, const QString& port,
                             const std::optional<QString>& password)
{
    QStringList args{QStringLiteral("+connect"), ip + QLatin1Char(':') + port};
    if (password)
        args << QStringLiteral("+password") << *password;
    return args;
}

QString JoinArguments(const QString& ip, const QString& port,
                      const std::optional<QString>& password)
{
    return JoinArgumentList(ip, port, password).join(QLatin1Char(' '));
}

} // namespace ot::ui
