// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace ot {

// Starts `program` as a process of its own with `arguments` handed over as
// they are (no shell), in a normal window, without waiting for it. Returns
// false with the reason in `error` when it could not be started.
bool StartProgram(const QString& program, const QStringList& arguments, QString* error = nullptr);

// Whether the desktop's programs carry a file extension (".exe").
bool ProgramsHaveExtension();

} // namespace ot
