// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppContext.h"

#include "platform/SingleInstanceLock.h"

#include <QCoreApplication>
#include <QProcess>

#include <utility>

namespace ot::ui {

// Holds the services the windows share in one object, made on the first call of App(). The player
// history is created on first request and follows the shared watched servers; both ways to open it
// apply the settings first.
AppContext& App()
{
    static AppContext context;
    return context;
}

AppContext& AppContext::operator=(AppContext&& fresh)
{
    settings = std::move(fresh.settings);
    history = std::move(fresh.history);
    lock = fresh.lock;
    // Reset in place: the links that take their turns from it keep it.
    budgets = std::move(fresh.budgets);
    m_playerHistory = std::move(fresh.m_playerHistory);
    // `watched` is not replaced by the assignment, so the history taken over from the fresh
    // context must be pointed at this one's.
    if (m_playerHistory)
        m_playerHistory->follow(watched);
    servers.clear();
    return *this;
}

HistoryService& AppContext::playerHistory()
{
    if (!m_playerHistory) {
        m_playerHistory = std::make_unique<HistoryService>();
        m_playerHistory->follow(watched);
    }
    return *m_playerHistory;
}

bool AppContext::openPlayerHistory(const QString& programDir)
{
    HistoryService& service = playerHistory();
    service.applySettings(settings);
    return service.open(programDir);
}

void AppContext::openPlayerHistoryInBackground(const QString& programDir)
{
    HistoryService& service = playerHistory();
    service.applySettings(settings);
    service.openInBackground(programDir);
}

bool RestartProgram()
{
    AppContext& ctx = App();
    if (ctx.lock)
        ctx.lock->release();
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {})) {
        // This copy goes on running, so it asks for the lock again.
        if (ctx.lock)
            ctx.lock->tryAcquire();
        return false;
    }
    // quit() takes effect in the event loop, so the caller still gets its true.
    QCoreApplication::quit();
    return true;
}

} // namespace ot::ui
