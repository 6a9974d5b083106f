// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowPlace.h"

#include "PlayerPanel.h"
#include "ShareSplitter.h"
#include "storage/ProgramSettings.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>

namespace ot::ui {

// Brings the main window back to its stored place and writes that place out again. Restoring fits
// the stored rectangle to the minimum size and to the screens attached now, then sets the
// splitter, the columns and last the maximized state, so the normal geometry is in place beneath
// it. Saving a maximized window stores its normal geometry for the same reason.
void RestoreWindowPlace(QMainWindow& window, QSize defaultSize, ShareSplitter& splitter,
                        PlayerPanel& players)
{
    const QRect available = window.screen() ? window.screen()->availableGeometry() : QRect();
    // The default size, cut to the screen in each direction: 1000 by 800 with 1366 by 728
    // available gives 1000 by 728.
    QSize smallest = defaultSize;
    if (available.isValid())
        smallest = smallest.boundedTo(available.size());
    window.setMinimumSize(smallest);
    window.resize(smallest);

    const std::optional<MainWindowPlace> place = ReadMainWindowPlace();
    if (!place) {
        if (available.isValid())
            window.move(available.center() - window.rect().center());
        return;
    }
    QRect geometry(place->geometry.topLeft(), place->geometry.size().expandedTo(smallest));
    if (!PlaceIsOnAScreen(geometry)) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QRect room = primary ? primary->availableGeometry() : QRect();
        // The minimum is applied last and wins over the room on the screen.
        geometry.setSize(geometry.size().boundedTo(room.size()).expandedTo(smallest));
        geometry.moveCenter(room.center());
    }
    window.setGeometry(geometry);
    // A side of width 0 is not restored, so a pane does not come back collapsed.
    if (place->splitter.size() == 2 && place->splitter.at(0) > 0 && place->splitter.at(1) > 0)
        splitter.setSideWidths(place->splitter);
    players.setColumnWidths(place->playerColumns);
    if (place->maximized)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

bool PlaceIsOnAScreen(const QRect& geometry)
{
    // Only the top 24 pixels count, where the window can be grabbed. One screen alone must show 64
    // by 8 of them: a window 1000 wide at x -900 shows 100 on a screen starting at 0 and passes,
    // at -950 it shows 50 and does not.
    const QRect top(geometry.x(), geometry.y(), geometry.width(), 24);
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shown = screen->availableGeometry().intersected(top);
        if (shown.width() >= 64 && shown.height() >= 8)
            return true;
    }
    return false;
}

void SaveWindowPlace(const QMainWindow& window, const QSplitter& splitter,
                     const PlayerPanel& players)
{
    MainWindowPlace place;
    place.maximized = window.isMaximized();
    place.geometry = place.maximized ? window.normalGeometry() : window.geometry();
    if (!place.geometry.isValid())
        place.geometry = window.geometry();
    place.splitter = splitter.sizes();
    place.playerColumns = players.columnWidths();
    (void)WriteMainWindowPlace(place);
}

} // namespace ot::ui
