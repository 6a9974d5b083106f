// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace ot {

// The string utility object: searches by 1-based position. It keeps no state;
// the program creates one at start and frees it at exit.
class TStringManager final
{
public:
    // Position of the first occurrence of `sub` at or after `start` (below 1
    // counts as 1); 0 when there is none, `sub` is empty or the text is
    // shorter than `start`.
    int PosFrom(const QByteArray& sub, const QByteArray& text, int start) const;

    // The text after the first occurrence of `marker` found from `start`; empty
    // when there is none.
    QByteArray TextAfterMarker(const QByteArray& marker, const QByteArray& text, int start) const;

    // The text before the n-th occurrence of `marker` (n below 1 counts as 1);
    // the whole text when there are fewer occurrences.
    QByteArray TextBeforeNth(const QByteArray& marker, const QByteArray& text, int n) const;
};

} // namespace ot
