// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretCommand.h"

#include <QByteArrayList>
#include <QList>

#include <array>

namespace ot {

namespace {

constexpr QByteArrayView kSecretSuffix = "password";
// Password variables whose names do not end in "password".
constexpr std::array<QByteArrayView, 1> kOtherSecretNames = {"g_refpass"};
// The verbs that set the variable named by the next word.
constexpr std::array<QByteArrayView, 5> kAssigningVerbs = {"set", "seta", "sets", "setu", "toggle"};
constexpr QByteArrayView kMask = "********";

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.';
}

// The engine's separators: every byte up to the blank, the control
// characters included; DEL and the bytes above it are part of a word.
bool IsSeparator(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

bool IsOneOf(QByteArrayView word, const auto& list)
{
    for (const QByteArrayView item : list)
        if (word.compare(item, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

struct Word
{
    QByteArrayView text;
    bool quoted = false;
};

// The words of one command as the engine's tokenizer reads them.
QList<Word> Tokens(QByteArrayView text)
{
    QList<Word> words;
    const qsizetype n = text.size();
    const auto at = [&](qsizetype i) { return i < n ? text[i] : '\0'; };
    qsizetype i = 0;
    for (;;) {
        // Separators and comments before the next word.
        for (;;) {
            while (i < n && IsSeparator(text[i]))
                ++i;
            if (i >= n)
                return words;
            if (text[i] == '/' && at(i + 1) == '/')
                return words; // the rest of the line is a comment
            if (text[i] != '/' || at(i + 1) != '*')
                break;
            // The close is looked for from the opening's star, as the engine
            // does: "/*/" is a whole comment.
            ++i;
            while (i < n && !(text[i] == '*' && at(i + 1) == '/'))
                ++i;
            if (i >= n)
                return words;
            i += 2;
        }
        const qsizetype start = text[i] == '"' ? i + 1 : i;
        if (text[i] == '"') {
            i = start;
            while (i < n && text[i] != '"')
                ++i;
            words.append({text.sliced(start, i - start), true});
            ++i; // the closing quote, if any
            continue;
        }
        // A bare word ends at a separator, a quote or a comment; "//" after a
        // colon belongs to the word (an address such as http://host).
        while (i < n && !IsSeparator(text[i]) && text[i] != '"') {
            if (text[i] == '/' && at(i + 1) == '*')
                break;
            if (text[i] == '/' && at(i + 1) == '/' && (i == start || text[i - 1] != ':'))
                break;
            ++i;
        }
        words.append({text.sliced(start, i - start), false});
    }
}

QByteArrayView WithoutLeadingSlashes(QByteArrayView word)
{
    while (!word.isEmpty() && (word.front() == '/' || word.front() == '\\'))
        word = word.sliced(1);
    return word;
}

bool SetsSecret(QByteArrayView command, bool nested);

// Whether the words, read as one command, set a password variable. The value
// of an assigning verb is read again as the command a vstr of that variable
// would run.
bool WordsSetSecret(const QList<Word>& words, bool nested)
{
    if (!nested)
        for (const Word& word : words)
            if (word.quoted && SetsSecret(word.text, true))
                return true;
    qsizetype at = 0;
    while (at < words.size()) {
        const QByteArrayView first = WithoutLeadingSlashes(words[at].text);
        // Typed as on a game client's console: "rcon g_password x", "/g_password x".
        if (first.isEmpty() || first.compare("rcon", Qt::CaseInsensitive) == 0) {
            ++at;
            continue;
        }
        if (IsOneOf(first, kAssigningVerbs)) {
            if (at + 2 < words.size() && IsSecretVariableName(words[at + 1].text))
                return true;
            at += 2;
            continue;
        }
        // Only a name followed by a value sets it; the name alone asks for it.
        return at + 1 < words.size() && IsSecretVariableName(first);
    }
    return false;
}

// One line, whole and split at ";", as it stands and with the slashes a
// client console takes before its commands removed.
bool LineSetsSecret(QByteArrayView line, bool nested)
{
    QList<QByteArrayView> pieces{line};
    for (qsizetype from = 0; from <= line.size();) {
        qsizetype to = line.indexOf(';', from);
        if (to < 0)
            to = line.size();
        if (to - from < line.size())
            pieces.append(line.sliced(from, to - from));
        from = to + 1;
    }
    for (const QByteArrayView piece : pieces) {
        QByteArrayView trimmed = piece;
        while (!trimmed.isEmpty() &&
               (IsSeparator(trimmed.front()) || trimmed.front() == '/' || trimmed.front() == '\\'))
            trimmed = trimmed.sliced(1);
        if (WordsSetSecret(Tokens(piece), nested) ||
            (trimmed.size() != piece.size() && WordsSetSecret(Tokens(trimmed), nested)))
            return true;
    }
    return false;
}

// Every line of the command. A command that arrives
// by rcon ends only at a line feed (the engine reads the packet up to it,
// and a carriage return is a blank to its tokenizer like every other control
// byte), while the command buffer that runs a variable's value through vstr
// also ends a line at a carriage return: both readings are checked.
bool SetsSecret(QByteArrayView command, bool nested)
{
    for (const bool breakAtReturn : {false, true}) {
        qsizetype lineStart = 0;
        const qsizetype n = command.size();
        while (lineStart <= n) {
            qsizetype lineEnd = lineStart;
            while (lineEnd < n && command[lineEnd] != '\n' &&
                   !(breakAtReturn && command[lineEnd] == '\r'))
                ++lineEnd;
            if (LineSetsSecret(command.sliced(lineStart, lineEnd - lineStart), nested))
                return true;
            lineStart = lineEnd + 1;
        }
    }
    return false;
}

} // namespace

bool IsSecretVariableName(QByteArrayView name)
{
    return (name.size() >= kSecretSuffix.size() &&
            name.last(kSecretSuffix.size()).compare(kSecretSuffix, Qt::CaseInsensitive) == 0) ||
           IsOneOf(name, kOtherSecretNames);
}

bool CarriesSecret(QByteArrayView command)
{
    return SetsSecret(command, false);
}

QByteArray MaskSecretValues(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start <= n) {
        qsizetype end = start;
        while (end < n && text[end] != '\r' && text[end] != '\n')
            ++end;
        QByteArray line = text.mid(start, end - start);
        // The first word that names a password variable: the rest of its
        // line is the value (after blanks, quotes, "=" or "is:").
        for (qsizetype i = 0; i < line.size();) {
            if (!IsNameChar(line[i])) {
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < line.size() && IsNameChar(line[j]))
                ++j;
            if (IsSecretVariableName(QByteArrayView(line).sliced(i, j - i))) {
                qsizetype v = j;
                while (v < line.size() && (IsBlank(line[v]) || line[v] == '"' || line[v] == '='))
                    ++v;
                if (v < line.size())
                    line = line.left(v) + kMask.toByteArray();
                break;
            }
            i = j;
        }
        out += line;
        if (end >= n)
            break;
        // Keep the line break as it was (CR LF counts as one).
        if (text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') {
            out += "\r\n";
            start = end + 2;
        } else {
            out += text[end];
            start = end + 1;
        }
    }
    return out;
}

} // namespace ot
