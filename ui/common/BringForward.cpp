// SPDX-License-Identifier: GPL-3.0-or-later
#include "BringForward.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace ot::ui {

namespace {

// Chooses one shown window of the program and brings it to the front. The focus handler stores the
// last focused window in this guarded pointer, and Target() reads it after looking for a modal
// box.
QPointer<QWindow>& LastActive()
{
    static QPointer<QWindow> window;
    return window;
}

bool Showable(const QWidget* w)
{
    // Popups and tool tips are top-level widgets too, and the type test leaves them out. A
    // minimised window still counts as visible.
    return w && w->isWindow() && w->isVisible() &&
           (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
}

QWidget* Target(const QList<QWidget*>& mains)
{
    if (QWidget* modal = QApplication::activeModalWidget(); Showable(modal))
        return modal;
    const QList<QWidget*> tops = QApplication::topLevelWidgets();
    if (QWindow* last = LastActive()) {
        for (QWidget* top : tops)
            if (top->windowHandle() == last && Showable(top))
                return top;
    }
    for (QWidget* w : mains)
        if (Showable(w))
            return w;
    for (QWidget* top : tops)
        if (Showable(top))
            return top;
    return nullptr;
}

} // namespace

void TrackLastActiveWindow()
{
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [](QWindow* window) {
        // Null comes when no window of the program has the focus; the previous one is then kept.
        if (window)
            LastActive() = window;
    });
}

QString BringProgramForward(const QList<QWidget*>& mains)
{
    QWidget* target = Target(mains);
    if (!target)
        return {};
    // A box over a minimised window brings its window back with it.
    for (QWidget* w = target; w; w = w->parentWidget()) {
        // Clears only the minimised bit, so a maximised window comes back maximised.
        if (w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    }
    target->raise();
    target->activateWindow();
    const QString name = target->objectName();
    return name.isEmpty() ? QString::fromLatin1(target->metaObject()->className()) : name;
}

} // namespace ot::ui
