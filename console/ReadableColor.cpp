// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReadableColor.h"

#include <algorithm>
#include <cmath>

namespace ot {

namespace {

constexpr double kEnough = 3.0;
constexpr double kTarget = 4.5;

double Channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& c)
{
    return 0.2126 * Channel(c.redF()) + 0.7152 * Channel(c.greenF()) + 0.0722 * Channel(c.blueF());
}

// `c` moved towards black (t = 0 keeps it, t = 1 is black) or towards white.
QColor Towards(const QColor& c, double t, bool dark)
{
    const auto mix = [&](int v) {
        const double end = dark ? 0.0 : 255.0;
        return static_cast<int>(std::lround(v + (end - v) * t));
    };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& wanted, const QColor& background)
{
    if (ContrastRatio(wanted, background) >= kEnough)
        return wanted;
    // Black on the lightest background and white on the darkest reach 4.5, so
    // the walk always ends.
    const bool dark = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background);
    for (int step = 1; step <= 100; ++step) {
        const QColor c = Towards(wanted, step / 100.0, dark);
        if (ContrastRatio(c, background) >= kTarget)
            return c;
    }
    return dark ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace ot
