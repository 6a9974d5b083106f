// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace ot {

// The release descriptor latest.txt, read by four case-sensitive markers of
// which only the first occurrence counts. Values are taken as they stand,
// never trimmed: a CR left before the LF stays in the version.
struct ReleaseDescriptor
{
    QByteArray version;  // after "Version: " up to the next LF
    QByteArray required; // after "Required:" up to the next "("
    QByteArray md5;      // after "MD5: " up to the next CR or LF
    QByteArray released; // everything after "Released:"

    // Only " Yes " (blank, Yes, blank) before the parenthesis marks a release
    // that must be installed.
    bool isRequired() const { return required == " Yes "; }

    static ReleaseDescriptor parse(const QByteArray& text);
};

// Newer when the installed text, without its dots, sorts before the latest
// text without its dots, byte by byte with a proper prefix first. The
// comparison is by characters on purpose: "1.10" is not above "1.5".
bool IsNewerRelease(const QByteArray& installed, const QByteArray& latest);

// The descriptor with every CR LF, lone CR and lone LF turned into CR LF, as
// the window keeps it; no break is added at the end.
QByteArray NormaliseLineBreaks(const QByteArray& text);

// The expected installer digest from the normalised descriptor: between
// "MD5: " and the next CR LF, empty when either is missing.
QByteArray ExpectedDigest(const QByteArray& normalisedDescriptor);

} // namespace ot
