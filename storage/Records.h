// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StorageResult.h"
#include "TableFile.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

// The records of the server list and the command lists, read
// through ReadRecordTable and written through the table writers.
namespace ot {

// One line of data/servers.db. The passwords are plain in memory; the files
// hold them protected.
struct ServerRecord
{
    QByteArray ServerName; // the list's key: first exact match, letter case included
    QByteArray IP;
    QByteArray Port;
    QByteArray ModPass;  // empty disables Moderator mode
    QByteArray RconPass; // empty disables Rcon mode
    // Set by the reader when the stored password was protected but could not
    // be recovered; the password then reads as empty and must be entered again.
    bool modPassLost = false;
    bool rconPassLost = false;

    bool passwordLost() const { return modPassLost || rconPassLost; }
};

// One line of data/RconCmds.db or data/ModCmds.db.
struct CommandRecord
{
    QByteArray Command;
    QByteArray Description;
    QByteArray Example;
};

// "ServerName", "IP", "Port", "ModPass", "RconPass"
const QByteArrayList& ServerColumns();
// "Command", "Description", "Example"
const QByteArrayList& CommandColumns();
// The header lines: "ServerName,IP,Port,ModPass,RconPass", "Command,Description,Example".
QByteArray ServerHeaderLine();
QByteArray CommandHeaderLine();

struct ServerListResult
{
    QList<ServerRecord> servers;
    QString error; // as ReadRecordTable reports it; then the list is empty

    bool ok() const { return error.isEmpty(); }
    // The names of the servers whose stored password could not be recovered.
    QByteArrayList lostPasswordServers() const;
    // A message naming them, for a box; empty when there are none.
    QString lostPasswordMessage() const;
};

struct CommandListResult
{
    QList<CommandRecord> commands;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

// ReadRecordTable on a server list: passwords unprotected, values cut to 80.
ServerListResult ReadServerList(const QString& path);
// ReadRecordTable on a command list.
CommandListResult ReadCommandList(const QString& path);

// The first record whose ServerName equals `name` exactly; nullptr if none.
const ServerRecord* FindServer(const QList<ServerRecord>& servers, const QByteArray& name);

// Writes a new server file: the header line and one line for `record`, its
// passwords protected, an empty value written as nothing; replaces any file
// of that name. Fails, leaving the old file, when a password cannot be
// protected or the file cannot be written.
WriteResult WriteFirstServer(const QString& path, const ServerRecord& record);

// The password columns of the list window's servers grid (3 and 4, counted
// from 0, in every row after the header row).
inline constexpr qsizetype kModPassColumn = 3;
inline constexpr qsizetype kRconPassColumn = 4;

// Unprotects the password cells of a grid read with ReadTableFile, in place.
// Returns the rows (indices into `rows`) whose password could not be
// recovered; those cells are emptied.
QList<qsizetype> UnprotectServerGrid(TableRows& rows);

// Protects the password cells of `rows` and writes them with WriteTableFile:
// the list window's servers Save. Nothing is written if a password cannot be
// protected.
WriteResult WriteServerTable(const QString& path, const TableRows& rows);

} // namespace ot
