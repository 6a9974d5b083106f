// SPDX-License-Identifier: GPL-3.0-or-later
#include "IntegerConversion.h"

#include <limits>

namespace ot {

namespace {

// Reads a number in one pass from left to right: blanks, sign, base prefix, then digits up to the
// end of the text. ConvertInteger does the pass and takes the value of each hexadecimal digit from
// HexDigit, whose -1 ends the conversion. A failure is an empty optional without a reason;
// NotAnIntegerMessage words it separately.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::optional<int> ConvertInteger(const QByteArray& text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digit after it, such as "-" or "$", fails here.
    if (i >= n)
        return std::nullopt;

    // Decimal values must fit a signed 32-bit integer; hexadecimal ones may use
    // all 32 bits, as in "$FFFFFFFF" for -1.
    const qint64 limit = base == 16 ? qint64(std::numeric_limits<quint32>::max())
                                    : qint64(std::numeric_limits<int>::max()) + (negative ? 1 : 0);
    // 64 bits leave room for one more digit beyond the limit, so the range test sees the true
    // value before anything wraps.
    qint64 value = 0;
    for (; i < n; ++i) {
        const int d = base == 16 ? HexDigit(text[i])
                                 : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0)
            return std::nullopt;
        value = value * base + d;
        if (value > limit)
            return std::nullopt;
    }
    // The wrap comes before the sign: "-$FFFFFFFF" becomes -1 first and then 1.
    if (base == 16)
        value = static_cast<qint32>(static_cast<quint32>(value));
    return static_cast<int>(negative ? -value : value);
}

QString NotAnIntegerMessage(const QByteArray& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text));
}

} // namespace ot
