// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolTipText.h"

namespace ot {

// Escapes the text first and wraps it second, so only the paragraph tags remain markup.
QString PlainToolTip(const QString& text)
{
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace ot
