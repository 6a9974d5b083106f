// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Every file the program reads or writes lives in or under its program folder.
// A portable program folder is the executable's own folder, marked as such by
// a file the build puts there. An installed program (no marker) keeps its
// files in the user's data folder instead and reads the tables and the help
// file it ships with from its installed share folder: never from write
// permission, since root may write anywhere.
namespace ot {

inline constexpr char kServersFile[] = "servers.db";
inline constexpr char kRconCommandsFile[] = "RconCmds.db";
inline constexpr char kModCommandsFile[] = "ModCmds.db";
inline constexpr char kVoteTypesFile[] = "VoteTypes.db";
inline constexpr char kGearTypesFile[] = "GearTypes.db";

// The file whose presence beside the executable makes its folder a portable
// program folder.
inline constexpr char kPortableMarkerFile[] = "portable.txt";

// The folder of the executable (QCoreApplication::applicationDirPath()), or
// the one set with SetExecutableFolder.
QString ExecutableFolder();

// Overrides the executable's folder (tests); an empty text goes back to the
// real one.
void SetExecutableFolder(const QString& folder);

// True when the program runs from a portable folder or a program folder was
// set with SetProgramFolder; false for an installed program.
bool IsPortableProgram();

// The installed program's per-user program folder: "ostrel-tarvex" in the
// user's data folder (XDG data home, the local application data folder on
// Windows).
QString UserProgramFolder();

// The program folder: the one set with SetProgramFolder, else the
// executable's folder when portable, else UserProgramFolder().
QString ProgramFolder();

// Overrides the program folder (tests, the command line); an empty text goes
// back to the choice above.
void SetProgramFolder(const QString& folder);

// Where the tables and the help file shipped with the program are: the
// program folder when portable, else the installed share folder.
QString ShippedFolder();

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

// Why `folder` cannot be made or written in, in the system's words (such as
// "Permission denied" or "Not a directory"), with the path at fault in
// `where`: the folder itself, the first part of it that could not be made, or
// a file that stands where a folder must be. Empty when a file can be written
// in the folder (or, when it is missing, beside where it would be).
QString FolderFault(const QString& folder, QString* where = nullptr);

// What keeps an installed program from keeping its files in its per-user
// program folder.
struct FolderProblem
{
    QString where;  // the folder (or the file in its way), with native separators
    QString reason; // the system's words
    // The shipped tables are not all in place: the program cannot run.
    bool fatal = false;

    bool ok() const { return reason.isEmpty(); }
    // The text for the user: what is wrong, where, and what it means.
    QString message() const;
};

// Copies each shipped table (<shippedFolder>/data/*.db) that is missing from
// <programFolder>/data, creating the folders; a table already there is never
// replaced. Says where and why when a folder or a copy fails.
FolderProblem SeedProgramFolder(const QString& shippedFolder, const QString& programFolder);

// For an installed program, seeds its per-user program folder from the
// shipped tables and checks that files can be written there; a portable
// program has nothing to do.
FolderProblem PrepareProgramFolder();

// True where an installed program is updated by the system's package manager
// rather than by the program's own installer download.
bool UpdatesComeFromPackageManager();

} // namespace ot
