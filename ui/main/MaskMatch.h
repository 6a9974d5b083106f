// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace ot::ui {

// Whole-text match against a file-name style mask: "*" matches any run of
// characters (none included), "?" any one character, "[...]" one character of
// a set (ranges with "-", "!" right after "[" negates). Letters A to Z match
// their other case; every other byte matches only itself. A "[" without its
// "]" is an ordinary character.
bool MatchesMask(const QByteArray& text, const QByteArray& mask);

} // namespace ot::ui
