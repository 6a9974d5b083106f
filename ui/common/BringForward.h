// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ot::ui {

// Starts remembering which of the program's windows the user last worked
// in; call once, after the application object exists.
void TrackLastActiveWindow();

// Brings the program's window forward, restored if it was minimised: an open
// modal box first, else the window last active, else the first of `mains`
// that is shown, else any shown window. Says which (its object name, else
// its class); an empty text when no window is shown.
QString BringProgramForward(const QList<QWidget*>& mains);

} // namespace ot::ui
