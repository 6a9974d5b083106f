// SPDX-License-Identifier: GPL-3.0-or-later
// Qt already speaks to each desktop (the shell on Windows, Launch Services on
// macOS, xdg-open elsewhere), so one implementation serves every system; only
// whether a document was shown is learnt in a way of each system's own.
#include "DesktopOpen.h"

#include "DesktopOpenResult.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#include <utility>

namespace ot {

namespace {

class QtDesktopOpen final : public DesktopOpen
{
public:
    bool openDocument(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    }

    void openDocumentThen(const QString& path, std::function<void(bool)> done) override
    {
        OpenDocumentThen(path, std::move(done));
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
