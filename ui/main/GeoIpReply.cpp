// SPDX-License-Identifier: GPL-3.0-or-later
#include "GeoIpReply.h"

#include "base/TextHelpers.h"

namespace ot::ui {

namespace {

// Builds the GeoIP request addresses and turns a reply into text in steps. GeoIpDisplayText drops
// the reply's own line breaks, then GeoIpPlainText turns tags into CR LF. GeoIpCountryCode and
// GeoIpLabelHtml both work on that plain text, so they need those CR LF breaks in place.
QUrl EncodedUrl(QString endpoint, const QByteArray& encodedTail)
{
    // The paths start with their own "/".
    while (endpoint.endsWith(QLatin1Char('/')))
        endpoint.chop(1);
    return QUrl(endpoint + QString::fromLatin1(encodedTail), QUrl::TolerantMode);
}

// Index of the next "</z>" (either letter case) in `text` from `from`, or -1.
qsizetype IndexOfZClose(const QByteArray& text, qsizetype from)
{
    for (qsizetype at = text.indexOf("</", from); at >= 0; at = text.indexOf("</", at + 1)) {
        if (at + 3 < text.size() && (text[at + 2] == 'z' || text[at + 2] == 'Z') &&
            text[at + 3] == '>')
            return at;
    }
    return -1;
}

} // namespace

QUrl GeoIpLookupUrl(const QString& endpoint, const QByteArray& address)
{
    return EncodedUrl(endpoint, QByteArray(kGeoIpLookupPath) +
                                    QUrl::toPercentEncoding(QString::fromLatin1(address)));
}

QUrl GeoIpFlagUrl(const QString& endpoint, const QByteArray& code)
{
    return EncodedUrl(endpoint, QByteArray(kGeoIpFlagPath) +
                                    QUrl::toPercentEncoding(QString::fromLatin1(code)) + ".gif");
}

QByteArray GeoIpDisplayText(const QByteArray& reply)
{
    return SplitLines(reply).join();
}

QByteArray GeoIpPlainText(const QByteArray& display)
{
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = display.size();
    // Where the last <z> ended: -1 once no "</z>" is left, so that a reply of
    // many unclosed <z> is not searched to its end again for each of them.
    qsizetype zClose = -2;
    while (i < n) {
        if (display[i] != '<') {
            out += display[i++];
            continue;
        }
        const qsizetype close = display.indexOf('>', i);
        if (close < 0) {
            // Not a tag: the rest is text.
            out += display.mid(i);
            break;
        }
        const QByteArray tag = display.mid(i + 1, close - i - 1).toLower();
        i = close + 1;
        if (tag == "br" || tag == "hr") {
            out += "\r\n";
        } else if (tag == "z") {
            if (zClose != -1)
                zClose = IndexOfZClose(display, i);
            if (zClose >= 0)
                i = zClose + 4;
        }
    }
    return out;
}

QByteArray GeoIpCountryCode(const QByteArray& plain)
{
    return TextBetween(plain, "Country Code: ", "\r\n").toLower();
}

QString GeoIpLabelHtml(const QByteArray& plain)
{
    QStringList lines;
    for (const QByteArray& line : QByteArray(plain).replace("\r\n", "\n").split('\n'))
        lines.append(QString::fromLatin1(line).toHtmlEscaped());
    return lines.join(QStringLiteral("<br>"));
}

} // namespace ot::ui
