// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/Colors.h"
#include "storage/ProgramSettings.h"

#include <QColor>

// Stored colour values as Qt colours. A colour that is not plain gives an
// invalid QColor, except clNone, which gives a transparent one. Alpha is
// ignored.
namespace ot {

inline QColor ToQColor(ColorValue color)
{
    if (color == kColorNone)
        return QColor(Qt::transparent);
    if (!IsPlainColor(color))
        return QColor();
    return QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF));
}

inline ColorValue FromQColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return RgbColor(rgb.red(), rgb.green(), rgb.blue());
}

inline QColor ConsoleBgQColor(const ProgramSettings& settings)
{
    return ToQColor(settings.consoleBgColor);
}

inline QColor ConsoleFontQColor(const ProgramSettings& settings)
{
    return ToQColor(settings.consoleFontColor);
}

} // namespace ot
