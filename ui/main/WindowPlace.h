// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

class QMainWindow;
class QSplitter;

namespace ot::ui {

class PlayerPanel;
class ShareSplitter;

// Gives the main window its smallest size (the default, or the screen's
// room where that is smaller) and the place, splitter and column widths
// saved at its last close; a place no screen shows any more moves to the
// centre of the primary screen.
void RestoreWindowPlace(QMainWindow& window, QSize defaultSize, ShareSplitter& splitter,
                        PlayerPanel& players);

// Keeps the window's place for the next start; a place that cannot be kept
// is not worth a message.
void SaveWindowPlace(const QMainWindow& window, const QSplitter& splitter,
                     const PlayerPanel& players);

// Whether enough of the window's top (the title bar's row) is on a screen
// to take hold of it.
bool PlaceIsOnAScreen(const QRect& geometry);

} // namespace ot::ui
