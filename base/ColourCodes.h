// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace ot {

// The game's colour codes are a caret followed by a digit. A name or text
// is shown with every code removed, including the codes that only form once
// an inner one is gone: "^^77" shows as "" and "^^21Bob" as "Bob". Removing
// them again changes nothing, so a shown name that is typed back (to search
// or forget it) reads as the same name. One pass, linear in the text.
QByteArray StripColourCodes(const QByteArray& text);
// The same rule on text typed by the user (Latin-1 letters kept).
QString StripColourCodes(const QString& text);

} // namespace ot
