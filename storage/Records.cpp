// SPDX-License-Identifier: GPL-3.0-or-later
#include "Records.h"

#include "FileAccess.h"
#include "PasswordProtection.h"

namespace ot {

const QByteArrayList& ServerColumns()
{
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

QByteArrayList ServerListResult::lostPasswordServers() const
{
    QByteArrayList names;
    for (const ServerRecord& server : servers) {
        if (server.passwordLost())
            names.append(server.ServerName);
    }
    return names;
}

QString ServerListResult::lostPasswordMessage() const
{
    const QByteArrayList names = lostPasswordServers();
    if (names.isEmpty())
        return {};
    QStringList quoted;
    for (const QByteArray& name : names)
        quoted.append(QStringLiteral("\"%1\"").arg(QString::fromLatin1(name)));
    return QStringLiteral("The saved password of %1 could not be read back (it was protected "
                          "with a key that is not available to this user account). Please enter "
                          "it again in the server list.")
        .arg(quoted.join(QStringLiteral(", ")));
}

ServerListResult ReadServerList(const QString& path)
{
    ServerListResult result;
    RecordTableResult table = ReadRecordTable(path, ServerColumns());
    result.error = table.error;
    for (const TableRecord& record : table.records) {
        ServerRecord server;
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

CommandListResult ReadCommandList(const QString& path)
{
    CommandListResult result;
    RecordTableResult table = ReadRecordTable(path, CommandColumns());
    result.error = table.error;
    for (const TableRecord& record : table.records)
        result.commands.append({record.values[0], record.values[1], record.values[2]});
    return result;
}

const ServerRecord* FindServer(const QList<ServerRecord>& servers, const QByteArray& name)
{
    for (const ServerRecord& server : servers) {
        if (server.ServerName == name)
            return &server;
    }
    return nullptr;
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

QString ProtectFailure(const QString& path, const QString& why)
{
    return QStringLiteral("Cannot save \"%1\": %2").arg(detail::FullPath(path), why);
}

} // namespace

WriteResult WriteFirstServer(const QString& path, const ServerRecord& record)
{
    QString why;
    const std::optional<QByteArray> mod = ProtectPassword(record.ModPass, &why);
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
    const QString error = detail::ReplaceFile(path, out);
    if (!error.isEmpty())
        return {QStringLiteral("Cannot create file \"%1\". %2").arg(detail::FullPath(path), error)};
    return {};
}

QList<qsizetype> UnprotectServerGrid(TableRows& rows)
{
    QList<qsizetype> lostRows;
    for (qsizetype r = 1; r < rows.size(); ++r) {
        bool rowLost = false;
        for (const qsizetype c : {kModPassColumn, kRconPassColumn}) {
            if (c >= rows[r].size())
                continue;
            bool lost = false;
            rows[r][c] = UnprotectPassword(rows[r][c], &lost);
            rowLost = rowLost || lost;
        }
        if (rowLost)
            lostRows.append(r);
    }
    return lostRows;
}

WriteResult WriteServerTable(const QString& path, const TableRows& rows)
{
    TableRows stored = rows;
    for (qsizetype r = 1; r < stored.size(); ++r) {
        for (const qsizetype c : {kModPassColumn, kRconPassColumn}) {
            if (c >= stored[r].size())
                continue;
            QString why;
            const std::optional<QByteArray> value = ProtectPassword(stored[r][c], &why);
            if (!value)
                return {ProtectFailure(path, why)};
            stored[r][c] = *value;
        }
    }
    return WriteTableFile(path, stored);
}

} // namespace ot
