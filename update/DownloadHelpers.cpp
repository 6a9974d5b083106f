// SPDX-License-Identifier: GPL-3.0-or-later
#include "DownloadHelpers.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>

namespace ot {

namespace {

// The "#.##" format: up to two decimals, nothing trailing.
QString TwoDecimalsAtMost(double value, const QLocale& locale)
{
    QLocale plain = locale;
    // Without this, locales that group digits would write 1023 bytes with a separator inside the
    // number.
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', 2);
    const QString point = plain.decimalPoint();
    // Zeros are cut only when a separator is present, and the loop stops at it, so 100 goes from
    // "100.00" through "100." to "100" and keeps its own zeros.
    if (const qsizetype at = text.lastIndexOf(point); at >= 0) {
        const QString zero = plain.zeroDigit();
        while (text.endsWith(zero))
            text.chop(zero.size());
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

} // namespace

QString UrlFileName(const QString& url)
{
    // With no slash, lastIndexOf gives -1 and the copy starts at 0; a trailing slash gives an
    // empty name.
    return url.mid(url.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FormatByteSize(qint64 bytes, const QLocale& locale)
{
    constexpr qint64 kKilo = 1024;
    constexpr qint64 kMega = kKilo * 1024;
    constexpr qint64 kGiga = kMega * 1024;
    const auto value = static_cast<double>(bytes);
    // Strictly greater, so exactly 1024 stays "1024 bytes", while 1536 becomes 1536 / 1024 = "1.5
    // KB".
    if (bytes > kGiga)
        return TwoDecimalsAtMost(value / kGiga, locale) + QStringLiteral(" GB");
    if (bytes > kMega)
        return TwoDecimalsAtMost(value / kMega, locale) + QStringLiteral(" MB");
    if (bytes > kKilo)
        return TwoDecimalsAtMost(value / kKilo, locale) + QStringLiteral(" KB");
    return TwoDecimalsAtMost(value, locale) + QStringLiteral(" bytes");
}

int DownloadPercent(qint64 received, qint64 total)
{
    if (total <= 0)
        return 0;
    // Keeps the result within 0 to 100. For 1 of 8 bytes, 12.5 percent, the formula gives (200 +
    // 8) / 16 = 13.
    received = std::clamp<qint64>(received, 0, total);
    // Integer rounding, halves upward, without the doubles' edge errors.
    return static_cast<int>((received * 200 + total) / (total * 2));
}

QByteArray FileMd5Hex(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    // Reads the device to its end in pieces, so a large installer is not held in memory whole.
    if (!hash.addData(&file))
        return {};
    // The upper case matters, since DigestMatches compares case exactly.
    return hash.result().toHex().toUpper();
}

bool DigestMatches(const QByteArray& expected, const QByteArray& actual)
{
    return !actual.isEmpty() && expected == actual;
}

} // namespace ot
