// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QTextDocument>

#include <cstdint>
#include <list>
#include <map>
#include <vector>

namespace ot {

enum class HighlightStyle
{
    BoldWhite,
    BoldYellow,
    BoldRed,
    PlainYellow
};

// The console's content: an append-only rich-text document of lines.
//
// Whole-word restyling runs after every exchange over the whole console, so it
// is kept incremental: positions never move (text is only appended, and a
// restyle replaces a word by one of the same length), which lets each word
// remember where it occurs and which of its occurrences already carry its
// style. A pass then only touches new text and places that other passes
// changed since.
class ConsoleDocument final
{
public:
    ConsoleDocument();
    ConsoleDocument(const ConsoleDocument&) = delete;
    ConsoleDocument& operator=(const ConsoleDocument&) = delete;

    QTextDocument* document() { return &m_doc; }

    // Adds the text as new lines at the end; every CR, LF or CR LF inside it
    // starts another line. Bytes are shown as Latin-1, one character each.
    void appendText(const QByteArray& bytes);
    // The same for a text of the program's own (a note that may hold any
    // letter), not bytes of a server.
    void appendString(const QString& text);

    // Restyles every whole-word occurrence of `word` (letter case ignored) and
    // respells it as `word`.
    void highlightAll(const QByteArray& word, HighlightStyle style);

    void clear();

    // The background the console is shown on. Highlight colours that would
    // not read on it are replaced by readable ones (ReadableOn), also in the
    // text already shown.
    void setBackground(const QColor& background);

    // The console as plain text, lines joined by a line feed.
    const QString& plainText() const { return m_plain; }
    int lineCount() const { return m_doc.blockCount(); }

    static QFont baseFont();

private:
    struct WordCache
    {
        std::vector<int> positions; // starts of the whole-word occurrences found so far
        int scannedTo = 0;          // length of the text already searched
        bool applied = false;       // positions[0..appliedCount) carry appliedStyle and spelling
        HighlightStyle appliedStyle = HighlightStyle::BoldWhite;
        QString appliedSpelling;
        size_t appliedCount = 0;
        size_t seenEdits = 0; // m_edits entries already checked against this word
    };
    struct Edit
    {
        int start;
        int end;
    };

    WordCache& cacheFor(const QString& key);
    void scanNewText(const QString& word, WordCache& cache) const;
    bool isWholeWordAt(int pos, int length) const;
    void applyAt(int pos, const QString& word, HighlightStyle style);
    void resetCaches();

    QTextDocument m_doc;
    QString m_plain; // mirror of the document's characters, block breaks as '\n'
    bool m_empty = true;
    QColor m_background{0, 0, 0};

    std::map<QString, WordCache> m_words;
    std::list<QString> m_recent; // least recently used last; bounds m_words
    std::vector<Edit> m_edits;   // ranges restyled by passes, in order
};

} // namespace ot
