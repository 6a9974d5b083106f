// SPDX-License-Identifier: GPL-3.0-or-later
#include "JoinArguments.h"

#include "base/AddressText.h"
#include "base/TextHelpers.h"

namespace ot::ui {

// Builds the game client's argument list, checking the address before anything is added, so a
// refused one yields an empty list.
QStringList JoinArguments(const QString& ip, const QString& port,
                          const std::optional<QString>& password)
{
    const QByteArray bytes = ip.toLatin1();
    if (!RefusedAddressMessage(bytes).isEmpty())
        return {};
    // Text that is not a dotted quad goes into the argument as it was given.
    const QString address =
        DottedQuadAddress(bytes) ? QString::fromLatin1(PlainAddressText(bytes)) : ip;
    QStringList args{QStringLiteral("+connect"), address + QLatin1Char(':') + port};
    if (password)
        args << QStringLiteral("+password") << *password;
    return args;
}

} // namespace ot::ui
