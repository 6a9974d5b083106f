// SPDX-License-Identifier: GPL-3.0-or-later
#include "StringManager.h"

namespace ot {

// Searches by 1-based position, with 0 for "not found". The other two methods build on PosFrom and
// subtract 1 where they cut the text.
int TStringManager::PosFrom(const QByteArray& sub, const QByteArray& text, int start) const
{
    if (start < 1)
        start = 1;
    if (text.size() < start || sub.isEmpty())
        return 0;
    const qsizetype at = text.indexOf(sub, start - 1);
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

QByteArray TStringManager::TextAfterMarker(const QByteArray& marker, const QByteArray& text,
                                           int start) const
{
    const int p = PosFrom(marker, text, start);
    if (p == 0)
        return {};
    return text.mid(p - 1 + marker.size());
}

QByteArray TStringManager::TextBeforeNth(const QByteArray& marker, const QByteArray& text,
                                         int n) const
{
    if (n < 1)
        n = 1;
    int p = 0;
    for (int k = 1; k <= n; ++k) {
        p = PosFrom(marker, text, p + 1);
        if (p == 0)
            break;
        // Moves to the marker's last byte so the next search starts behind it and matches never
        // overlap. For "--" in "a--b--c" with n = 2, p goes 2, 3, 5 and "a--b" is returned.
        if (k < n)
            p += static_cast<int>(marker.size()) - 1;
    }
    return p == 0 ? text : text.left(p - 1);
}

} // namespace ot
