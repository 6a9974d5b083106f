// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppContext.h"

#include "platform/SingleInstanceLock.h"

#include <QCoreApplication>
#include <QProcess>

namespace ot::ui {

AppContext& App()
{
    static AppContext context;
    return context;
}

bool RestartProgram()
{
    AppContext& ctx = App();
    if (ctx.lock)
        ctx.lock->release();
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {})) {
        if (ctx.lock)
            ctx.lock->tryAcquire();
        return false;
    }
    QCoreApplication::quit();
    return true;
}

} // namespace ot::ui
