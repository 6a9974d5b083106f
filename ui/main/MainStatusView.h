// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/StatusView.h"

#include <functional>

namespace ot::ui {

class ConnectionPart;
class PlayerPanel;

// The main window's status displays as one status view: the map, password
// flag and padlock of the connection's group, the counts, bar and table
// columns of the player panel.
class MainStatusView final : public StatusView
{
public:
    MainStatusView(ConnectionPart& connection, PlayerPanel& players)
        : m_connection(connection), m_players(players)
    {
    }

    void setMapText(const QByteArray& text) override;
    void setPassFlagText(const QByteArray& text) override;
    void setMaxPlayersText(const QByteArray& text) override;
    void setBarMaximum(int maximum) override;
    void setPlayerCountText(const QByteArray& text) override;
    void setPadlockVisible(bool visible) override;
    void setBarPosition(int position) override;
    void firstShowStep() override;
    void restoreNameColumnWidth() override;

    // What the first show runs in its step (sending "status" when the
    // setting asks for it).
    std::function<void()> onFirstShow;

private:
    ConnectionPart& m_connection;
    PlayerPanel& m_players;
};

} // namespace ot::ui
