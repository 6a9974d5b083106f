// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColourCodes.h"

namespace ot {

// The kept characters act as a stack: a digit that follows a kept caret
// takes the caret away instead of being kept, which removes the nested codes
// in the same pass.

QByteArray StripColourCodes(const QByteArray& text)
{
    if (!text.contains('^'))
        return text;
    QByteArray out(text.size(), Qt::Uninitialized);
    char* const begin = out.data();
    char* end = begin;
    for (const char c : text) {
        if (c >= '0' && c <= '9' && end != begin && end[-1] == '^')
            --end;
        else
            *end++ = c;
    }
    out.truncate(end - begin);
    return out;
}

QString StripColourCodes(const QString& text)
{
    if (!text.contains(u'^'))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9' && out.endsWith(u'^'))
            out.chop(1);
        else
            out.append(c);
    }
    return out;
}

} // namespace ot
