// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerActionQueue.h"

#include <algorithm>
#include <cctype>

namespace ot::ui {

// Works out how a command should name the player it is aimed at, and holds picked actions until a
// player list asked for after the pick has arrived. With such a list the target is a slot number;
// without one it is the quoted name, provided that name stands alone. The queue stamps each action
// with the count of lists asked for so far and releases actions from the front, in the order
// picked.
QByteArray QuotedPlayerName(const QByteArray& name)
{
    return '"' + name + '"';
}

namespace {

// A name without its colour codes as the engine's own cleaning takes them
// off in one pass: a caret and the character after it, where that one is
// no caret (older engines) or a letter or digit (newer ones); only
// printable ASCII is kept.
QByteArray EngineCleanName(const QByteArray& raw, bool alnumCodesOnly)
{
    QByteArray out;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        // A caret at the very end has no code after it and is kept. As there is one pass, "^^1x"
        // becomes "^x".
        const char next = i + 1 < raw.size() ? raw[i + 1] : '\0';
        const bool code = raw[i] == '^' && next != '\0' && next != '^' &&
                          (!alnumCodesOnly || std::isalnum(static_cast<unsigned char>(next)));
        if (code)
            ++i;
        else if (raw[i] >= ' ' && raw[i] <= '~')
            out += raw[i];
    }
    return out;
}

bool AllDigits(const QByteArray& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

} // namespace

// Leave the player's own entry out of `others`: it would match `shown` and make the answer false.
// The comparison ignores case and tries each other name in four readings, since any of them could
// claim the command.
bool NameReadAsItself(const QByteArray& shown, const QByteArray& raw, const QByteArrayList& others)
{
    if (shown.isEmpty() || AllDigits(shown) || raw != shown)
        return false;
    for (const QByteArray& other : others)
        for (const QByteArray& read : {other, PlayerTableName(other), EngineCleanName(other, false),
                                       EngineCleanName(other, true)})
            if (read.compare(shown, Qt::CaseInsensitive) == 0)
                return false;
    return true;
}

ActionTarget ResolveActionTarget(const PickedPlayer& player,
                                 const std::optional<QList<PlayerDetail>>& freshList)
{
    ActionTarget target;
    if (!player.onRow || (!freshList && !player.nameStandsAlone)) {
        target.kind = ActionTarget::Kind::Refuse;
        return target;
    }
    if (!freshList) {
        target.text = QuotedPlayerName(player.name);
        return target;
    }
    QList<PlayerDetail> same;
    for (const PlayerDetail& d : *freshList)
        if (d.name == player.name)
            same.append(d);
    // The address only helps if it leaves exactly one player. With none or several left, all
    // namesakes stay as candidates for the user to choose from.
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
    // An action picked after 3 requests is stamped 3: list 3 was asked for before the pick and
    // does not settle it, list 4 does. One call releases one action, so repeat it until it returns
    // nothing.
    if (m_waiting.empty() || m_waiting.front().listsAskedBefore >= number)
        return std::nullopt;
    PlayerAction action = std::move(m_waiting.front());
    m_waiting.pop_front();
    return action;
}

QList<PlayerAction> PlayerActionQueue::takeAll()
{
    // Ignores the stamps: actions still waiting for a list are handed over too.
    QList<PlayerAction> all(m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    return all;
}

} // namespace ot::ui
