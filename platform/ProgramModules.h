// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

namespace ot {

// The folders the program's modules are looked for in: the program's own
// folder, the installed program's module folder, and, for a program of this
// build tree that lives outside it (tests and benchmarks), the build's
// program folder.
QStringList ProgramModuleFolders();

// Loads the module `name` (the platform's prefix and suffix added, as
// QLibrary does) from the first of those folders that has it, and finds
// `symbol` in it. The module is never unloaded. Null, with why in `error`,
// when no folder has a module that exports it.
QFunctionPointer LoadModuleSymbol(const char* name, const char* symbol, QString* error);

} // namespace ot
