// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <optional>

// Colour texts of settings.ini. A colour is a 32-bit number
// whose low three bytes are red (least significant), green and blue; the top
// byte is zero for every colour the program stores.
namespace ot {

using ColorValue = quint32;

inline constexpr ColorValue kColorNone = 0x1FFFFFFF;    // clNone
inline constexpr ColorValue kColorDefault = 0x20000000; // clDefault

constexpr ColorValue RgbColor(int red, int green, int blue)
{
    return ColorValue(red & 0xFF) | ColorValue(green & 0xFF) << 8 | ColorValue(blue & 0xFF) << 16;
}

// True for a plain red, green and blue colour (top byte zero).
constexpr bool IsPlainColor(ColorValue color)
{
    return (color >> 24) == 0;
}

// A colour name of the standard table, or of the desktop theme colours
// (clBtnFace, clWindow, ...: fixed values of the classic Windows scheme, so
// a file means the same everywhere), or clNone / clDefault, compared without
// regard to letter case; else an integer, decimal or hexadecimal after "$".
// Nothing when the text is neither.
std::optional<ColorValue> TextToColor(const QByteArray& text);

// TextToColor, with `fallback` for a text that cannot be read and for a
// colour that is not plain (clNone, clDefault, a system colour number).
ColorValue TextToPlainColor(const QByteArray& text, ColorValue fallback);

// The name of the standard table (spelled as there, e.g. "clWhite") or
// clNone / clDefault; any other colour as "$" and eight upper-case
// hexadecimal digits, e.g. "$001A1A1A". Theme names are never written.
QByteArray ColorToText(ColorValue color);

} // namespace ot
