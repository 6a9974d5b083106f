// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReleaseDescriptor.h"

#include "base/TextHelpers.h"

namespace ot {

namespace {

// The text after `marker` up to the first of `ends`; empty when the marker or
// every end is missing.
QByteArray ValueUpTo(const QByteArray& text, const QByteArray& marker, const QByteArray& ends)
{
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return {};
    // The search for an end starts behind the marker, so an end character inside the marker itself
    // cannot match.
    const qsizetype from = at + marker.size();
    qsizetype end = -1;
    // Each byte of `ends` is a terminator of its own, not part of a sequence: with "\r\n" the
    // value stops at whichever comes first.
    for (const char c : ends) {
        const qsizetype e = text.indexOf(c, from);
        if (e >= 0 && (end < 0 || e < end))
            end = e;
    }
    return end < 0 ? QByteArray() : text.mid(from, end - from);
}

QByteArray WithoutDots(QByteArray text)
{
    return text.replace('.', QByteArray());
}

} // namespace

ReleaseDescriptor ReleaseDescriptor::parse(const QByteArray& text)
{
    // Each field is searched from the start of the text, so the order of the lines does not matter
    // and a missing one leaves only its own field empty.
    ReleaseDescriptor d;
    d.version = ValueUpTo(text, "Version: ", "\n");
    // The marker has no trailing blank, so the blank stays in the value, where isRequired()
    // expects it.
    d.required = ValueUpTo(text, "Required:", "(");
    d.md5 = ValueUpTo(text, "MD5: ", "\r\n");
    static const QByteArray kReleased = "Released:";
    if (const qsizetype at = text.indexOf(kReleased); at >= 0)
        d.released = text.mid(at + kReleased.size());
    return d;
}

// "1.5" and "1.5.1" compare as "15" and "151", so the longer one is newer; equal texts are not.
bool IsNewerRelease(const QByteArray& installed, const QByteArray& latest)
{
    // QByteArray orders bytes as unsigned values with a proper prefix first.
    return WithoutDots(installed) < WithoutDots(latest);
}

QByteArray NormaliseLineBreaks(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\r') {
            out += "\r\n";
            // Skips the LF of a CR LF pair, which would otherwise give a second break. "a\r\r\nb"
            // becomes "a\r\n\r\nb", and text already normalised comes out unchanged.
            if (i + 1 < text.size() && text.at(i + 1) == '\n')
                ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray ExpectedDigest(const QByteArray& normalisedDescriptor)
{
    return TextBetween(normalisedDescriptor, "MD5: ", "\r\n");
}

} // namespace ot
