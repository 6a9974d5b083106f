// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlayerSlots.h"

#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"

namespace ot::ui {

namespace {

// Automatic requests come at most this often.
constexpr qint64 kDetailsIntervalMs = 10000;

QString RefusalText(const PlayerAction& action)
{
    if (!action.player.onRow)
        return QStringLiteral("%1: there is no player on that row, so nothing was sent.")
            .arg(action.caption);
    const QString name =
        action.player.name.isEmpty()
            ? QStringLiteral("This player's name")
            : QStringLiteral("The name %1").arg(QString::fromLatin1(action.player.name));
    return QStringLiteral("%1: %2 could be read by the server as another player (it is empty, "
                          "all digits, shown without its colour codes or like another name), "
                          "and the server gave no slot list, so nothing was sent. Use the "
                          "button with the player's slot number instead.")
        .arg(action.caption, name);
}

} // namespace

PlayerSlots::PlayerSlots(PlayerTableModel& players, QWidget* dialogParent)
    : QObject(dialogParent), m_players(players), m_dialogParent(dialogParent)
{
}

void PlayerSlots::menuOpened(int gridRow)
{
    m_actions.menuOpened(playerAt(gridRow));
}

// The action takes the player the menu was opened on. With player slots it
// waits for a slot list asked for now, behind any action picked before it;
// otherwise the quoted name goes out at once.
void PlayerSlots::pick(const QByteArray& verb, const QByteArray& after, const QString& caption)
{
    PlayerAction action{verb, after, caption, m_actions.menuPlayer()};
    if (!action.player.onRow) {
        run(action, std::nullopt); // refused: there is nobody to act on
        return;
    }
    // A name the server could read as another player waits for the slot
    // list even where slots are not asked for on their own.
    const bool withSlots = m_rcon && (App().settings.playerSlots || !action.player.nameStandsAlone);
    if (!withSlots && !m_actions.waiting()) {
        run(action, std::nullopt);
        return;
    }
    m_actions.pick(std::move(action));
    request(true);
}

void PlayerSlots::reset()
{
    ++m_resets;
    m_details = {};
    m_rawNames.clear();
    m_detailsKnown = false;
    m_detailsAsked.invalidate();
    m_detailsCommand = "players";
    m_detailsUnanswered = false;
    m_players.setRowDetails({}, false);
    refuse(m_actions.takeAll());
}

// Actions picked for the server the window was connected to never go to
// another one; the user is told which did not go out.
void PlayerSlots::refuse(const QList<PlayerAction>& actions)
{
    QStringList refused;
    for (const PlayerAction& a : actions)
        refused.append(QStringLiteral("%1: %2").arg(a.caption, QString::fromLatin1(a.player.name)));
    if (refused.isEmpty())
        return;
    Dialogs::instance().message(
        m_dialogParent->window(),
        QStringLiteral("The connection changed before the server's player list came, so these "
                       "player actions were not sent:\n") +
            refused.join(QLatin1Char('\n')),
        Dialogs::Icon::Warning);
}

PickedPlayer PlayerSlots::playerAt(int gridRow) const
{
    PickedPlayer player;
    player.name = m_players.cell(gridRow, PlayerTableModel::NameCol);
    player.onRow = gridRow >= 1 && gridRow < m_players.gridRowCount() &&
                   !m_players.cell(gridRow, PlayerTableModel::ScoreCol).isEmpty();
    if (player.onRow) {
        // The names as sent go with the rows only where they clean to what
        // the rows show; otherwise none is known and no name stands alone.
        const int rows = m_players.gridRowCount() - 1;
        bool rawKnown = m_rawNames.size() == rows;
        for (int r = 0; rawKnown && r < rows; ++r)
            rawKnown =
                PlayerTableName(m_rawNames[r]) == m_players.cell(r + 1, PlayerTableModel::NameCol);
        QByteArrayList others;
        for (int r = 1; r <= rows; ++r)
            if (r != gridRow)
                others << m_players.cell(r, PlayerTableModel::NameCol)
                       << (rawKnown ? m_rawNames[r - 1] : QByteArray());
        player.nameStandsAlone =
            rawKnown && NameReadAsItself(player.name, m_rawNames[gridRow - 1], others);
    }
    if (!m_players.detailsShown() || player.name.isEmpty())
        return player;
    const PlayerTableModel::RowDetail row = m_players.rowDetail(gridRow);
    player.slot = row.slot;
    player.ip = row.ip;
    for (const PlayerDetail& d : m_details.players)
        if (d.name == player.name && QByteArray::number(d.slot) == row.slot)
            player.address = d.address;
    return player;
}

// The details go back onto the rebuilt rows, and a new list is asked for
// when one is due.
void PlayerSlots::statusApplied(bool listLive, QByteArrayList rawNames)
{
    m_rawNames = std::move(rawNames);
    ++m_pollsApplied;
    merge();
    request(false, listLive);
}

void PlayerSlots::refresh()
{
    m_detailsUnanswered = false;
    request(true);
}

// Automatic requests need the setting, a shown and live list, polling, an
// idle command group and ten seconds since the last; an asked-for one only
// Rcon mode and no request of its own already under way.
void PlayerSlots::request(bool asked, bool listLive)
{
    const LinkState link = m_linkState ? m_linkState() : LinkState{};
    if (!m_rcon || link.backgroundPending)
        return;
    if (!asked) {
        if (!App().settings.playerSlots || !listLive || !link.polling || m_detailsUnanswered ||
            link.commandPending)
            return;
        if (m_detailsAsked.isValid() && m_detailsAsked.elapsed() < kDetailsIntervalMs)
            return;
    }
    m_detailsAsked.start();
    emit detailsRequested(m_detailsCommand, m_actions.listAsked());
}

void PlayerSlots::onDetailsOutdated()
{
    // A list of the server before: the new one's actions need their own.
    if (m_actions.waiting())
        request(true);
}

void PlayerSlots::onDetailsUnsent(quint64 number)
{
    settle(number, std::nullopt);
}

void PlayerSlots::onDetailsAnswer(const CommandExchange& exchange, quint64 number)
{
    if (!exchange.error.isEmpty() || exchange.reply.isEmpty()) {
        // A server that leaves it unanswered is not asked again on its own.
        m_detailsUnanswered = true;
        settle(number, std::nullopt);
        return;
    }
    const bool players = m_detailsCommand == "players";
    const std::optional<QList<PlayerDetail>> list =
        players ? ParsePlayersAnswer(exchange.reply) : ParseEngineStatusAnswer(exchange.reply);
    if (!list) {
        if (players) {
            // Not Urban Terror 4.2 or later: the engine's own list.
            m_detailsCommand = "status";
            request(true);
            return;
        }
        m_detailsUnanswered = true;
        settle(number, std::nullopt);
        return;
    }
    m_details = {*list, QDateTime::currentDateTime()};
    m_detailsKnown = true;
    m_detailsAtPoll = m_pollsApplied;
    merge();
    settle(number, *list);
}

void PlayerSlots::merge()
{
    // A list asked for only to act on a player shows no columns while the
    // setting is off.
    if (!m_detailsKnown || !m_rcon || !App().settings.playerSlots) {
        m_players.setRowDetails({}, false);
        return;
    }
    QList<PlayerTableModel::RowDetail> rows;
    for (int r = 1; r < m_players.gridRowCount(); ++r) {
        const QByteArray name = m_players.cell(r, PlayerTableModel::NameCol);
        PlayerTableModel::RowDetail row;
        QByteArrayList slotList;
        for (const PlayerDetail& d : m_details.players) {
            if (name.isEmpty() || d.name != name)
                continue;
            slotList.append(QByteArray::number(d.slot));
            row.team = d.team;
            row.ip = d.ip();
        }
        if (slotList.size() > 1) {
            // A shared name: which one is which is asked at the action.
            row.team.clear();
            row.ip.clear();
        }
        row.slot = slotList.join('/');
        rows.append(row);
    }
    const bool wasShown = m_players.detailsShown();
    m_players.setRowDetails(rows, true);
    if (!wasShown)
        emit detailColumnsShown();
}

void PlayerSlots::settle(quint64 number, const std::optional<QList<PlayerDetail>>& list)
{
    // An answer that comes while a prompt of an earlier one is open settles
    // nothing: the actions behind get a list asked for afterwards.
    if (m_actions.settling())
        return;
    m_actions.setSettling(true);
    while (std::optional<PlayerAction> action = m_actions.takeSettledBy(number))
        run(*action, list);
    m_actions.setSettling(false);
    if (m_actions.waiting())
        request(true);
}

void PlayerSlots::run(const PlayerAction& action, const std::optional<QList<PlayerDetail>>& list)
{
    const ActionTarget target = ResolveActionTarget(action.player, list);
    QByteArray text = target.text;
    switch (target.kind) {
    case ActionTarget::Kind::Send:
        break;
    case ActionTarget::Kind::Refuse:
        Dialogs::instance().message(m_dialogParent->window(), RefusalText(action),
                                    Dialogs::Icon::Warning);
        return;
    case ActionTarget::Kind::Gone:
        Dialogs::instance().message(m_dialogParent->window(),
                                    QStringLiteral("%1 is no longer on the server")
                                        .arg(QString::fromLatin1(action.player.name)),
                                    Dialogs::Icon::Warning);
        return;
    case ActionTarget::Kind::Choose: {
        const quint64 resets = m_resets;
        const std::optional<QByteArray> slot = chooseSlot(action.player.name, target.candidates);
        if (slot && resets != m_resets)
            refuse({action});
        if (!slot || resets != m_resets)
            return;
        text = *slot;
        break;
    }
    }
    emit commandTyped(action.verb + ' ' + text + action.after);
}

std::optional<QByteArray> PlayerSlots::chooseSlot(const QByteArray& name,
                                                  const QList<PlayerDetail>& candidates)
{
    QString prompt = QStringLiteral("%1 players are named %2. Enter the slot of the one you "
                                    "mean:")
                         .arg(candidates.size())
                         .arg(QString::fromLatin1(name));
    for (const PlayerDetail& d : candidates)
        prompt += QStringLiteral("\n%1  (%2)").arg(d.slot).arg(QString::fromLatin1(d.address));
    const std::optional<QString> entry =
        Dialogs::instance().input(m_dialogParent->window(), QStringLiteral("Choose Player Slot"),
                                  prompt, QString::number(candidates.front().slot));
    if (!entry)
        return std::nullopt;
    for (const PlayerDetail& d : candidates)
        if (entry->trimmed() == QString::number(d.slot))
            return QByteArray::number(d.slot);
    Dialogs::instance().message(m_dialogParent->window(),
                                QStringLiteral("'%1' is not one of the slots listed.").arg(*entry),
                                Dialogs::Icon::Warning);
    return std::nullopt;
}

} // namespace ot::ui
