// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ConnectionPart.h"
#include "PlayerActionQueue.h"
#include "protocol/PlayerDetails.h"
#include "protocol/PlayerTableModel.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <optional>

class QWidget;

namespace ot::ui {

// The player slots of the live table in Rcon mode: the server's slot list is
// fetched in the background and merged into the table by name; a player
// action waits for a list asked for after it was picked and takes the slot
// from that. Part of the player panel.
class PlayerSlots final : public QObject
{
    Q_OBJECT
public:
    // Prompts and warnings open over `dialogParent`.
    PlayerSlots(PlayerTableModel& players, QWidget* dialogParent);

    void setLinkState(std::function<LinkState()> state) { m_linkState = std::move(state); }
    void setRconMode(bool rcon) { m_rcon = rcon; }
    bool isRconMode() const { return m_rcon; }

    // The player menu opened on grid row `gridRow`: it acts on that player.
    void menuOpened(int gridRow);
    const PickedPlayer& menuPlayer() const { return m_actions.menuPlayer(); }
    // A menu entry picked on the menu's player.
    void pick(const QByteArray& verb, const QByteArray& after, const QString& caption);

    const PlayerDetails& details() const { return m_details; }
    bool detailsCurrent() const { return m_detailsKnown && m_detailsAtPoll == m_pollsApplied; }

    // The connection changed: the list is dropped and waiting actions refused.
    void reset();
    // A status answer rebuilt the table; `listLive`: the window is shown and
    // the list not held, so an automatic request may go. `rawNames`: the
    // players' names as the answer sent them, colour codes kept, in its order.
    void statusApplied(bool listLive, QByteArrayList rawNames);
    // The user asks for a list now.
    void refresh();
    void onDetailsAnswer(const CommandExchange& exchange, quint64 number);
    void onDetailsOutdated();
    void onDetailsUnsent(quint64 number);

signals:
    void commandTyped(const QByteArray& command);
    void detailsRequested(const QByteArray& command, quint64 number);
    // The table shows the slot columns now where it did not.
    void detailColumnsShown();

private:
    PickedPlayer playerAt(int gridRow) const;
    void request(bool asked, bool listLive = false);
    void merge();
    void settle(quint64 number, const std::optional<QList<PlayerDetail>>& list);
    void run(const PlayerAction& action, const std::optional<QList<PlayerDetail>>& list);
    std::optional<QByteArray> chooseSlot(const QByteArray& name,
                                         const QList<PlayerDetail>& candidates);
    void refuse(const QList<PlayerAction>& actions);

    PlayerTableModel& m_players;
    QByteArrayList m_rawNames; // of the players the table shows, as the server sent them
    QWidget* m_dialogParent;
    std::function<LinkState()> m_linkState;
    bool m_rcon = true;
    quint64 m_resets = 0; // connections changed so far
    // The latest list, the poll count it is as new as, and the command the
    // server answers ("players", else the engine's "status").
    PlayerDetails m_details;
    bool m_detailsKnown = false;
    quint64 m_pollsApplied = 0;
    quint64 m_detailsAtPoll = 0;
    QElapsedTimer m_detailsAsked;
    QByteArray m_detailsCommand = "players";
    bool m_detailsUnanswered = false;
    PlayerActionQueue m_actions; // the menu's player and the actions waiting for a list
};

} // namespace ot::ui
