// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliText.h"

namespace ot::cli {

namespace {

// Takes an unsigned byte because plain char may be signed, and 0x80 to 0x9F would then compare as
// negative.
bool IsControlByte(unsigned char c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

QByteArray Escaped(const QByteArray& bytes, bool keepLayout)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Line feed and tab are spared only with `keepLayout`; a carriage return is escaped either
        // way.
        if (IsControlByte(c) && !(keepLayout && (c == '\n' || c == '\t'))) {
            out += "\\x";
            // High half first: 0x1B becomes "\x1B".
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
