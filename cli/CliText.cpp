// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliText.h"

#include "base/TextHelpers.h"
#include "platform/TerminalEncoding.h"

#include <QStringDecoder>

#include <algorithm>

namespace ot::cli {

// Converts between the servers' Latin-1 text and the locale's encoding, and escapes control bytes
// in what is shown. Input and output ask the same locale test, so a name is read the way it is
// printed.
QByteArray TextValue(const QByteArray& bytes)
{
    return EscapeControlBytes(bytes, false);
}

QByteArray TerminalText(const QByteArray& bytes)
{
    return EscapeControlBytes(bytes, true);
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
    // Stateless makes a sequence cut off at the end count as an error, instead of being held back
    // for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(arg);
    if (utf8.hasError())
        return arg;
    for (const QChar c : text) {
        // "é" (U+00E9) passes and becomes the byte 0xE9; "€" (U+20AC) is refused.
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
