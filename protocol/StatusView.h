// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

namespace ot {

// The server-information displays that a status answer fills: the main
// window implements it with its labels, padlock and progress bar; headless
// users (the command line, tests) keep the values. Texts are 8-bit and meant
// to be shown as Latin-1.
class StatusView
{
public:
    virtual ~StatusView() = default;

    virtual void setMapText(const QByteArray& text) = 0;
    // The g_needpass value; kept for joining, never shown itself.
    virtual void setPassFlagText(const QByteArray& text) = 0;
    // " / " followed by the sv_maxclients value, or " / ?" when it is unknown
    // (the bar's maximum is then 0: an empty bar).
    virtual void setMaxPlayersText(const QByteArray& text) = 0;
    virtual void setBarMaximum(int maximum) = 0;
    virtual void setPlayerCountText(const QByteArray& text) = 0;
    virtual void setPadlockVisible(bool visible) = 0;
    virtual void setBarPosition(int position) = 0;

    // Runs once per first show, after the table and padlock are filled and
    // before the bar position is set.
    virtual void firstShowStep() {}
    // Rebuilding the table resets the column widths; the window puts the
    // name column back to its width here.
    virtual void restoreNameColumnWidth() {}
};

} // namespace ot
