// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleLineValidator.h"

#include "Latin1Validator.h"

namespace ot::ui {

namespace {

bool IsLineBreak(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

} // namespace

bool SingleLineValidator::hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

QValidator::State SingleLineValidator::validate(QString& input, int& pos) const
{
    // The cursor stands right after what was typed or pasted: breaks there
    // are the pasted line's own end.
    int end = std::clamp(pos, 0, int(input.size()));
    int start = end;
    while (start > 0 && IsLineBreak(input[start - 1]))
        --start;
    if (start < end) {
        input.remove(start, end - start);
        pos = start;
    }
    if (hasLineBreak(input)) {
        if (m_onRefused)
            m_onRefused();
        return Invalid;
    }
    return Latin1Validator().validate(input, pos);
}

} // namespace ot::ui
