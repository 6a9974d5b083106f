// SPDX-License-Identifier: GPL-3.0-or-later
#include "AddressText.h"

#include "TextHelpers.h"

#include <algorithm>

namespace ot {

// Lets a host through with an empty message unless it consists of digits and dots yet fails
// IsValidIPv4.
QString RefusedAddressMessage(const QByteArray& host)
{
    const bool numeric =
        std::all_of(host.begin(), host.end(), [](char c) { return c == '.' || IsDigitChar(c); });
    // all_of is true for an empty range, so the empty host needs its own test.
    if (host.isEmpty() || !numeric || IsValidIPv4(host))
        return {};
    return QStringLiteral("'%1' is not a valid IPv4 address (four groups of 1 to 3 decimal "
                          "digits, each 0 to 255)")
        .arg(QString::fromLatin1(host));
}

} // namespace ot
