// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StorageResult.h"
#include "TableFile.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <optional>

// The records of the server list and the command lists, read
// through ReadRecordTable and written through the table writers.
namespace ot {

// One line of data/servers.db. The passwords are plain in memory; the files
// hold them protected.
struct ServerRecord
{
    QByteArray ServerName; // as shown in the lists; several records may share it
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
// The names, addresses and ports of a server list; the passwords are left
// out (empty), so no key is needed.
ServerListResult ReadServerAddresses(const QString& path);
// ReadRecordTable on a command list.
CommandListResult ReadCommandList(const QString& path);

// The first record whose ServerName equals `name` exactly; nullptr if none.
const ServerRecord* FindServer(const QList<ServerRecord>& servers, const QByteArray& name);
// Every record whose ServerName equals `name` exactly, in list order.
QList<const ServerRecord*> FindServers(const QList<ServerRecord>& servers, const QByteArray& name);
// The names that more than one record has, each once, in list order.
QByteArrayList SharedServerNames(const QList<ServerRecord>& servers);

// Writes a new server file: the header line and one line for `record`, its
// passwords protected, an empty value written as nothing; replaces any file
// of that name. Fails, leaving the old file, when a password cannot be
// protected or the file cannot be written.
WriteResult WriteFirstServer(const QString& path, const ServerRecord& record);

// The columns of a server grid whose header names ModPass or RconPass
// (letter case and surrounding blanks aside), wherever they stand.
QList<qsizetype> PasswordColumns(const QByteArrayList& header);

// A password cell whose stored value this run could not read: where it is
// (row of the grid rows, header being row 0; column) and the stored value.
struct StoredCell
{
    qsizetype row = 0;
    qsizetype column = 0;
    QByteArray stored;
};

// Unprotects the password cells of a grid read with ReadTableFile, in place;
// the password columns are found by their header names. Returns the rows
// whose password could not be recovered; those cells are emptied, and their
// stored values are added to `unreadable` when it is given.
QList<qsizetype> UnprotectServerGrid(TableRows& rows, QList<StoredCell>* unreadable = nullptr);

// Protects the password cells of `rows` and writes them with WriteTableFile:
// the list window's servers Save. A cell listed in `keep` is written back as
// its stored value, byte for byte. Nothing is written if a password cannot be
// protected or the file would not read back (see PrepareRecordRows).
WriteResult WriteServerTable(const QString& path, const TableRows& rows,
                             const QList<StoredCell>& keep = {});
// The list window's commands Save: WriteTableFile after PrepareRecordRows.
WriteResult WriteCommandTable(const QString& path, const TableRows& rows);

// Grid rows made fit for a record file that ReadRecordTable reads with
// `columnNames`: a column the header does not name, or names wrongly, is
// dropped when it is empty in every record; otherwise nothing comes back and
// `error` names the record and the column to mend.
std::optional<TableRows> PrepareRecordRows(const TableRows& rows, const QByteArrayList& columnNames,
                                           QString* error);

} // namespace ot
