// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleSearch.h"

namespace ot::ui {

namespace {

// Finds the next occurrence of a string in the console text, counting positions from 1 so that 0
// can mean no match.
QString UpperAscii(QString text)
{
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

} // namespace

int FindNextInConsole(const QString& consoleText, const QString& what, bool matchCase, int position)
{
    if (what.isEmpty())
        return 0;
    // The new search starts past the whole last match, so matches never overlap: position 5 with a
    // three-letter string gives base 8.
    const qsizetype base = position == 0 ? 1 : qsizetype(position) + what.size();
    if (base - 1 > consoleText.size())
        return 0;
    QString searched = consoleText.mid(base - 1);
    QString needle = what;
    if (!matchCase) {
        searched = UpperAscii(searched);
        needle = UpperAscii(needle);
    }
    const qsizetype at = searched.indexOf(needle);
    if (at < 0)
        return 0;
    return static_cast<int>(base + at);
}

} // namespace ot::ui
