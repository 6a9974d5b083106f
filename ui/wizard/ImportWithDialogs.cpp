// SPDX-License-Identifier: GPL-3.0-or-later
#include "ImportWithDialogs.h"

#include "storage/ProgramFolder.h"
#include "ui/common/Dialogs.h"

namespace ot::ui {

// Runs the import, puts a question to the user whenever it asks about replacing a file, and closes
// with one box that reports the outcome. The result is also returned, for callers that need more
// than the report.
PortableImportResult ImportWithDialogs(QWidget* parent, const QString& source)
{
    const QString target = ProgramFolder();
    PortableImportResult result = ImportProgramFolder(source, target, [&](const QString& name) {
        return Dialogs::instance().question(parent, QStringLiteral("Replace File"),
                                            ReplaceFileQuestion(name, source, target),
                                            Dialogs::Icon::Warning);
    });
    // Failure comes first: an import that failed and also lacks passwords shows the error icon,
    // not the warning.
    const Dialogs::Icon icon = !result.ok()                         ? Dialogs::Icon::Error
                               : !result.passwordsToEnter.isEmpty() ? Dialogs::Icon::Warning
                                                                    : Dialogs::Icon::Information;
    Dialogs::instance().message(parent, result.report(), icon);
    return result;
}

} // namespace ot::ui
