// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliText.h"

#include <algorithm>

namespace ot::cli {

namespace {

bool IsControlByte(unsigned char c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

QByteArray Escaped(const QByteArray& bytes, bool keepLayout)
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

} // namespace

QByteArray TextValue(const QByteArray& bytes)
{
    return Escaped(bytes, false);
}

QByteArray TerminalText(const QByteArray& bytes)
{
    return Escaped(bytes, true);
}

} // namespace ot::cli
