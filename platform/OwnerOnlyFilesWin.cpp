// SPDX-License-Identifier: GPL-3.0-or-later
// Windows: the rights come from the folder the files are in (the per-user
// data folder of an installed program), so nothing is changed here.
#include "OwnerOnlyFiles.h"

#include <QDir>

namespace ot {

bool MakeOwnerOnlyFolder(const QString& folder)
{
    return QDir().mkpath(folder);
}

bool PrepareOwnerOnlyFile(const QString&)
{
    return false;
}

bool IsOwnerOnlyFile(const QString&)
{
    return true;
}

} // namespace ot
