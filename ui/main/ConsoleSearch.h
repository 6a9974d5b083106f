// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace ot::ui {

// One Find Next over the console text. `position` is the console search
// position: 1-based start of the last match selected, 0 for none since the
// find dialog was opened. The search runs forward from the start (position 0)
// or from just after the last match. Without `matchCase` the letters a to z
// compare equal to A to Z; nothing else is folded.
//
// Returns the new search position, or 0 when there is no further match (the
// caller then keeps its old position). The text's line breaks count one
// character each, as they do in the console's cursor positions.
int FindNextInConsole(const QString& consoleText, const QString& what, bool matchCase,
                      int position);

} // namespace ot::ui
