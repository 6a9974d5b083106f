// SPDX-License-Identifier: GPL-3.0-or-later
#include "MaskMatch.h"

namespace ot::ui {

namespace {

// Matches a whole text against a wildcard mask without recursion. MatchesMask walks text and mask
// together and returns to the most recent star when a character fails; MatchSet handles one
// bracketed set. Both compare through Fold, which touches ASCII letters only.
char Fold(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool InRange(char c, char low, char high)
{
    // Plain char may be signed, so bytes from 0x80 up would otherwise sort below the letters.
    const auto u = static_cast<unsigned char>(c);
    return u >= static_cast<unsigned char>(low) && u <= static_cast<unsigned char>(high);
}

// Matches one text character against the set that starts at mask[at] ("[").
// Returns the index after the closing "]", or -1 when the set has none.
qsizetype MatchSet(const QByteArray& mask, qsizetype at, char c, bool* matched)
{
    qsizetype i = at + 1;
    bool negate = false;
    if (i < mask.size() && mask[i] == '!') {
        negate = true;
        ++i;
    }
    const char folded = Fold(c);
    bool hit = false;
    bool closed = false;
    while (i < mask.size()) {
        const char m = mask[i];
        if (m == ']') {
            closed = true;
            ++i;
            break;
        }
        // A "-" just before the closing bracket is an ordinary character, so "[a-]" matches a or a
        // hyphen.
        if (i + 2 < mask.size() && mask[i + 1] == '-' && mask[i + 2] != ']') {
            const char low = mask[i];
            const char high = mask[i + 2];
            // The folded test lets "[a-f]" match C. The raw test keeps ranges that folding would
            // turn round: "[Z-a]" still matches an underscore.
            if (InRange(c, low, high) || InRange(folded, Fold(low), Fold(high)))
                hit = true;
            i += 3;
        } else {
            if (Fold(m) == folded)
                hit = true;
            ++i;
        }
    }
    if (!closed)
        return -1;
    *matched = hit != negate;
    return i;
}

} // namespace

bool MatchesMask(const QByteArray& text, const QByteArray& mask)
{
    qsizetype t = 0;
    qsizetype m = 0;
    // Where to resume after the last "*": the mask position after it and the
    // text position it has swallowed up to.
    qsizetype starMask = -1;
    qsizetype starText = 0;
    while (t < text.size()) {
        if (m < mask.size()) {
            const char mc = mask[m];
            if (mc == '*') {
                starMask = ++m;
                starText = t;
                continue;
            }
            if (mc == '?') {
                ++m;
                ++t;
                continue;
            }
            if (mc == '[') {
                bool matched = false;
                const qsizetype next = MatchSet(mask, m, text[t], &matched);
                if (next >= 0) {
                    if (matched) {
                        m = next;
                        ++t;
                        continue;
                    }
                } else if (Fold(mc) == Fold(text[t])) {
                    ++m;
                    ++t;
                    continue;
                }
            } else if (Fold(mc) == Fold(text[t])) {
                ++m;
                ++t;
                continue;
            }
        }
        if (starMask < 0)
            return false;
        // The last star takes one more character and the rest of the mask is tried again. With
        // "a*bc" on "abbc" the star first takes nothing, fails at the second b, then takes the
        // first b and matches.
        m = starMask;
        t = ++starText;
    }
    // The text is used up, so only stars, which can match nothing, may remain in the mask.
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace ot::ui
