// SPDX-License-Identifier: GPL-3.0-or-later
#include "ConsoleDocument.h"

#include "ReadableColor.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

#include <algorithm>

namespace ot {

namespace {

// Words remembered between passes; the rest are searched afresh when used.
constexpr size_t kMaxCachedWords = 64;
// Past this many logged edits every word is checked once more in full.
constexpr size_t kMaxEditLog = 200000;

// Marks restyled text with its style, so a new background can recolour it.
constexpr int kStyleProperty = QTextFormat::UserProperty + 1;

// The wanted colour of a style, before ReadableOn() fits it to the background. Red is returned
// after the switch, so every path yields a colour.
QColor StyleColor(HighlightStyle style)
{
    switch (style) {
    case HighlightStyle::BoldWhite:
        return QColor(255, 255, 255);
    case HighlightStyle::BoldYellow:
    case HighlightStyle::PlainYellow:
        return QColor(255, 255, 0);
    case HighlightStyle::BoldRed:
        break;
    }
    return QColor(255, 0, 0);
}

void ApplyStyle(QTextCharFormat& fmt, HighlightStyle style, const QColor& background)
{
    fmt.setForeground(ReadableOn(StyleColor(style), background));
    fmt.setProperty(kStyleProperty, static_cast<int>(style));
    // PlainYellow changes only the colour and the marker: a word that an earlier pass made bold
    // stays bold.
    if (style == HighlightStyle::PlainYellow)
        return;
    fmt.setFontWeight(QFont::Bold);
    fmt.setFontItalic(false);
    fmt.setFontUnderline(false);
    fmt.setFontStrikeOut(false);
    fmt.setFontPointSize(9);
}

// CR LF and CR become LF, the document's only line break.
QString NormaliseBreaks(QString text)
{
    // The pair goes first; otherwise "a\r\nb" would turn into two breaks and show an empty line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

} // namespace

ConsoleDocument::ConsoleDocument()
{
    m_doc.setUndoRedoEnabled(false);
    m_doc.setDefaultFont(baseFont());
}

QFont ConsoleDocument::baseFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    font.setPointSize(8);
    return font;
}

void ConsoleDocument::appendText(const QByteArray& bytes)
{
    appendString(QString::fromLatin1(bytes));
}

void ConsoleDocument::appendString(const QString& shown)
{
    // Breaks are normalised before both copies are written, so each character or block break in
    // the document has one character at the same offset in m_plain. The word positions rely on
    // that.
    const QString text = NormaliseBreaks(shown);
    QTextCursor cursor(&m_doc);
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat plain;
    // An empty document already has one block, which the first text fills. m_empty is kept apart
    // from m_plain because an empty text is a line too: appending "" and then "a" gives "\na".
    if (!m_empty) {
        cursor.insertBlock(QTextBlockFormat(), plain);
        m_plain += QLatin1Char('\n');
    }
    // The plain format is set explicitly so that new text does not take over the highlight at the
    // end of the last line.
    cursor.setCharFormat(plain);
    if (!text.isEmpty())
        cursor.insertText(text, plain);
    m_plain += text;
    m_empty = false;
}

void ConsoleDocument::setBackground(const QColor& background)
{
    if (background == m_background)
        return;
    m_background = background;
    struct Run
    {
        int start;
        int end;
        HighlightStyle style;
    };
    // The runs are gathered before any format changes, since merging formats can regroup the
    // fragments being walked. Each colour is worked out from the stored style, not from the colour
    // shown, so repeated background changes do not drift.
    std::vector<Run> runs;
    for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat fmt = fragment.charFormat();
            if (fmt.hasProperty(kStyleProperty))
                runs.push_back({fragment.position(), fragment.position() + fragment.length(),
                                static_cast<HighlightStyle>(fmt.intProperty(kStyleProperty))});
        }
    for (const Run& run : runs) {
        QTextCursor cursor(&m_doc);
        cursor.setPosition(run.start);
        cursor.setPosition(run.end, QTextCursor::KeepAnchor);
        QTextCharFormat colour;
        colour.setForeground(ReadableOn(StyleColor(run.style), m_background));
        cursor.mergeCharFormat(colour);
    }
}

void ConsoleDocument::clear()
{
    m_doc.clear();
    m_doc.setDefaultFont(baseFont());
    m_plain.clear();
    m_empty = true;
    // The cached positions and logged edits are offsets into the text just removed.
    resetCaches();
}

void ConsoleDocument::resetCaches()
{
    m_words.clear();
    m_recent.clear();
    m_edits.clear();
}

// Finds or creates the entry for a lower-case word and moves it to the front of m_recent, which
// holds each key of m_words once. The reference is good until that entry is evicted or the caches
// are reset. An evicted word starts over with a full scan and a full restyle.
ConsoleDocument::WordCache& ConsoleDocument::cacheFor(const QString& key)
{
    auto it = m_words.find(key);
    if (it != m_words.end()) {
        m_recent.remove(key);
        m_recent.push_front(key);
        return it->second;
    }
    if (m_words.size() >= kMaxCachedWords) {
        m_words.erase(m_recent.back());
        m_recent.pop_back();
    }
    m_recent.push_front(key);
    return m_words[key];
}

// Looks only at the two neighbouring characters. Anything but a letter or digit is a boundary, so
// "map" matches in "g_map" but not in "maps".
bool ConsoleDocument::isWholeWordAt(int pos, int length) const
{
    if (pos > 0 && m_plain.at(pos - 1).isLetterOrNumber())
        return false;
    const int after = pos + length;
    return after >= m_plain.size() || !m_plain.at(after).isLetterOrNumber();
}

void ConsoleDocument::scanNewText(const QString& word, WordCache& cache) const
{
    const int len = static_cast<int>(word.size());
    // Resumes at the first start that did not fit before: with 100 characters scanned and a word
    // of 7, start 93 was tested and 94 is next. The step below keeps a new match from overlapping
    // the last one.
    int from = std::max(0, cache.scannedTo - len + 1);
    if (!cache.positions.empty())
        from = std::max(from, cache.positions.back() + len);
    while (from <= m_plain.size() - len) {
        const int at = static_cast<int>(m_plain.indexOf(word, from, Qt::CaseInsensitive));
        if (at < 0)
            break;
        if (isWholeWordAt(at, len)) {
            cache.positions.push_back(at);
            from = at + len;
        } else {
            // Moves by one character only, as a true match may overlap a rejected one: for "a a"
            // in "xa a a", offset 1 fails and offset 3 counts.
            from = at + 1;
        }
    }
    cache.scannedTo = static_cast<int>(m_plain.size());
}

void ConsoleDocument::applyAt(int pos, const QString& word, HighlightStyle style)
{
    const int len = static_cast<int>(word.size());
    // The first character's format is the one the replacement takes.
    QTextCursor probe(&m_doc);
    // A cursor's charFormat() describes the character before it, so pos + 1 reads the one at pos.
    probe.setPosition(pos + 1);
    QTextCharFormat fmt = probe.charFormat();
    ApplyStyle(fmt, style, m_background);

    QTextCursor cursor(&m_doc);
    cursor.setPosition(pos);
    cursor.setPosition(pos + len, QTextCursor::KeepAnchor);
    // Matching spelling needs only a new format. Otherwise the text is replaced in the document
    // and in m_plain alike, at equal length, so no stored position moves.
    if (QStringView(m_plain).mid(pos, len) == word) {
        cursor.setCharFormat(fmt);
    } else {
        cursor.insertText(word, fmt);
        m_plain.replace(pos, len, word);
    }
    m_edits.push_back({pos, pos + len});
}

void ConsoleDocument::highlightAll(const QByteArray& bytes, HighlightStyle style)
{
    if (bytes.isEmpty() || m_plain.isEmpty())
        return;
    const QString word = QString::fromLatin1(bytes);
    const int len = static_cast<int>(word.size());
    // Spellings that differ in case share one entry and its positions; appliedSpelling tells them
    // apart below.
    WordCache& cache = cacheFor(word.toLower());
    scanNewText(word, cache);

    std::vector<size_t> todo;
    const bool sameTarget =
        cache.applied && cache.appliedStyle == style && cache.appliedSpelling == word;
    // A new style or spelling redoes every occurrence. A repeated pass takes only those touched by
    // later edits and those found since.
    if (!sameTarget) {
        todo.resize(cache.positions.size());
        for (size_t i = 0; i < todo.size(); ++i)
            todo[i] = i;
    } else {
        // Occurrences that another pass restyled since this word's last pass.
        for (size_t e = cache.seenEdits; e < m_edits.size(); ++e) {
            const Edit& edit = m_edits[e];
            // Finds the first occurrence that can overlap the edit: for a word of 7 and an edit of
            // 20 to 25, end excluded, starts 14 to 24 overlap. The search stops at appliedCount
            // because newer occurrences are added below anyway.
            auto it = std::lower_bound(cache.positions.begin(),
                                       cache.positions.begin() +
                                           static_cast<std::ptrdiff_t>(cache.appliedCount),
                                       edit.start - len + 1);
            for (;
                 it != cache.positions.begin() + static_cast<std::ptrdiff_t>(cache.appliedCount) &&
                 *it < edit.end;
                 ++it)
                todo.push_back(static_cast<size_t>(it - cache.positions.begin()));
        }
        // Several edits may hit the same occurrence, which needs restyling just once.
        std::sort(todo.begin(), todo.end());
        todo.erase(std::unique(todo.begin(), todo.end()), todo.end());
        for (size_t i = cache.appliedCount; i < cache.positions.size(); ++i)
            todo.push_back(i);
    }
    for (size_t i : todo)
        applyAt(cache.positions[i], word, style);

    cache.applied = true;
    cache.appliedStyle = style;
    cache.appliedSpelling = word;
    cache.appliedCount = cache.positions.size();

    // Emptying the log makes every seenEdits index invalid. Other words may have missed edits that
    // are now gone, so their next pass is a full one; this word has just been brought up to date
    // and keeps its state.
    if (m_edits.size() > kMaxEditLog) {
        m_edits.clear();
        for (auto& [key, other] : m_words) {
            other.seenEdits = 0;
            if (&other != &cache)
                other.applied = false;
        }
    }
    // Set last, so that this pass's own edits are not taken for another word's on the next call.
    cache.seenEdits = m_edits.size();
}

} // namespace ot
