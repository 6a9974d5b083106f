// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ot {

// True when the text a terminal shows and a shell hands over is ISO-8859-1
// (the locale's character set on POSIX, the console's code page on
// Windows), the game servers' own 8-bit text; anything else is taken as
// UTF-8.
bool TerminalIsLatin1();

} // namespace ot
