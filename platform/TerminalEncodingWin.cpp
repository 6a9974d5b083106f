// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalEncoding.h"

#include <windows.h>

namespace ot {

bool TerminalIsLatin1()
{
    // 28591 is ISO-8859-1; the console's usual code pages (850, 1252, 65001)
    // are read as UTF-8 by Qt's own conversions.
    return GetConsoleOutputCP() == 28591;
}

} // namespace ot
