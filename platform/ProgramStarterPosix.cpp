// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramStarter.h"

#include <QFile>
#include <QProcess>

namespace ot {

bool StartProgram(const QString& program, const QStringList& arguments, QString* error)
{
    // A downloaded file arrives without the execute permission the system
    // needs to start it.
    QFile file(program);
    const QFileDevice::Permissions permissions = file.permissions();
    if (!(permissions & QFileDevice::ExeOwner))
        file.setPermissions(permissions | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached())
        return true;
    if (error)
        *error = process.errorString();
    return false;
}

bool ProgramsHaveExtension()
{
    return false;
}

} // namespace ot
