// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace ot {

// The contrast ratio of two colours as the web's accessibility guidelines
// define it, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// `wanted` when it reads well on `background` (a ratio of at least 3, the
// guidelines' floor for bold text); otherwise the same hue made darker on a
// light background, or lighter on a dark one, until the ratio reaches 4.5.
QColor ReadableOn(const QColor& wanted, const QColor& background);

} // namespace ot
