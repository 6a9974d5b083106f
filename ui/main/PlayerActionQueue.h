// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/PlayerDetails.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace ot::ui {

// The player the player menu was opened on, taken when it opened: what the
// live table showed then, never read from the table again.
struct PickedPlayer
{
    bool onRow = false; // the row held a player (an empty server shows one blank row)
    // `kick "<name>"` would reach this player and no other (NameReadAsItself).
    bool nameStandsAlone = false;
    QByteArray name;    // as the table shows it (no colour codes)
    QByteArray slot;    // the slot column's text ("4", or "2/5" for a shared name); may be empty
    QByteArray address; // "ip:port" when the slot list gave it; may be empty
    QByteArray ip;      // the address without its port; may be empty
};

// One player-menu entry picked on a player.
struct PlayerAction
{
    QByteArray verb;  // "kick"
    QByteArray after; // text after the player (" red" for the team entries)
    QString caption;  // the entry's caption ("Kick User"), for messages
    PickedPlayer player;
    quint64 listsAskedBefore = 0; // slot lists asked for when it was picked
};

// What an action sends, judged on a slot list answered after it was picked.
struct ActionTarget
{
    enum class Kind
    {
        Send,   // `text` is the slot, or the name in double quotes
        Gone,   // the list no longer names the player: nothing goes out
        Choose, // several players share the name: the user picks one of `candidates`
        Refuse, // no slot list, and the name may not be sent: nothing goes out
    };
    Kind kind = Kind::Send;
    QByteArray text;
    QList<PlayerDetail> candidates;
};

// The name between double quotes, as the menu sends it without a slot.
QByteArray QuotedPlayerName(const QByteArray& name);

// Whether the engine reads `"<shown>"` as the player whose name it holds as
// `raw`, and as no other of the players in `others` (their names as the
// engine holds them). The engine takes an empty or all-digit word for a slot
// number, compares names without letter case, and finds a player by his
// name or by his name without colour codes, cleaned its own way: so the
// name must be the one the server sent, unchanged by the table's cleaning,
// and no other player's name, cleaned either way, may read the same.
bool NameReadAsItself(const QByteArray& shown, const QByteArray& raw, const QByteArrayList& others);

// The target of `player` on `freshList`, a slot list the server answered
// after the action was picked (nullopt: the server answered none). A player
// found under the same name takes its slot there, whatever slot it had when
// the menu opened; of several with the name, the one at the address taken
// at the menu is meant, if any. Without a list, only a name that stands
// alone goes out, quoted; a row without a player is refused either way.
ActionTarget ResolveActionTarget(const PickedPlayer& player,
                                 const std::optional<QList<PlayerDetail>>& freshList);

// The player the menu was opened on and the actions picked on players that
// wait for a fresh slot list. Actions leave in the order they were picked;
// each may use only a list asked for after it was picked.
class PlayerActionQueue final
{
public:
    void menuOpened(PickedPlayer player) { m_menuPlayer = std::move(player); }
    const PickedPlayer& menuPlayer() const { return m_menuPlayer; }

    // A slot list is being asked for; returns its number for the answer.
    quint64 listAsked() { return ++m_listsAsked; }

    // An action that waits for a slot list asked for from now on.
    void pick(PlayerAction action);
    bool waiting() const { return !m_waiting.empty(); }

    // The oldest waiting action that the answer to list `number` may settle,
    // taken off the queue; nullopt when the oldest needs a later list (the
    // ones behind it wait too, to keep their order).
    std::optional<PlayerAction> takeSettledBy(quint64 number);
    // Every waiting action, oldest first (the connection changed).
    QList<PlayerAction> takeAll();

    // While the actions settled by one answer go out (a prompt may run an
    // event loop meanwhile), no other answer settles any.
    bool settling() const { return m_settling; }
    void setSettling(bool on) { m_settling = on; }

private:
    PickedPlayer m_menuPlayer;
    std::deque<PlayerAction> m_waiting;
    quint64 m_listsAsked = 0;
    bool m_settling = false;
};

} // namespace ot::ui
