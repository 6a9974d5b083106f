// SPDX-License-Identifier: GPL-3.0-or-later
#include "Latin1Validator.h"

namespace ot::ui {

// Refuses any edit that would put a character above U+00FF into a field; an empty text is
// acceptable.
bool FitsInOneByte(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

QValidator::State Latin1Validator::validate(QString& input, int&) const
{
    return FitsInOneByte(input) ? Acceptable : Invalid;
}

} // namespace ot::ui
