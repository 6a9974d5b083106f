// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace ot {

// Converts a text to a 32-bit integer: leading blanks, an optional sign, then
// decimal digits or hexadecimal digits after "$", "x", "X", "0x" or "0X".
// Nothing may follow; an empty text or a value out of range fails.
std::optional<int> ConvertInteger(const QByteArray& text);

// "'<text>' is not a valid integer value", the error of a failed conversion.
QString NotAnIntegerMessage(const QByteArray& text);

} // namespace ot
