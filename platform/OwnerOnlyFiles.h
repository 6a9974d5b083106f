// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Files and folders for their owner alone: what the program keeps of the
// work done (the command history, the session logs) holds commands, player
// addresses, kicks and bans. On POSIX they are made 0600 (files) and 0700
// (folders), and ones left with wider rights are tightened when they are
// next written; only the rights of the group and of others are taken away,
// so a file the owner made read-only stays read-only. On Windows nothing is
// changed: the installed program's per-user folder already gives its owner
// alone access, and a portable folder has the rights of its place.
namespace ot {

// Creates `folder` (missing parents with the usual rights) for its owner
// alone, or tightens the existing one. False when it cannot be created.
bool MakeOwnerOnlyFolder(const QString& folder);

// Readies `path` for a write that will create or replace it: an existing
// file is tightened; a missing one is created empty for its owner alone, so
// what is written to it, or what replaces it with its rights, is never
// readable by others. True when it created the file (the caller removes it
// should its write fail); failures are left to the write that follows.
bool PrepareOwnerOnlyFile(const QString& path);

// Whether the group and others have no right on the existing file `path`
// (what a file holding a secret must show before it is read). On Windows
// always true, for the reason above.
bool IsOwnerOnlyFile(const QString& path);

} // namespace ot
