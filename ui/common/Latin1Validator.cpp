// SPDX-License-Identifier: GPL-3.0-or-later
#include "Latin1Validator.h"

namespace ot::ui {

QValidator::State Latin1Validator::validate(QString& input, int&) const
{
    for (const QChar c : input) {
        if (c.unicode() > 0xFF)
            return Invalid;
    }
    return Acceptable;
}

} // namespace ot::ui
