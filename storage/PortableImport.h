// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayList>
#include <QString>
#include <QStringList>

#include <functional>

// Bringing the user's files over from a portable program folder into this
// program's folder (the installed program's per-user folder): the server
// list, the two command lists, the settings and the command history. Saved
// console logs stay where they are.
namespace ot {

// The files an import brings over, relative to a program folder, in the order
// they are copied: "data/servers.db", "data/RconCmds.db", "data/ModCmds.db",
// "settings.ini", "history.txt".
const QStringList& ImportedFiles();

// Asked for each file that the target already holds with other contents;
// true replaces it, false keeps the target's own.
using ReplaceQuestion = std::function<bool(const QString& relativeName)>;

struct PortableImportResult
{
    QString source; // the folder imported from, as the user knows it
    QString target; // the folder imported into, as the user knows it
    QStringList copied;
    QStringList kept;    // already there; the user chose to keep them
    QStringList same;    // already there with the same contents
    QStringList missing; // not in the source folder
    // Why the import stopped; the files copied before stay.
    QString error;
    // Servers of the copied list whose stored passwords this user account
    // cannot read (protected on another account or computer).
    QByteArrayList passwordsToEnter;

    bool ok() const { return error.isEmpty(); }
    // What was copied and what was not, for the user.
    QString report() const;
};

// Copies ImportedFiles() from `source` to `target`, a file at a time, each
// replaced atomically. A file the target already holds is replaced only when
// `replace` says so (never when it is the same already). The folders must
// differ, and `source` must hold at least one of the files. Once the server
// list is copied it is read back with this account's key, to name the servers
// whose passwords must be entered again.
PortableImportResult ImportProgramFolder(const QString& source, const QString& target,
                                         const ReplaceQuestion& replace);

// The question for a file already there, for a box with Yes and No.
QString ReplaceFileQuestion(const QString& relativeName, const QString& source,
                            const QString& target);

} // namespace ot
