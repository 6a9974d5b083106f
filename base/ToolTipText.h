// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ot {

// A tool tip that shows `text` as it stands. Qt reads a tip that looks like
// markup as rich text, so a player's name or note such as "<img src=...>"
// would load a picture: the text goes escaped into a rich text of its own,
// its line breaks kept.
QString PlainToolTip(const QString& text);

} // namespace ot
