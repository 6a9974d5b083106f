// SPDX-License-Identifier: GPL-3.0-or-later
// Qt already speaks to each desktop (the shell on Windows, Launch Services on
// macOS, xdg-open elsewhere), so one implementation serves every system.
#include "DesktopOpen.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace ot {

namespace {

class QtDesktopOpen final : public DesktopOpen
{
public:
    bool openDocument(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    bool startProgram(const QString& program, const QStringList& arguments,
                      const QString& workingFolder) override
    {
        return QProcess::startDetached(program, arguments, workingFolder);
    }
};

DesktopOpen* g_override = nullptr;

} // namespace

DesktopOpen& DesktopOpen::instance()
{
    static QtDesktopOpen real;
    return g_override ? *g_override : real;
}

void DesktopOpen::setInstance(DesktopOpen* desktop)
{
    g_override = desktop;
}

} // namespace ot
