// SPDX-License-Identifier: GPL-3.0-or-later
#include "StopSignals.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QString>

#include <windows.h>

namespace ot {

namespace {

QPointer<StopSignals> g_signals;

BOOL WINAPI OnConsoleEvent(DWORD type)
{
    // The handler runs on a thread of its own: the stop is queued to the
    // object's thread. Windows ends the process when a close handler
    // returns, so the close waits a moment for the clean end.
    if (StopSignals* s = g_signals.data()) {
        QMetaObject::invokeMethod(
            s, [s, type] { emit s->stopAsked(int(type)); }, Qt::QueuedConnection);
        if (type == CTRL_CLOSE_EVENT || type == CTRL_SHUTDOWN_EVENT)
            Sleep(2000);
        return TRUE;
    }
    return FALSE;
}

} // namespace

struct StopSignals::Impl
{
    bool installed = false;
};

StopSignals::StopSignals(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

StopSignals::~StopSignals()
{
    if (d->installed)
        SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_signals = nullptr;
}

bool StopSignals::install(QString* error)
{
    if (d->installed)
        return true;
    g_signals = this;
    if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        *error = QStringLiteral("Cannot catch Ctrl+C (error %1)").arg(GetLastError());
        return false;
    }
    d->installed = true;
    return true;
}

} // namespace ot
