// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QPixmap>

namespace ot::ui {

// The small pictures of the player menu and the console tools, drawn by the
// program so they scale and need no files.
enum class ActionPicture
{
    Dump,
    Slap,
    Kick,
    Mute,
    ToggleMute,
    RedTeam,
    BlueTeam,
    Spectators,
    Copy,
    Clear,
    Find,
    SaveLog,
    Close,
    Watched // the mark of a watched player's name: an eye
};

// A picture of `size` pixels, sharp at the screen's device pixel ratio or at
// the `ratio` given.
QPixmap ActionPixmap(ActionPicture picture, int size = 16);
QPixmap ActionPixmap(ActionPicture picture, int size, qreal ratio);
QIcon ActionIcon(ActionPicture picture);

} // namespace ot::ui
