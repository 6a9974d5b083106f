// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerActionQueue.h"

namespace ot::ui {

// Keeps picked actions until a slot list asked for after them is answered, then works out how the
// command names the player. pick stamps each action with the count of lists asked so far,
// takeSettledBy compares that stamp with the answered list's number, and ResolveActionTarget
// judges the player against the list.
QByteArray QuotedPlayerName(const QByteArray& name)
{
    return '"' + name + '"';
}

ActionTarget ResolveActionTarget(const PickedPlayer& player,
                                 const std::optional<QList<PlayerDetail>>& freshList)
{
    ActionTarget target;
    if (!freshList || player.name.isEmpty()) {
        target.text = QuotedPlayerName(player.name);
        return target;
    }
    QList<PlayerDetail> same;
    for (const PlayerDetail& d : *freshList)
        if (d.name == player.name)
            same.append(d);
    // The address narrows the match only when it leaves exactly one; otherwise all the namesakes
    // stay candidates.
    if (same.size() > 1 && !player.address.isEmpty()) {
        QList<PlayerDetail> there;
        for (const PlayerDetail& d : same)
            if (d.address == player.address)
                there.append(d);
        if (there.size() == 1)
            same = there;
    }
    if (same.isEmpty()) {
        target.kind = ActionTarget::Kind::Gone;
    } else if (same.size() == 1) {
        target.text = QByteArray::number(same.front().slot);
    } else {
        target.kind = ActionTarget::Kind::Choose;
        target.candidates = same;
    }
    return target;
}

void PlayerActionQueue::pick(PlayerAction action)
{
    action.listsAskedBefore = m_listsAsked;
    m_waiting.push_back(std::move(action));
}

std::optional<PlayerAction> PlayerActionQueue::takeSettledBy(quint64 number)
{
    // An action picked after 2 lists were asked for waits through answer 2 and leaves with answer
    // 3.
    if (m_waiting.empty() || m_waiting.front().listsAskedBefore >= number)
        return std::nullopt;
    PlayerAction action = std::move(m_waiting.front());
    m_waiting.pop_front();
    return action;
}

QList<PlayerAction> PlayerActionQueue::takeAll()
{
    QList<PlayerAction> all(m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    return all;
}

} // namespace ot::ui
