// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretCommand.h"

#include <QByteArrayList>

namespace ot {

namespace {

constexpr QByteArrayView kSecretSuffix = "password";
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

// The words of one command as the engine's tokenizer sees them: blanks
// separate, double quotes group.
QByteArrayList Tokens(QByteArrayView text)
{
    QByteArrayList words;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        QByteArray word;
        if (text[i] == '"') {
            ++i;
            while (i < n && text[i] != '"')
                word.append(text[i++]);
            ++i; // the closing quote, if any
        } else {
            while (i < n && !IsBlank(text[i]))
                word.append(text[i++]);
        }
        words.append(word);
    }
    return words;
}

bool SetsSecret(QByteArrayView part)
{
    QByteArrayList words = Tokens(part);
    if (words.isEmpty())
        return false;
    QByteArray& first = words.front();
    while (first.startsWith('/') || first.startsWith('\\'))
        first.remove(0, 1);
    const QByteArray verb = first.toLower();
    qsizetype nameAt = 0;
    if (verb == "set" || verb == "seta" || verb == "sets" || verb == "setu")
        nameAt = 1;
    // Only a name followed by a value sets it; the name alone asks for it.
    return words.size() > nameAt + 1 && IsSecretVariableName(words[nameAt]);
}

} // namespace

bool IsSecretVariableName(QByteArrayView name)
{
    return name.size() >= kSecretSuffix.size() &&
           name.last(kSecretSuffix.size()).compare(kSecretSuffix, Qt::CaseInsensitive) == 0;
}

bool CarriesSecret(QByteArrayView command)
{
    for (const QByteArray& part : command.toByteArray().split(';'))
        if (SetsSecret(part))
            return true;
    return false;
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
