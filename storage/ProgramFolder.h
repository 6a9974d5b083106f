// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Every file of the program lives in or under the folder of its executable.
namespace ot {

inline constexpr char kServersFile[] = "servers.db";
inline constexpr char kRconCommandsFile[] = "RconCmds.db";
inline constexpr char kModCommandsFile[] = "ModCmds.db";
inline constexpr char kVoteTypesFile[] = "VoteTypes.db";
inline constexpr char kGearTypesFile[] = "GearTypes.db";

// The folder of the executable (QCoreApplication::applicationDirPath()), or
// the folder set with SetProgramFolder.
QString ProgramFolder();

// Overrides the program folder (tests, the command line); an empty text goes
// back to the executable's folder.
void SetProgramFolder(const QString& folder);

// <program folder>/data
QString DataFolder();

// <program folder>/data/<fileName>, e.g. DataFilePath(kServersFile).
QString DataFilePath(const QString& fileName);

// <program folder>/settings.ini
QString SettingsFilePath();

// <program folder>/Logs: saved console logs and the session logs.
QString LogsFolder();

// <program folder>/history.txt: the commands sent, per server.
QString HistoryFilePath();

} // namespace ot
