// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalEncoding.h"

#include <QByteArray>

#include <langinfo.h>

namespace ot {

bool TerminalIsLatin1()
{
    // The application object has set the locale from the environment.
    QByteArray codeset = QByteArray(nl_langinfo(CODESET)).toUpper();
    codeset.replace('-', "").replace('_', "");
    return codeset == "ISO88591";
}

} // namespace ot
