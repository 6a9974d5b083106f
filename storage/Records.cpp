// SPDX-License-Identifier: GPL-3.0-or-later
#include "Records.h"

#include "FileAccess.h"
#include "PasswordProtection.h"

#include <algorithm>

namespace ot {

// Reads and writes the server list and the command lists as tables whose first row is the header.
// Passwords are stored protected: reading turns them into plain text and marks those it cannot
// recover, and writing protects them again. A grid for editing goes through UnprotectServerGrid,
// which can hand back the stored text of unreadable cells, and returns through WriteServerTable,
// which takes that list so those cells are not lost. Both table writers check for line breaks,
// then let PrepareRecordRows settle the columns, and write the file only when all of that has
// succeeded.
const QByteArrayList& ServerColumns()
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held.
    static const QByteArrayList columns{"ServerName", "IP", "Port", "ModPass", "RconPass"};
    return columns;
}

const QByteArrayList& CommandColumns()
{
    static const QByteArrayList columns{"Command", "Description", "Example"};
    return columns;
}

QByteArray ServerHeaderLine()
{
    return ServerColumns().join(',');
}

QByteArray CommandHeaderLine()
{
    return CommandColumns().join(',');
}

// One entry for each affected record, so two records sharing a name list it twice.
QByteArrayList ServerListResult::lostPasswordServers() const
{
    QByteArrayList names;
    for (const ServerRecord& server : servers) {
        if (server.passwordLost())
            names.append(server.ServerName);
    }
    return names;
}

// Empty when no password was lost. Otherwise the advice depends on whether the key itself has a
// problem. The names and that problem are filled in by a single arg call, so a server name that
// contains "%2" is not taken for a placeholder.
QString ServerListResult::lostPasswordMessage() const
{
    const QByteArrayList names = lostPasswordServers();
    if (names.isEmpty())
        return {};
    QStringList quoted;
    for (const QByteArray& name : names)
        quoted.append(QStringLiteral("\"%1\"").arg(QString::fromLatin1(name)));
    // A key that is kept but cannot be reached here: the reason, and what to
    // do; entering the password again would not help.
    if (const QString problem = PasswordProtection::keyProblem(); !problem.isEmpty())
        return QStringLiteral("The saved password of %1 could not be read back. %2")
            .arg(quoted.join(QStringLiteral(", ")), problem);
    return QStringLiteral("The saved password of %1 could not be read back (it was protected "
                          "with a key that is not available to this user account). Please enter "
                          "it again in the server list.")
        .arg(quoted.join(QStringLiteral(", ")));
}

namespace {

ServerListResult ReadServers(const QString& path, StoredPasswords passwords)
{
    ServerListResult result;
    RecordTableResult table = ReadRecordTable(path, ServerColumns(), passwords);
    // The error does not stop the conversion: records the table reader returned are passed on
    // beside it, so callers must test the error and not just whether the list is empty.
    result.error = table.error;
    for (const TableRecord& record : table.records) {
        ServerRecord server;
        // The indexes follow the order of ServerColumns(). A change there must also be made here
        // and in the two field lists of WriteFirstServer.
        server.ServerName = record.values[0];
        server.IP = record.values[1];
        server.Port = record.values[2];
        server.ModPass = record.values[3];
        server.RconPass = record.values[4];
        server.modPassLost = record.lostPasswordColumns.contains("ModPass");
        server.rconPassLost = record.lostPasswordColumns.contains("RconPass");
        result.servers.append(server);
    }
    return result;
}

} // namespace

ServerListResult ReadServerList(const QString& path)
{
    return ReadServers(path, StoredPasswords::Unprotect);
}

ServerListResult ReadServerAddresses(const QString& path)
{
    return ReadServers(path, StoredPasswords::LeaveOut);
}

CommandListResult ReadCommandList(const QString& path)
{
    CommandListResult result;
    RecordTableResult table = ReadRecordTable(path, CommandColumns());
    result.error = table.error;
    for (const TableRecord& record : table.records)
        result.commands.append({record.values[0], record.values[1], record.values[2]});
    return result;
}

// The first match in list order, or null. The pointer leads into the caller's list, so it must not
// be used after that list is changed or destroyed.
const ServerRecord* FindServer(const QList<ServerRecord>& servers, const QByteArray& name)
{
    const QList<const ServerRecord*> found = FindServers(servers, name);
    return found.isEmpty() ? nullptr : found.front();
}

QList<const ServerRecord*> FindServers(const QList<ServerRecord>& servers, const QByteArray& name)
{
    QList<const ServerRecord*> found;
    for (const ServerRecord& server : servers) {
        // Names are compared byte for byte, so "Alpha" and "alpha" are different servers.
        if (server.ServerName == name)
            found.append(&server);
    }
    return found;
}

// Each repeated name is given once, in the order of first appearance: A, B, A, C, B gives A, B.
// The test for names already found comes first and saves another search of the list.
QByteArrayList SharedServerNames(const QList<ServerRecord>& servers)
{
    QByteArrayList shared;
    for (const ServerRecord& server : servers) {
        if (!shared.contains(server.ServerName) &&
            FindServers(servers, server.ServerName).size() > 1)
            shared.append(server.ServerName);
    }
    return shared;
}

namespace {

// WriteFirstServer's field rule: unchanged, quoted like WriteTableFile only
// when it holds a comma or a quote, and nothing at all when empty.
QByteArray FirstServerField(const QByteArray& value)
{
    if (value.contains(',') || value.contains('"'))
        return QuoteTableField(value);
    return value;
}

// Despite the name this also words the refusals for line breaks and for values in unknown columns,
// not only failed protection.
QString ProtectFailure(const QString& path, const QString& why)
{
    return QStringLiteral("Cannot save \"%1\": %2").arg(detail::FullPath(path), why);
}

} // namespace

// Replaces the whole file with a header and this one record; servers already stored at that path
// are not kept.
WriteResult WriteFirstServer(const QString& path, const ServerRecord& record)
{
    // Only for the line break check, made on the text as entered. The header is included so that
    // the record stands in row 1, as in a full table.
    const TableRows plain{
        ServerColumns(),
        {record.ServerName, record.IP, record.Port, record.ModPass, record.RconPass}};
    if (const QString where = FindLineBreak(plain); !where.isEmpty())
        return {ProtectFailure(path, where)};
    QString why;
    const std::optional<QByteArray> mod = ProtectPassword(record.ModPass, &why);
    // The second password is not tried once the first has failed, so `why` still holds the reason
    // of that failure.
    const std::optional<QByteArray> rcon =
        mod ? ProtectPassword(record.RconPass, &why) : std::nullopt;
    if (!mod || !rcon)
        return {ProtectFailure(path, why)};
    const QByteArrayList fields{record.ServerName, record.IP, record.Port, *mod, *rcon};
    QByteArray out = ServerHeaderLine() + "\r\n";
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(FirstServerField(fields[i]));
    }
    out.append("\r\n");
    // Addresses and protected passwords: for the user alone.
    const QString error = detail::ReplaceFile(path, out, detail::FileReaders::OwnerOnly);
    if (!error.isEmpty())
        return {QStringLiteral("Cannot create file \"%1\". %2").arg(detail::FullPath(path), error)};
    return {};
}

namespace {

// The record reader's trim of a header name: blanks and tabs only.
QByteArray TrimName(const QByteArray& name)
{
    qsizetype b = 0;
    qsizetype e = name.size();
    // For a name of blanks only this loop runs to the end, the next one stops at once and the
    // result is empty.
    while (b < e && (name[b] == ' ' || name[b] == '\t'))
        ++b;
    while (e > b && (name[e - 1] == ' ' || name[e - 1] == '\t'))
        --e;
    return name.mid(b, e - b);
}

} // namespace

// Takes every column with a matching name, in any letter case and even when repeated, so that no
// second password column escapes protection. Used both for reading and for writing the grid, which
// keeps the two in step.
QList<qsizetype> PasswordColumns(const QByteArrayList& header)
{
    QList<qsizetype> columns;
    for (qsizetype c = 0; c < header.size(); ++c) {
        const QByteArray name = TrimName(header[c]);
        if (name.compare("ModPass", Qt::CaseInsensitive) == 0 ||
            name.compare("RconPass", Qt::CaseInsensitive) == 0)
            columns.append(c);
    }
    return columns;
}

// Changes the grid in place and returns the numbers of the rows with a lost password. The entries
// in `unreadable` name cells by row and column; if rows are inserted or removed before saving,
// those numbers must be adjusted, or WriteServerTable puts the stored text into another server's
// cell.
QList<qsizetype> UnprotectServerGrid(TableRows& rows, QList<StoredCell>* unreadable)
{
    QList<qsizetype> lostRows;
    if (rows.isEmpty())
        return lostRows;
    const QList<qsizetype> columns = PasswordColumns(rows.front());
    for (qsizetype r = 1; r < rows.size(); ++r) {
        bool rowLost = false;
        for (const qsizetype c : columns) {
            // Rows may be shorter than the header.
            if (c >= rows[r].size())
                continue;
            bool lost = false;
            // Copied before the cell is overwritten, since this text is what has to be written
            // back if it cannot be read.
            const QByteArray stored = rows[r][c];
            rows[r][c] = UnprotectPassword(stored, &lost);
            if (lost && unreadable)
                unreadable->append({r, c, stored});
            // A row that lost both passwords is returned once but adds two entries to
            // `unreadable`.
            rowLost = rowLost || lost;
        }
        if (rowLost)
            lostRows.append(r);
    }
    return lostRows;
}

namespace {

bool NamesColumn(const QByteArray& name, const QByteArrayList& columnNames)
{
    // The reader splits the header at every comma and knows no quoting there.
    if (name.contains(',') || name.contains('"'))
        return false;
    const QByteArray trimmed = TrimName(name);
    for (const QByteArray& column : columnNames)
        if (trimmed.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// Drops unknown columns that are empty and refuses those that hold a value. With an extra "Note"
// column, empty cells make it vanish, while a value in row 2 gives an error naming that record.
// Row count and order stay the same.
std::optional<TableRows> PrepareRecordRows(const TableRows& rows, const QByteArrayList& columnNames,
                                           QString* error)
{
    if (rows.isEmpty())
        return rows;
    // The widest row counts, not the header, so a value standing beyond the last header name is
    // found as well.
    qsizetype width = 0;
    for (const QByteArrayList& row : rows)
        width = std::max(width, row.size());
    QList<qsizetype> kept;
    for (qsizetype c = 0; c < width; ++c) {
        // value() gives an empty cell past the end of a row, which lets rows of different lengths
        // be treated alike.
        const QByteArray name = rows.front().value(c);
        if (NamesColumn(name, columnNames)) {
            kept.append(c);
            continue;
        }
        // Both the row found and the sign that none was: 0 is the header row, which is not
        // searched.
        qsizetype filled = 0;
        for (qsizetype r = 1; r < rows.size() && filled == 0; ++r)
            if (!rows[r].value(c).isEmpty())
                filled = r;
        if (filled == 0)
            continue; // an extra column with nothing in it
        if (error) {
            const QString column =
                name.isEmpty()
                    ? QStringLiteral("column %1, which has no name in the header line").arg(c + 1)
                    : QStringLiteral("column %1 (\"%2\"), which is not one of %3")
                          .arg(c + 1)
                          .arg(QString::fromLatin1(name),
                               QString::fromLatin1(columnNames.join(", ")));
            *error = QStringLiteral("%1 holds a value in %2; the file would not be readable. "
                                    "Move the value into a named column or remove it, then "
                                    "save again.")
                         .arg(RecordName(filled), column);
        }
        return std::nullopt;
    }
    // Each row gets exactly the kept columns; short rows are filled up with empty cells.
    TableRows out;
    out.reserve(rows.size());
    for (const QByteArrayList& row : rows) {
        QByteArrayList cells;
        cells.reserve(kept.size());
        for (const qsizetype c : kept)
            cells.append(row.value(c));
        out.append(cells);
    }
    return out;
}

WriteResult WriteServerTable(const QString& path, const TableRows& rows,
                             const QList<StoredCell>& keep)
{
    // A line break is refused before anything is protected, so the message
    // names the cell as the user sees it.
    if (const QString where = FindLineBreak(rows); !where.isEmpty())
        return {ProtectFailure(path, where)};
    // The work is done on a copy, so the caller's grid keeps its plain passwords and a failure
    // halfway changes neither the grid nor the file.
    TableRows stored = rows;
    const QList<qsizetype> columns =
        stored.isEmpty() ? QList<qsizetype>() : PasswordColumns(stored.front());
    for (qsizetype r = 1; r < stored.size(); ++r) {
        for (const qsizetype c : columns) {
            if (c >= stored[r].size())
                continue;
            // An entry in `keep` wins over what the cell now holds, so the caller must remove it
            // once the user has entered a new password there.
            const auto kept = std::find_if(keep.begin(), keep.end(), [r, c](const StoredCell& k) {
                return k.row == r && k.column == c;
            });
            if (kept != keep.end()) {
                // Already in its stored form; protecting it again would wrap it a second time, and
                // the account that can read it would no longer get the password back.
                stored[r][c] = kept->stored;
                continue;
            }
            QString why;
            const std::optional<QByteArray> value = ProtectPassword(stored[r][c], &why);
            if (!value)
                return {ProtectFailure(path, why)};
            stored[r][c] = *value;
        }
    }
    QString why;
    // Must come after the loop: the column numbers in `keep` refer to the grid before empty
    // columns are dropped.
    const std::optional<TableRows> prepared = PrepareRecordRows(stored, ServerColumns(), &why);
    if (!prepared)
        return {ProtectFailure(path, why)};
    return WriteTableFile(path, *prepared, detail::FileReaders::OwnerOnly);
}

// The same checks as for servers but without passwords, so the rows are written as given and the
// file is not limited to its owner explicitly.
WriteResult WriteCommandTable(const QString& path, const TableRows& rows)
{
    if (const QString where = FindLineBreak(rows); !where.isEmpty())
        return {ProtectFailure(path, where)};
    QString why;
    const std::optional<TableRows> prepared = PrepareRecordRows(rows, CommandColumns(), &why);
    if (!prepared)
        return {ProtectFailure(path, why)};
    return WriteTableFile(path, *prepared);
}

} // namespace ot
