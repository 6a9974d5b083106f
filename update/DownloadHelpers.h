// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>

// The small rules of the installer download: its file name, the size and
// percentage texts of the log, and the digest check.
namespace ot {

// The text after the last "/", or the whole text when there is none.
QString UrlFileName(const QString& url);

// A byte count as "1.5 KB", "3.25 MB", "512 bytes": at most two decimals,
// trailing zeros and a bare separator dropped, no thousands separator, the
// locale's decimal separator. A unit is used only above its size, so 1048576
// bytes read "1024 KB".
QString FormatByteSize(qint64 bytes, const QLocale& locale = QLocale());

// received * 100 / total rounded half up, received held to 0..total; 0 while
// the total is unknown (0 or less).
int DownloadPercent(qint64 received, qint64 total);

// The MD5 digest of the file's whole content as 32 upper-case hexadecimal
// characters; empty when the file cannot be read.
QByteArray FileMd5Hex(const QString& path);

// Exact comparison, case included. A digest that could not be computed never
// matches, not even an empty expected one.
bool DigestMatches(const QByteArray& expected, const QByteArray& actual);

} // namespace ot
