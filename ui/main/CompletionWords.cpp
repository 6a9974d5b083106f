// SPDX-License-Identifier: GPL-3.0-or-later
#include "CompletionWords.h"

#include "core/ServerStatus.h"

#include <QSet>

#include <algorithm>
#include <cctype>

namespace ot::ui {

namespace {

// Works out which part of the command line Tab completes and which words fit there, in functions
// that keep nothing between calls. SpotAt gives the range to replace and the prefix;
// CommandMatches then suits a command word and NameMatches a player's name. Variable names come
// from status and cvarlist answers and must pass this check, which takes only non-empty words of
// ASCII letters, digits, underscores and dots.
bool IsVariableName(const QByteArray& word)
{
    if (word.isEmpty())
        return false;
    for (const char c : word) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

// A caret and a letter or digit: the engine's colour codes.
QByteArray WithoutColourCodes(const QByteArray& name)
{
    QByteArray out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        // A caret at the very end, or before another sign, is kept: "^^1A" gives "^A". The cast is
        // needed because isalnum does not accept the negative values that bytes above 127 have in
        // a signed char.
        if (name[i] == '^' && i + 1 < name.size() && std::isalnum(uchar(name[i + 1]))) {
            ++i;
            continue;
        }
        out.append(name[i]);
    }
    return out;
}

bool LessIgnoringCase(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) < 0;
}

} // namespace

QByteArrayList StatusVariableNames(const ServerStatus& status)
{
    QByteArrayList names;
    for (const auto& [name, value] : status.variables())
        if (IsVariableName(name))
            names.append(name);
    return names;
}

QByteArrayList CvarlistVariableNames(const QByteArray& reply)
{
    QByteArrayList names;
    for (const QByteArray& line : reply.split('\n')) {
        const qsizetype quote = line.indexOf('"');
        // Covers both a line without a quote (-1) and one that starts with it (0): neither has a
        // word in front.
        if (quote <= 0)
            continue;
        const QByteArrayList words = line.left(quote).simplified().split(' ');
        if (!words.isEmpty() && IsVariableName(words.back()))
            names.append(words.back());
    }
    return names;
}

bool IsCvarlistCommand(const QByteArray& command)
{
    const QByteArray first = command.simplified().split(' ').value(0).toLower();
    return first == "cvarlist";
}

QString NameForCommand(const QByteArray& name)
{
    const QString clean = QString::fromLatin1(WithoutColourCodes(name));
    if (clean.contains(QLatin1Char(' ')))
        return QLatin1Char('"') + clean + QLatin1Char('"');
    return clean;
}

CompletionSpot SpotAt(const QString& text, int cursor, int selectionEnd)
{
    CompletionSpot spot;
    cursor = std::clamp(cursor, 0, int(text.size()));
    // Selected text after the cursor belongs to the range, so a choice replaces it; a selection
    // end before the cursor changes nothing.
    spot.end = std::max(cursor, std::min(selectionEnd, int(text.size())));
    const QString before = text.left(cursor);
    int start = 0;
    if (before.count(QLatin1Char('"')) % 2 == 1) {
        // Inside an open quote: the name started there, blanks and all; its
        // closing quote, right after the cursor, goes with it.
        start = int(before.lastIndexOf(QLatin1Char('"')));
        spot.prefix = before.mid(start + 1);
        if (text.mid(spot.end, 1) == QLatin1String("\""))
            ++spot.end;
    } else {
        while (start < before.size() && before[start] == QLatin1Char(' '))
            ++start;
        const int wordEnd = int(before.indexOf(QLatin1Char(' '), start));
        if (wordEnd >= 0) {
            // An argument: a name may hold blanks, so it runs from its first
            // character, after the command word or after a quoted argument
            // that closed before it.
            start = std::max(wordEnd, int(before.lastIndexOf(QLatin1Char('"'))) + 1);
            // For tell "Al B" hi the command word ends at 4 and the last quote is at 10, so start
            // is 11 here, and skipping the blank makes it 12: the prefix is hi.
            while (start < before.size() && before[start] == QLatin1Char(' '))
                ++start;
        }
        spot.prefix = before.mid(start);
    }
    spot.start = start;
    // Leading blanks do not count: "  sta" gives start 2 and is still the command word.
    spot.firstWord = before.left(start).trimmed().isEmpty();
    return spot;
}

QStringList CommandMatches(const QString& prefix, const QStringList& words)
{
    QStringList matches;
    QSet<QString> seen;
    for (const QString& w : words) {
        // An empty prefix lets every non-empty word through.
        if (w.isEmpty() || !w.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString key = w.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        matches.append(w);
    }
    std::sort(matches.begin(), matches.end(), LessIgnoringCase);
    return matches;
}

QStringList NameMatches(const QString& prefix, const QByteArrayList& names)
{
    QStringList matches;
    for (const QByteArray& name : names) {
        const QString clean = QString::fromLatin1(WithoutColourCodes(name));
        if (clean.isEmpty() || !clean.contains(prefix, Qt::CaseInsensitive))
            continue;
        // The prefix was compared with the unquoted text, so the quotes added here never affect a
        // match. Names that differ only in colour codes become one entry.
        const QString shown = NameForCommand(name);
        if (!matches.contains(shown))
            matches.append(shown);
    }
    std::sort(matches.begin(), matches.end(), LessIgnoringCase);
    return matches;
}

} // namespace ot::ui
