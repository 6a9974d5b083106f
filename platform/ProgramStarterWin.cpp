// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramStarter.h"

#include <QProcess>

namespace ot {

// The local QProcess may go away on return because startDetached leaves the new process
// independent of it; `error` is written only on failure.
bool StartProgram(const QString& program, const QStringList& arguments, QString* error)
{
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
    return true;
}

} // namespace ot
