// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainStatusView.h"

#include "ConnectionPart.h"
#include "PlayerPanel.h"

namespace ot::ui {

// Forwards each status update to the panel that displays it, so the code that reads a status needs
// to know only the StatusView interface. It keeps references, so both panels must outlive it.
void MainStatusView::setMapText(const QByteArray& text)
{
    m_connection.setMapText(text);
}

void MainStatusView::setPassFlagText(const QByteArray& text)
{
    m_connection.setPassFlagText(text);
}

void MainStatusView::setMaxPlayersText(const QByteArray& text)
{
    m_players.setMaxPlayersText(text);
}

void MainStatusView::setBarMaximum(int maximum)
{
    m_players.setBarMaximum(maximum);
}

void MainStatusView::setPlayerCountText(const QByteArray& text)
{
    m_players.setPlayerCountText(text);
}

void MainStatusView::setPadlockVisible(bool visible)
{
    m_connection.setPadlockVisible(visible);
}

void MainStatusView::setBarPosition(int position)
{
    m_players.setBarPosition(position);
}

void MainStatusView::firstShowStep()
{
    // Calling an empty std::function throws, so the check lets the step do nothing while no
    // callback is set.
    if (onFirstShow)
        onFirstShow();
}

void MainStatusView::restoreNameColumnWidth()
{
    m_players.restoreNameColumnWidth();
}

} // namespace ot::ui
