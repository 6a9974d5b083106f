// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextHelpers.h"

#include <algorithm>
#include <vector>

namespace ot {

// Takes 8-bit text apart using nothing but the arguments, so calls may come in any order. The line
// and word splitters feed the searches: FilterPlayerLines keeps what IsPlayerLine accepts from
// SplitLines, and WordAfter walks the list from SplitWords. Addresses pass through IsValidIPv4
// before DottedQuadAddress packs them and PlainAddressText writes them out again. Bad input shows
// only in the result: an empty value, false, a fixed phrase or the text unchanged.
QByteArrayList SplitString(const QByteArray& separator, const QByteArray& text, int limit)
{
    QByteArrayList items;
    // The text ends at its first zero byte, as a C string would.
    const qsizetype nul = text.indexOf('\0');
    const QByteArray body = nul >= 0 ? text.left(nul) : text;
    if (body.isEmpty() || limit < 0)
        return items;
    if (separator.isEmpty()) {
        items.append(body);
        return items;
    }
    qsizetype pos = 0;
    const qsizetype end = body.size();
    while (pos < end) {
        qsizetype next = body.indexOf(separator, pos);
        // The last permitted item takes everything left, separators included: "a,b,c" with limit 2
        // gives "a" and "b,c".
        if (next < 0 || (limit > 0 && items.size() == limit - 1))
            next = end;
        items.append(body.mid(pos, next - pos));
        // Capped because the last item has no separator to step over. A separator at the very end
        // adds no empty item ("a,b," gives two), while one at the start does.
        pos = std::min(next + separator.size(), end);
    }
    return items;
}

QByteArrayList SplitWords(const QByteArray& text)
{
    QByteArrayList words;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && IsBlankChar(text[i]))
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QByteArray word;
        if (text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (text[i] == '"') {
                    // Must be tested before the closing quote, or a doubled quote would end the
                    // word early: "a""b" in quotes reads as a"b.
                    if (i + 1 < n && text[i + 1] == '"') {
                        word.append('"');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                word.append(text[i]);
                ++i;
            }
            if (!closed) {
                // No closing quote: the rest of the text without its last character.
                if (!word.isEmpty())
                    word.chop(1);
            }
        } else {
            // A quote inside a bare word is an ordinary character; it opens a quoted word only at
            // the start.
            const qsizetype start = i;
            while (i < n && !IsBlankChar(text[i]))
                ++i;
            word = text.mid(start, i - start);
        }
        // Added even when empty, so "" counts as a word. No blank is needed after a closing quote;
        // what follows it directly starts the next word.
        words.append(word);
        skipBlanks();
    }
    return words;
}

QByteArrayList SplitLines(const QByteArray& text)
{
    QByteArrayList lines;
    const qsizetype n = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.append(text.mid(start, i - start));
            // CR LF is stepped over as one break, since two would put an empty line after each
            // line. LF CR counts as two breaks.
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Only a last line without a break is still pending here.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

bool IsPlayerLine(const QByteArray& line)
{
    // Stage 1, on the raw line: long enough, and a digit (or a minus sign
    // followed by a digit) first.
    if (line.size() < 6)
        return false;
    // Six characters is the shortest possible line, 0 0 "", and that length also makes reading
    // line[1] valid.
    const bool negative = line[0] == '-';
    if (!IsDigitChar(line[negative ? 1 : 0]))
        return false;

    // Stage 2, on the trimmed line.
    qsizetype first = 0;
    // The first character is already known to be a digit or a minus sign, so trimming shortens
    // only the end and the indices below still fit.
    qsizetype last = line.size() - 1;
    while (first <= last && IsBlankChar(line[first]))
        ++first;
    while (last >= first && IsBlankChar(line[last]))
        --last;
    const QByteArray s = line.mid(first, last - first + 1);
    const qsizetype len = s.size();
    if (len == 0 || s[len - 1] != '"')
        return false;

    // Work with 0-based indices: i starts after the score's first digit.
    qsizetype i = negative ? 2 : 1;
    while (i < len && IsDigitChar(s[i]))
        ++i;
    // Exactly one blank may stand here. In -5 48 "Bob" i is 2 at this test, moves to 3 and past
    // the ping to 5, where the blank and the opening quote must follow.
    if (!(i < len - 1 && s[i] == ' ' && IsDigitChar(s[i + 1])))
        return false;
    i += 2;
    while (i < len && IsDigitChar(s[i]))
        ++i;
    return i < len - 1 && s[i] == ' ' && s[i + 1] == '"';
}

QByteArrayList FilterPlayerLines(const QByteArray& text)
{
    QByteArrayList players;
    for (const QByteArray& line : SplitLines(text)) {
        if (IsPlayerLine(line))
            players.append(line);
    }
    return players;
}

QByteArray WordAfter(const QByteArray& key, const QByteArray& text, int n)
{
    QByteArray result;
    if (n > 0) {
        const QByteArrayList words = SplitWords(text);
        int count = 0;
        // Every match counts, even one that is itself the word after an earlier match: for key "a"
        // in "a a b", n = 1 gives "a" and n = 2 gives "b".
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (words[i] != key)
                continue;
            if (++count == n) {
                result = (i == words.size() - 1) ? key + " is the last word of the string"
                                                 : words[i + 1];
                break;
            }
        }
    }
    // An n below 1, too few matches and an empty quoted word after the key all end in the same
    // phrase.
    return result.isEmpty() ? QByteArray("Not Found") : result;
}

namespace {

// Every occurrence of `entry` removed, also those that only form once a
// neighbouring one is gone, as deleting the first occurrence again and again
// would leave it; in one pass. The text is copied byte by byte and the
// copy's end is matched against the entry as it grows (a prefix-function
// automaton, its state kept per byte written): when the copy ends with the
// entry, the entry is taken off again and matching goes on from the state
// before it. Linear in the text, whatever it holds.
QByteArray RemoveEvery(const QByteArray& text, const QByteArray& entry)
{
    const qsizetype m = entry.size();
    if (text.indexOf(entry) < 0)
        return text;
    // fail[k]: the longest proper border of the entry's first k + 1 bytes.
    std::vector<qsizetype> fail(static_cast<std::size_t>(m), 0);
    for (qsizetype k = 1, b = 0; k < m; ++k) {
        while (b > 0 && entry[k] != entry[b])
            b = fail[static_cast<std::size_t>(b - 1)];
        if (entry[k] == entry[b])
            ++b;
        fail[static_cast<std::size_t>(k)] = b;
    }
    const char* in = text.constData();
    const char* want = entry.constData();
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char* kept = out.data();
    // matched[i]: how many bytes of the entry the copy's first i + 1 bytes end with.
    std::vector<qsizetype> matched(static_cast<std::size_t>(n));
    qsizetype length = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = in[i];
        qsizetype state = length > 0 ? matched[static_cast<std::size_t>(length - 1)] : 0;
        while (state > 0 && c != want[state])
            state = fail[static_cast<std::size_t>(state - 1)];
        if (c == want[state])
            ++state;
        kept[length] = c;
        matched[static_cast<std::size_t>(length)] = state;
        ++length;
        if (state == m)
            length -= m;
    }
    out.truncate(length);
    return out;
}

} // namespace

QByteArray RemoveAll(const QByteArray& text, const QByteArrayList& entries)
{
    QByteArray result = text;
    for (const QByteArray& entry : entries) {
        if (!entry.isEmpty())
            result = RemoveEvery(result, entry);
    }
    return result;
}

QByteArray TextBetween(const QByteArray& text, const QByteArray& startMarker,
                       const QByteArray& endMarker)
{
    // An empty marker would match at once wherever the search starts, so it is refused.
    if (startMarker.isEmpty() || endMarker.isEmpty())
        return {};
    const qsizetype start = text.indexOf(startMarker);
    if (start < 0)
        return {};
    const qsizetype from = start + startMarker.size();
    // Searching from behind the start marker lets both markers be the same text, such as a pair of
    // quotes.
    const qsizetype end = text.indexOf(endMarker, from);
    if (end < 0)
        return {};
    return text.mid(from, end - from);
}

bool IsValidIPv4(const QByteArray& text)
{
    int dots = 0;
    int digits = 0;
    int value = 0;
    for (const char c : text) {
        if (c == '.') {
            // An empty group is caught at the dot that ends it, so "1..2" and ".1" fail here; an
            // empty last group is left to the final test.
            if (digits == 0 || ++dots > 3)
                return false;
            digits = 0;
            value = 0;
        } else if (IsDigitChar(c)) {
            // Leading zeros count as digits: "010" passes and "0010" does not. Three digits at
            // most also keep value far from overflow.
            if (++digits > 3)
                return false;
            value = value * 10 + (c - '0');
            if (value > 255)
                return false;
        } else {
            return false;
        }
    }
    return dots == 3 && digits > 0;
}

std::optional<quint32> DottedQuadAddress(const QByteArray& text)
{
    if (!IsValidIPv4(text))
        return std::nullopt;
    // Four groups of one to three digits, each at most 255 (checked above).
    quint32 address = 0;
    quint32 group = 0;
    for (const char c : text) {
        if (c == '.') {
            address = address << 8 | group;
            group = 0;
        } else {
            group = group * 10 + static_cast<quint32>(c - '0');
        }
    }
    return address << 8 | group;
}

QByteArray PlainAddressText(const QByteArray& text)
{
    const std::optional<quint32> address = DottedQuadAddress(text);
    if (!address)
        return text;
    QByteArray out;
    // Goes from the highest byte down, the order in which DottedQuadAddress packed the groups.
    for (int shift = 24; shift >= 0; shift -= 8) {
        if (!out.isEmpty())
            out += '.';
        out += QByteArray::number((*address >> shift) & 0xFF);
    }
    return out;
}

namespace {

bool IsControlByte(unsigned char c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QByteArray EscapeControlBytes(const QByteArray& bytes, bool keepLayout)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Most text has nothing to escape: it is then shared, not copied.
    if (std::none_of(bytes.begin(), bytes.end(),
                     [](char c) { return IsControlByte(static_cast<unsigned char>(c)); }))
        return bytes;
    QByteArray out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsControlByte(c) && !(keepLayout && (c == '\n' || c == '\t'))) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += ch;
        }
    }
    return out;
}

} // namespace ot
