// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramModules.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace ot {

// The folders the module is looked for in: the program's own folder, the
// installed program's module folder, and, for a program of this build tree
// that lives outside it (the tests and benchmarks), the build's program
// folder. Outside the build tree the folders are only ever those of the
// program's own installation.
QStringList ProgramModuleFolders()
{
    const QString own = QCoreApplication::applicationDirPath();
    QStringList folders{own};
#ifdef OT_MODULE_FROM_EXECUTABLE
    const QString installed =
        QDir::cleanPath(own + QLatin1Char('/') + QStringLiteral(OT_MODULE_FROM_EXECUTABLE));
    if (!folders.contains(installed))
        folders.append(installed);
#endif
#if defined(OT_BUILD_TREE) && defined(OT_BUILD_PROGRAM_DIR)
    const QString tree = QDir::cleanPath(QStringLiteral(OT_BUILD_TREE));
    const QString programDir = QDir::cleanPath(QStringLiteral(OT_BUILD_PROGRAM_DIR));
    if (QDir::cleanPath(own).startsWith(tree + QLatin1Char('/')) && !folders.contains(programDir))
        folders.append(programDir);
#endif
    return folders;
}

QFunctionPointer LoadModuleSymbol(const char* name, const char* symbol, QString* error)
{
    QStringList failures;
    for (const QString& folder : ProgramModuleFolders()) {
        QLibrary module(folder + QLatin1Char('/') + QLatin1String(name));
        if (!module.load()) {
            failures.append(module.errorString());
            continue;
        }
        if (const QFunctionPointer found = module.resolve(symbol))
            return found;
        failures.append(QStringLiteral("%1 is not this version's module")
                            .arg(QDir::toNativeSeparators(module.fileName())));
    }
    *error = QStringLiteral("the module %1 could not be loaded (%2)")
                 .arg(QLatin1String(name), failures.join(QStringLiteral("; ")));
    return nullptr;
}

} // namespace ot
