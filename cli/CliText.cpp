// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliText.h"

#include "platform/TerminalEncoding.h"

#include <QStringDecoder>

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

bool LocaleIsLatin1()
{
    return TerminalIsLatin1();
}

QByteArray LocalText(const QByteArray& latin1)
{
    return LocaleIsLatin1() ? latin1 : QString::fromLatin1(latin1).toUtf8();
}

QByteArray LocalText(const QString& text)
{
    return LocaleIsLatin1() ? text.toLatin1() : text.toUtf8();
}

std::optional<QByteArray> ArgumentText(const QByteArray& arg, QString* error)
{
    if (LocaleIsLatin1())
        return arg;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(arg);
    if (utf8.hasError())
        return arg;
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            *error = QStringLiteral("'%1' has a character that the servers' 8-bit text "
                                    "(Latin-1) cannot hold")
                         .arg(text);
            return std::nullopt;
        }
    }
    return text.toLatin1();
}

} // namespace ot::cli
