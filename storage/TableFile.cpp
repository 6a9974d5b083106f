// SPDX-License-Identifier: GPL-3.0-or-later
#include "TableFile.h"

#include "FileAccess.h"
#include "PasswordProtection.h"

#include <QFileInfo>

namespace ot {

namespace {

// In an unquoted field a pair of double quotes stands for one, and a single
// one is dropped.
QByteArray UnquoteLoose(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size());
    // A pair is used up in one step, so three quotes in a row give one: the first two become a
    // quote and the third, now single, is dropped. Likewise a""b gives a"b, while a"b gives ab.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '"') {
            out.append(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            out.append('"');
            ++i;
        }
    }
    return out;
}

// ReadTableFile's field splitting: quoted fields, then plain ones up to a comma.
QByteArrayList SplitTableLine(const QByteArray& line)
{
    QByteArrayList fields;
    const qsizetype n = line.size();
    qsizetype pos = 0;
    for (;;) {
        // The comma is looked for before any quote is examined, so the rest of a line without one
        // takes the loose path even if it is quoted. A line ending in a comma comes here with pos
        // equal to n and yields one more empty field.
        const qsizetype comma = line.indexOf(',', pos);
        if (comma < 0) {
            // The last field: one enclosing quote off each end where present.
            QByteArray rest = line.mid(pos);
            // The enclosing quotes go before UnquoteLoose sees the text, or it would pair them
            // with inner ones. The stored form "a""b" thus becomes a""b and then a"b, and ""
            // becomes empty.
            if (rest.startsWith('"'))
                rest.remove(0, 1);
            if (rest.endsWith('"'))
                rest.chop(1);
            fields.append(UnquoteLoose(rest));
            return fields;
        }
        // Reading line[pos] is in range because a comma was found at or after pos.
        if (line[pos] == '"') {
            // Runs to the first quote not followed by another one.
            QByteArray value;
            qsizetype i = pos + 1;
            qsizetype closing = -1;
            while (i < n) {
                if (line[i] == '"') {
                    if (i + 1 < n && line[i + 1] == '"') {
                        value.append('"');
                        i += 2;
                        continue;
                    }
                    closing = i;
                    break;
                }
                value.append(line[i]);
                ++i;
            }
            // With no closing quote the gathered text is discarded and splitting resumes after the
            // first comma, even though the quote came before it: "ab,c gives an empty field and
            // then c.
            if (closing < 0) {
                fields.append(QByteArray());
                pos = comma + 1;
                continue;
            }
            fields.append(value);
            // The search restarts behind the closing quote because the earlier comma may lie
            // inside the value. Text between the closing quote and the next comma is ignored, so
            // "a"x,b gives a and b.
            const qsizetype next = line.indexOf(',', closing + 1);
            if (next < 0)
                return fields;
            pos = next + 1;
            continue;
        }
        fields.append(UnquoteLoose(line.mid(pos, comma - pos)));
        pos = comma + 1;
    }
}

bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// Text made up of blanks alone comes back empty: b stops at e, and the second loop then has
// nothing to do.
QByteArray TrimBlanks(const QByteArray& text)
{
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && IsBlankOrTab(text[b]))
        ++b;
    while (e > b && IsBlankOrTab(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

// ReadRecordTable's record splitting: commas inside a quoted part are kept.
QByteArrayList SplitRecordLine(const QByteArray& line)
{
    QByteArrayList fields;
    fields.reserve(8);
    // A doubled quote flips this twice and leaves it as it was, so no separate test for pairs is
    // needed: "a""b,c",d splits into two fields. An unclosed quote keeps the rest of the line in
    // one field.
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ',' && !quoted) {
            fields.append(line.mid(start, i - start));
            start = i + 1;
        }
    }
    fields.append(line.mid(start));
    for (QByteArray& field : fields) {
        // Trimming comes before the quotes are taken off, so blanks inside the quotes survive. The
        // size test keeps a lone quote from counting as both the opening and the closing one.
        field = TrimBlanks(field);
        if (field.size() >= 2 && field.startsWith('"') && field.endsWith('"'))
            field = field.mid(1, field.size() - 2).replace("\"\"", "\"");
    }
    return fields;
}

bool IsPasswordColumn(const QByteArray& name)
{
    return name.compare("ModPass", Qt::CaseInsensitive) == 0 ||
           name.compare("RconPass", Qt::CaseInsensitive) == 0;
}

QString ReadFailure(const QString& path, const QString& description)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(detail::FullPath(path), description);
}

// Shared by both grid readers, which differ in the parser they pass. On a failed read the parser
// is not called, so the rows stay empty beside the error.
TableReadResult ReadRows(const QString& path, TableRows (*parse)(const QByteArray&))
{
    TableReadResult result;
    QString error;
    const std::optional<QByteArray> bytes = detail::ReadWholeFile(path, &error);
    if (!bytes) {
        result.error = ReadFailure(path, error);
        return result;
    }
    result.rows = parse(*bytes);
    return result;
}

// Works in two passes, since the width is known only after the last line has been split. With
// lines of 3 and 5 fields, the first gains two empty cells; a header shorter than some record is
// padded in the same way.
TableRows ParseLines(const QByteArray& bytes, QByteArrayList (*split)(const QByteArray&))
{
    TableRows rows;
    qsizetype columns = 0;
    for (const QByteArray& line : detail::SplitFileLines(bytes)) {
        rows.append(split(line));
        columns = std::max(columns, rows.back().size());
    }
    for (QByteArrayList& row : rows) {
        while (row.size() < columns)
            row.append(QByteArray());
    }
    return rows;
}

// The empty test must come first, as front() and back() need at least one byte.
bool HasOuterBlank(const QByteArray& value)
{
    return !value.isEmpty() && (IsBlankOrTab(value.front()) || IsBlankOrTab(value.back()));
}

} // namespace

TableReadResult ReadTableFile(const QString& path)
{
    return ReadRows(path, ParseTableFile);
}

TableRows ParseTableFile(const QByteArray& bytes)
{
    return ParseLines(bytes, SplitTableLine);
}

TableReadResult ReadRecordCells(const QString& path)
{
    return ReadRows(path, ParseRecordCells);
}

// Differs from ParseTableFile in the splitter alone, which matters for blanks outside quotes: the
// line  "a",b with a leading blank gives a here, but a with that blank still in front from
// ParseTableFile.
TableRows ParseRecordCells(const QByteArray& bytes)
{
    return ParseLines(bytes, SplitRecordLine);
}

QByteArray QuoteTableField(const QByteArray& value)
{
    if (value.isEmpty())
        return QByteArrayLiteral("\"\"");
    // Inner quotes are doubled before the outer pair is added; in the other order the outer pair
    // would be doubled too. So a"b becomes "a""b", and a,b becomes "a,b".
    QByteArray field = value;
    field.replace("\"", "\"\"");
    if (value.contains('"') || value.contains(','))
        field = '"' + field + '"';
    return field;
}

QString RecordName(qsizetype row)
{
    return row == 0 ? QStringLiteral("the header line") : QStringLiteral("record %1").arg(row);
}

QString FindLineBreak(const TableRows& rows)
{
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QByteArray& value = rows[r][c];
            if (!value.contains('\r') && !value.contains('\n'))
                continue;
            // The header supplies a name for records only. A header cell at fault, a cell beyond
            // the header's width, or a name that itself holds a break is described by column
            // number, counted from 1.
            const QByteArray name = r > 0 && c < rows[0].size() ? rows[0][c] : QByteArray();
            const QString column =
                name.isEmpty() || name.contains('\r') || name.contains('\n')
                    ? QStringLiteral("column %1").arg(c + 1)
                    : QStringLiteral("column %1 (%2)").arg(c + 1).arg(QString::fromLatin1(name));
            // The two-argument arg() fills both places in one pass, so a column name that contains
            // %1 or %2 is not mistaken for a place marker.
            return QStringLiteral("%1, %2 holds a line break, which would split the record. "
                                  "Remove it and save again.")
                .arg(RecordName(r), column);
        }
    }
    return {};
}

std::optional<QByteArray> FormatTableFile(const TableRows& rows, QString* error)
{
    // Checked before any output is built, so the caller gets either the complete bytes or none.
    if (const QString where = FindLineBreak(rows); !where.isEmpty()) {
        if (error)
            *error = where;
        return std::nullopt;
    }
    // Measured again here because rows handed in for writing need not have been padded by a
    // reader; short ones are filled up with empty fields below.
    qsizetype columns = 0;
    for (const QByteArrayList& row : rows)
        columns = std::max(columns, row.size());
    QByteArray out;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        const QByteArrayList& row = rows[r];
        for (qsizetype c = 0; c < columns; ++c) {
            if (c > 0)
                out.append(',');
            const QByteArray value = c < row.size() ? row[c] : QByteArray();
            // The field still equals the value only when QuoteTableField had nothing to change, so
            // the test below cannot put a second pair of quotes around one already quoted. A value
            // of x with a leading blank passes through bare and is quoted there.
            QByteArray field = QuoteTableField(value);
            // The record reader trims an unquoted value; the header's names
            // it trims in any case, and a quoted name would keep its blanks.
            if (r > 0 && field == value && HasOuterBlank(value))
                field = '"' + value + '"';
            out.append(field);
        }
        out.append("\r\n");
    }
    // A first value that begins with a byte-order mark would lose it on
    // reading: quoted, the mark is inside the value, not at the file's start.
    // Such a value holds no quote or comma, so it was written unchanged.
    if (out.startsWith("\xEF\xBB\xBF")) {
        // The cell rows[0][0] must exist at this point: an absent or empty first cell is written
        // as a pair of quotes, so the output could not begin with the mark.
        const qsizetype n = rows[0][0].size();
        out = '"' + out.left(n) + '"' + out.mid(n);
    }
    return out;
}

WriteResult WriteTableFile(const QString& path, const TableRows& rows, detail::FileReaders readers)
{
    QString why;
    // The whole content is formatted before ReplaceFile is called, so refused rows leave the file
    // untouched.
    const std::optional<QByteArray> out = FormatTableFile(rows, &why);
    if (!out)
        return {QStringLiteral("Cannot save \"%1\": %2").arg(detail::FullPath(path), why)};
    const QString error = detail::ReplaceFile(path, *out, readers);
    if (!error.isEmpty())
        return {QStringLiteral("Cannot create file \"%1\". %2").arg(detail::FullPath(path), error)};
    return {};
}

RecordTableResult ReadRecordTable(const QString& path, const QByteArrayList& columnNames,
                                  StoredPasswords passwords)
{
    // Absence is tested apart from the read, because a failed read is reported as an error while a
    // file that is not there must count as an empty success.
    if (!QFileInfo::exists(path))
        return {};
    QString error;
    const std::optional<QByteArray> bytes = detail::ReadWholeFile(path, &error);
    if (!bytes) {
        RecordTableResult result;
        result.error = ReadFailure(path, error);
        return result;
    }
    return ParseRecordTable(*bytes, columnNames, path, passwords);
}

RecordTableResult ParseRecordTable(const QByteArray& bytes, const QByteArrayList& columnNames,
                                   const QString& path, StoredPasswords passwords)
{
    RecordTableResult result;
    QByteArrayList lines = detail::SplitFileLines(bytes);
    // Empty lines go before the header is picked, so the header is the first line with any bytes
    // in it. Record positions here can therefore differ from grid rows, where empty lines are
    // kept. A line of blanks is not dropped; as header it fails the empty-name test below.
    lines.removeIf([](const QByteArray& line) { return line.isEmpty(); });
    if (lines.isEmpty())
        return result;

    // Header: where each asked column sits in the file, -1 when absent.
    // Named only in an error: no file-system call for a file that reads well.
    const auto full = [&path] { return detail::FullPath(path); };
    QList<qsizetype> position(columnNames.size(), -1);
    // The header is split at every comma, quoted or not, unlike the records. A trailing comma
    // makes an empty name, which rejects the file.
    const QByteArrayList names = lines.front().split(',');
    for (qsizetype i = 0; i < names.size(); ++i) {
        QByteArray name = TrimBlanks(names[i]);
        // The name is not trimmed again once unquoted, so a blank inside the quotes stays and
        // keeps it from matching.
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        if (name.isEmpty()) {
            result.error = full() + QStringLiteral(": Error processing first line of CSV file");
            return result;
        }
        qsizetype column = -1;
        for (qsizetype c = 0; c < columnNames.size(); ++c) {
            if (name.compare(columnNames[c], Qt::CaseInsensitive) == 0) {
                column = c;
                break;
            }
        }
        if (column < 0) {
            result.error =
                full() + QStringLiteral(": ProcessCsvHeaderRow: Field %1 found in file, but "
                                        "not in field definitions")
                             .arg(QString::fromLatin1(name));
            return result;
        }
        // If a name occurs twice in the header, the first occurrence supplies the values.
        if (position[column] < 0)
            position[column] = i;
    }

    result.records.reserve(lines.size() - 1);
    for (qsizetype l = 1; l < lines.size(); ++l) {
        const QByteArrayList fields = SplitRecordLine(lines[l]);
        TableRecord record;
        record.values.reserve(columnNames.size());
        for (qsizetype c = 0; c < columnNames.size(); ++c) {
            const qsizetype p = position[c];
            // A record shorter than the header reads as empty in the columns it lacks, and fields
            // beyond the header are ignored.
            QByteArray value = p >= 0 && p < fields.size() ? fields[p] : QByteArray();
            if (IsPasswordColumn(columnNames[c]) && passwords == StoredPasswords::LeaveOut) {
                value.clear();
            } else if (IsPasswordColumn(columnNames[c])) {
                bool lost = false;
                value = UnprotectPassword(value, &lost);
                if (lost)
                    record.lostPasswordColumns.append(columnNames[c]);
            }
            // The cut comes after unprotecting, since a stored form longer than the limit would
            // otherwise lose its tail before it could be read back.
            record.values.append(value.left(kRecordValueLimit));
        }
        result.records.append(std::move(record));
    }
    return result;
}

} // namespace ot
