// SPDX-License-Identifier: GPL-3.0-or-later
#include "Colors.h"

#include "IniFile.h"
#include "base/IntegerConversion.h"

#include <array>

namespace ot {

namespace {

// Converts colours between settings text and 32-bit numbers with the help of two constant name
// tables. Reading tries the standard names, then the theme names, and only then a number. Writing
// searches the standard table alone, so a theme name does not survive a round trip: clBtnFace is
// read as 0xF0F0F0 and written as "$00F0F0F0", while clWindowText comes back as clBlack.
struct NamedColor
{
    const char* name;
    // Blue is the high colour byte and red the low one, so clRed is 0x0000FF, the reverse of the
    // usual web order.
    ColorValue value;
};

// The standard table; ColorToText writes these names.
constexpr std::array kStandard{
    NamedColor{"clBlack", 0x000000},      NamedColor{"clMaroon", 0x000080},
    NamedColor{"clGreen", 0x008000},      NamedColor{"clOlive", 0x008080},
    NamedColor{"clNavy", 0x800000},       NamedColor{"clPurple", 0x800080},
    NamedColor{"clTeal", 0x808000},       NamedColor{"clGray", 0x808080},
    NamedColor{"clSilver", 0xC0C0C0},     NamedColor{"clRed", 0x0000FF},
    NamedColor{"clLime", 0x00FF00},       NamedColor{"clYellow", 0x00FFFF},
    NamedColor{"clBlue", 0xFF0000},       NamedColor{"clFuchsia", 0xFF00FF},
    NamedColor{"clAqua", 0xFFFF00},       NamedColor{"clWhite", 0xFFFFFF},
    NamedColor{"clMoneyGreen", 0xC0DCC0}, NamedColor{"clSkyBlue", 0xF0CAA6},
    NamedColor{"clCream", 0xF0FBFF},      NamedColor{"clMedGray", 0xA4A0A0},
    NamedColor{"clNone", kColorNone},     NamedColor{"clDefault", kColorDefault},
};

// The desktop theme colours, read only. A stored colour never is one (they
// come from the colour dialog); these fixed values are the classic Windows
// scheme, so that a hand-edited file shows the same on every desktop.
constexpr std::array kTheme{
    NamedColor{"clScrollBar", RgbColor(200, 200, 200)},
    NamedColor{"clBackground", RgbColor(0, 0, 0)},
    NamedColor{"clActiveCaption", RgbColor(153, 180, 209)},
    NamedColor{"clInactiveCaption", RgbColor(191, 205, 219)},
    NamedColor{"clMenu", RgbColor(240, 240, 240)},
    NamedColor{"clWindow", RgbColor(255, 255, 255)},
    NamedColor{"clWindowFrame", RgbColor(100, 100, 100)},
    NamedColor{"clMenuText", RgbColor(0, 0, 0)},
    NamedColor{"clWindowText", RgbColor(0, 0, 0)},
    NamedColor{"clCaptionText", RgbColor(0, 0, 0)},
    NamedColor{"clActiveBorder", RgbColor(180, 180, 180)},
    NamedColor{"clInactiveBorder", RgbColor(244, 247, 252)},
    NamedColor{"clAppWorkSpace", RgbColor(171, 171, 171)},
    NamedColor{"clHighlight", RgbColor(0, 120, 215)},
    NamedColor{"clHighlightText", RgbColor(255, 255, 255)},
    NamedColor{"clBtnFace", RgbColor(240, 240, 240)},
    NamedColor{"clBtnShadow", RgbColor(160, 160, 160)},
    NamedColor{"clGrayText", RgbColor(109, 109, 109)},
    NamedColor{"clBtnText", RgbColor(0, 0, 0)},
    NamedColor{"clInactiveCaptionText", RgbColor(0, 0, 0)},
    NamedColor{"clBtnHighlight", RgbColor(255, 255, 255)},
    NamedColor{"cl3DDkShadow", RgbColor(105, 105, 105)},
    NamedColor{"cl3DLight", RgbColor(227, 227, 227)},
    NamedColor{"clInfoText", RgbColor(0, 0, 0)},
    NamedColor{"clInfoBk", RgbColor(255, 255, 225)},
    NamedColor{"clHotLight", RgbColor(0, 102, 204)},
    NamedColor{"clGradientActiveCaption", RgbColor(185, 209, 234)},
    NamedColor{"clGradientInactiveCaption", RgbColor(215, 228, 242)},
    NamedColor{"clMenuHighlight", RgbColor(51, 153, 255)},
    NamedColor{"clMenuBar", RgbColor(240, 240, 240)},
};

} // namespace

std::optional<ColorValue> TextToColor(const QByteArray& text)
{
    // The arrays differ in length and so in type; the loop therefore runs over pointers to their
    // first elements and finds the matching count by comparing pointers.
    for (const auto* table : {kStandard.data(), kTheme.data()}) {
        const std::size_t count = table == kStandard.data() ? kStandard.size() : kTheme.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (text.compare(table[i].name, Qt::CaseInsensitive) == 0)
                return table[i].value;
        }
    }
    // Only decimal or "$" hexadecimal, as colour numbers are written.
    if (text.contains('x') || text.contains('X'))
        return std::nullopt;
    const std::optional<qint32> number = ConvertInteger(text);
    if (!number)
        return std::nullopt;
    // A negative number wraps to a large unsigned one: -1 becomes 0xFFFFFFFF, which
    // TextToPlainColor then turns down because its top byte is set.
    return ColorValue(*number);
}

ColorValue TextToPlainColor(const QByteArray& text, ColorValue fallback)
{
    const std::optional<ColorValue> color = TextToColor(text);
    // The test for a value comes first, so an unreadable text is never dereferenced. "clNone"
    // reads well but has the top byte 0x1F, so it gives the fallback.
    return color && IsPlainColor(*color) ? *color : fallback;
}

QByteArray ColorToText(ColorValue color)
{
    // All 32 bits must match, so a standard colour with anything in its top byte is written as a
    // number.
    for (const NamedColor& named : kStandard) {
        if (named.value == color)
            return named.name;
    }
    // number() writes no leading zeros, so the digits are padded before "$" goes in front: 0xFE
    // becomes "FE", then "$000000FE".
    return '$' + QByteArray::number(color, 16).toUpper().rightJustified(8, '0');
}

} // namespace ot
