// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniFile.h"

#include "FileAccess.h"
#include "base/IntegerConversion.h"

#include <QFileInfo>

namespace ot {

namespace {

// Reads and edits single keys in the text of an initialization file without a parsed model. Both
// directions split the bytes into lines and let Find locate the section and key; reading then
// cleans the raw value, while writing changes or inserts one line and joins the lines again. The
// instance holds just the path, so a write starts from the bytes on disk at that moment. The
// static functions work on bytes alone, and the file methods wrap them.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

QByteArray Trim(const QByteArray& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

bool SameName(const QByteArray& a, const QByteArray& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The section name of a "[name]" line, or nothing.
std::optional<QByteArray> SectionName(const QByteArray& line)
{
    // A header without "]" still counts, its name running to the end of the line; text after "]"
    // is ignored, so "[ Main ] x" gives "Main".
    const QByteArray t = Trim(line);
    if (!t.startsWith('['))
        return std::nullopt;
    qsizetype close = t.indexOf(']');
    if (close < 0)
        close = t.size();
    return Trim(t.mid(1, close - 1));
}

// The key name and raw value of a "name=value" line, or nothing for
// comments and other lines.
bool KeyLine(const QByteArray& line, QByteArray* name, QByteArray* value)
{
    const QByteArray t = Trim(line);
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('['))
        return false;
    // The first "=" splits the line, so "a=b=c" is key "a" with value "b=c".
    const qsizetype eq = t.indexOf('=');
    if (eq < 0)
        return false;
    *name = Trim(t.left(eq));
    *value = t.mid(eq + 1);
    return true;
}

// Line indexes, with -1 for not found. They hold only until a line is inserted, and a key is never
// set without its section.
struct Location
{
    qsizetype section = -1; // the section's header line
    qsizetype end = -1;     // the next section's header line, or the line count
    qsizetype key = -1;     // the key's line
    QByteArray value;
};

Location Find(const QByteArrayList& lines, const QByteArray& section, const QByteArray& key)
{
    Location at;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QByteArray> name = SectionName(lines[i]);
        if (!name)
            continue;
        // Whatever header follows ends the section, even one of the same name, so a repeated
        // section further down is never searched.
        if (at.section >= 0) {
            at.end = i;
            break;
        }
        if (SameName(*name, section))
            at.section = i;
    }
    if (at.section < 0)
        return at;
    if (at.end < 0)
        at.end = lines.size();
    for (qsizetype i = at.section + 1; i < at.end; ++i) {
        QByteArray name;
        QByteArray value;
        // The first of several equal keys wins, for reading and for replacing alike.
        if (KeyLine(lines[i], &name, &value) && SameName(name, key)) {
            at.key = i;
            at.value = value;
            break;
        }
    }
    return at;
}

QString WriteFailure(const QString& path)
{
    return QStringLiteral("Unable to write to %1").arg(detail::FullPath(path));
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

std::optional<QByteArray> IniFile::read(const QByteArray& section, const QByteArray& key) const
{
    const std::optional<QByteArray> bytes = detail::ReadWholeFile(m_path, nullptr);
    if (!bytes)
        return std::nullopt;
    return readFrom(*bytes, section, key);
}

std::optional<QByteArray> IniFile::readFrom(const QByteArray& content, const QByteArray& section,
                                            const QByteArray& key)
{
    const Location at = Find(detail::SplitFileLines(content), section, key);
    if (at.key < 0)
        return std::nullopt;
    // Blanks go first so that the quotes stand at the ends; blanks inside the quotes survive. A
    // lone quote is shorter than two characters and stays.
    QByteArray value = Trim(at.value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value.left(kIniValueLimit);
}

QByteArray IniFile::readText(const QByteArray& section, const QByteArray& key,
                             const QByteArray& defaultValue) const
{
    // A key that is present but empty gives an empty text, not the default.
    return read(section, key).value_or(defaultValue);
}

bool IniFile::readBool(const QByteArray& section, const QByteArray& key, bool defaultValue) const
{
    const std::optional<QByteArray> text = read(section, key);
    if (!text)
        return defaultValue;
    const std::optional<qint32> number = ConvertInteger(*text);
    return number ? *number != 0 : defaultValue;
}

WriteResult IniFile::writeText(const QByteArray& section, const QByteArray& key,
                               const QByteArray& value)
{
    return writeTexts({{section, key, value}});
}

WriteResult IniFile::writeTexts(const QList<Entry>& entries)
{
    QByteArray content;
    // A missing file is no error: the content stays empty and the entries create it.
    if (QFileInfo::exists(m_path)) {
        // A file that exists but cannot be read is not rewritten from nothing.
        const std::optional<QByteArray> bytes = detail::ReadWholeFile(m_path, nullptr);
        if (!bytes)
            return {WriteFailure(m_path)};
        content = *bytes;
    }
    // The settings name the user's endpoints, programs and folders: for the
    // user alone, like the server list.
    if (!detail::ReplaceFile(m_path, withEntries(content, entries), detail::FileReaders::OwnerOnly)
             .isEmpty())
        return {WriteFailure(m_path)};
    return {};
}

QByteArray IniFile::withEntries(const QByteArray& content, const QList<Entry>& entries)
{
    QByteArrayList lines = detail::SplitFileLines(content);
    for (const Entry& entry : entries) {
        const QByteArray& value = entry.value;
        qsizetype lineBreak = value.indexOf('\r');
        const qsizetype lf = value.indexOf('\n');
        // Takes the earlier of the two breaks, or -1 when there is neither: for "a\nb\rc" the
        // indexes are 3 and 1, so just "a" is written.
        if (lineBreak < 0 || (lf >= 0 && lf < lineBreak))
            lineBreak = lf;
        const QByteArray line = entry.key + '=' + (lineBreak < 0 ? value : value.left(lineBreak));

        // Searched anew for each entry, since an earlier one may have moved lines or added the
        // very section this one needs.
        const Location at = Find(lines, entry.section, entry.key);
        if (at.key >= 0) {
            lines[at.key] = line;
        } else if (at.section >= 0) {
            // After the section's last non-blank line, so a blank line that
            // separates it from the next section stays where it is.
            qsizetype insert = at.end;
            // With the header at 0, a key at 1, a blank at 2 and the next header at 3, the new
            // line goes in at 2. The header itself stops the walk, so the line never lands above
            // it.
            while (insert - 1 > at.section && Trim(lines[insert - 1]).isEmpty())
                --insert;
            lines.insert(insert, line);
        } else {
            if (!lines.isEmpty() && !Trim(lines.back()).isEmpty())
                lines.append(QByteArray());
            lines.append('[' + entry.section + ']');
            lines.append(line);
        }
    }
    QByteArray out;
    // Each line gets CR LF, the last included, so a file with bare LF breaks is converted by its
    // first write.
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

WriteResult IniFile::writeBool(const QByteArray& section, const QByteArray& key, bool value)
{
    return writeText(section, key, value ? QByteArrayLiteral("1") : QByteArrayLiteral("0"));
}

} // namespace ot
