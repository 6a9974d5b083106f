// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace ot {

// Text made only of digits and dots that is not a valid dotted quad ("127.1",
// "0177.0.0.1", "127.0.0.0010") is refused wherever an address is taken: the
// system's address parser reads such text in short or octal forms and would
// reach another host. The message says why; it is empty for any other text
// (valid dotted quads, host names, the empty text).
QString RefusedAddressMessage(const QByteArray& host);

} // namespace ot
