// SPDX-License-Identifier: GPL-3.0-or-later
// Player slots in Rcon mode: the server's slot list is fetched in the
// background and merged into the live table by name; a player action waits
// for a list asked for after it was picked and takes the slot from that.
#include "TMainForm.h"

#include "MainStatusView.h"
#include "ui/common/AppContext.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ElidedLabel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableView>

namespace ot::ui {

namespace {

// Automatic requests come at most this often.
constexpr qint64 kDetailsIntervalMs = 10000;

} // namespace

void TMainForm::buildDetailsMenu()
{
    UserPopup->addSeparator();
    TrackIPPlayer1 = UserPopup->addAction(QStringLiteral("Track IP"));
    TrackIPPlayer1->setObjectName(QStringLiteral("TrackIPPlayer1"));
    connect(TrackIPPlayer1, &QAction::triggered, this, [this] {
        const QByteArray ip = m_playerActions.menuPlayer().ip;
        if (!ip.isEmpty())
            sendThroughCommandBox("TrackIP " + ip);
    });
    RefreshDetails1 = UserPopup->addAction(QStringLiteral("Refresh player details"));
    RefreshDetails1->setObjectName(QStringLiteral("RefreshDetails1"));
    connect(RefreshDetails1, &QAction::triggered, this, &TMainForm::RefreshDetailsClick);
    connect(UserPopup, &QMenu::aboutToShow, this, [this] {
        const bool rcon = isRconMode();
        TrackIPPlayer1->setVisible(rcon);
        RefreshDetails1->setVisible(rcon);
        TrackIPPlayer1->setEnabled(!m_playerActions.menuPlayer().ip.isEmpty());
    });
}

void TMainForm::resetDetails()
{
    m_details = {};
    m_detailsKnown = false;
    m_detailsAsked.invalidate();
    m_detailsCommand = "players";
    m_detailsUnanswered = false;
    m_players.setRowDetails({}, false);
    refuseActions(m_playerActions.takeAll());
}

// Actions picked for the server the window was connected to never go to
// another one; the user is told which did not go out.
void TMainForm::refuseActions(const QList<PlayerAction>& actions)
{
    QStringList refused;
    for (const PlayerAction& a : actions)
        refused.append(QStringLiteral("%1: %2").arg(a.caption, QString::fromLatin1(a.player.name)));
    if (refused.isEmpty())
        return;
    Dialogs::instance().message(
        this,
        QStringLiteral("The connection changed before the server's player list came, so these "
                       "player actions were not sent:\n") +
            refused.join(QLatin1Char('\n')),
        Dialogs::Icon::Warning);
}

PickedPlayer TMainForm::playerAt(int gridRow) const
{
    PickedPlayer player;
    player.name = m_players.cell(gridRow, PlayerTableModel::NameCol);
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

bool TMainForm::detailsCurrent() const
{
    return m_detailsKnown && m_detailsAtPoll == m_pollsApplied;
}

// A status answer has rebuilt the table: the details go back onto its rows,
// and a new list is asked for when one is due.
void TMainForm::statusApplied()
{
    ++m_pollsApplied;
    mergeDetails();
    requestDetails(false);
}

void TMainForm::RefreshDetailsClick()
{
    m_detailsUnanswered = false;
    requestDetails(true);
}

// Automatic requests need the setting, a shown window, a live list, an idle
// command group and ten seconds since the last; an asked-for one only Rcon
// mode and no request of its own already under way.
void TMainForm::requestDetails(bool asked)
{
    if (!isRconMode() || m_link.backgroundPending())
        return;
    if (!asked) {
        if (!App().settings.playerSlots || !isVisible() || m_pollPaused ||
            !m_infoTimer.isActive() || m_detailsUnanswered || m_link.commandPending())
            return;
        if (m_detailsAsked.isValid() && m_detailsAsked.elapsed() < kDetailsIntervalMs)
            return;
    }
    m_detailsAsked.start();
    const quint64 generation = m_generation;
    const quint64 number = m_playerActions.listAsked();
    const QString error = m_link.sendBackground(
        ConnectionMode::Rcon, IPValue_Label->text().toLatin1(), PortValue_Label->text().toLatin1(),
        m_rconPass, m_detailsCommand, [this, generation, number](const CommandExchange& e) {
            onDetailsAnswer(e, generation, number);
        });
    // No list can come: the waiting actions go out by name, and the send
    // reports the same error.
    if (!error.isEmpty())
        settleActions(number, std::nullopt);
}

void TMainForm::onDetailsAnswer(const CommandExchange& exchange, quint64 generation, quint64 number)
{
    if (generation != m_generation) {
        // A list of the server before: the new one's actions need their own.
        if (m_playerActions.waiting())
            requestDetails(true);
        return;
    }
    if (!exchange.error.isEmpty() || exchange.reply.isEmpty()) {
        // A server that leaves it unanswered is not asked again on its own.
        m_detailsUnanswered = true;
        settleActions(number, std::nullopt);
        return;
    }
    const bool players = m_detailsCommand == "players";
    const std::optional<QList<PlayerDetail>> list =
        players ? ParsePlayersAnswer(exchange.reply) : ParseEngineStatusAnswer(exchange.reply);
    if (!list) {
        if (players) {
            // Not Urban Terror 4.2 or later: the engine's own list.
            m_detailsCommand = "status";
            requestDetails(true);
            return;
        }
        m_detailsUnanswered = true;
        settleActions(number, std::nullopt);
        return;
    }
    m_details = {*list, QDateTime::currentDateTime()};
    m_detailsKnown = true;
    m_detailsAtPoll = m_pollsApplied;
    mergeDetails();
    settleActions(number, *list);
}

void TMainForm::mergeDetails()
{
    if (!m_detailsKnown || !isRconMode()) {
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
        m_statusView->restoreNameColumnWidth();
}

void TMainForm::settleActions(quint64 number, const std::optional<QList<PlayerDetail>>& list)
{
    // An answer that comes while a prompt of an earlier one is open settles
    // nothing: the actions behind get a list asked for afterwards.
    if (m_playerActions.settling())
        return;
    m_playerActions.setSettling(true);
    while (std::optional<PlayerAction> action = m_playerActions.takeSettledBy(number))
        runPlayerAction(*action, list);
    m_playerActions.setSettling(false);
    if (m_playerActions.waiting())
        requestDetails(true);
}

void TMainForm::runPlayerAction(const PlayerAction& action,
                                const std::optional<QList<PlayerDetail>>& list)
{
    const ActionTarget target = ResolveActionTarget(action.player, list);
    QByteArray text = target.text;
    switch (target.kind) {
    case ActionTarget::Kind::Send:
        break;
    case ActionTarget::Kind::Gone:
        Dialogs::instance().message(this,
                                    QStringLiteral("%1 is no longer on the server")
                                        .arg(QString::fromLatin1(action.player.name)),
                                    Dialogs::Icon::Warning);
        return;
    case ActionTarget::Kind::Choose: {
        const quint64 generation = m_generation;
        const std::optional<QByteArray> slot = chooseSlot(action.player.name, target.candidates);
        if (slot && generation != m_generation)
            refuseActions({action});
        if (!slot || generation != m_generation)
            return;
        text = *slot;
        break;
    }
    }
    sendThroughCommandBox(action.verb + ' ' + text + action.after);
}

std::optional<QByteArray> TMainForm::chooseSlot(const QByteArray& name,
                                                const QList<PlayerDetail>& candidates)
{
    QString prompt = QStringLiteral("%1 players are named %2. Enter the slot of the one you "
                                    "mean:")
                         .arg(candidates.size())
                         .arg(QString::fromLatin1(name));
    for (const PlayerDetail& d : candidates)
        prompt += QStringLiteral("\n%1  (%2)").arg(d.slot).arg(QString::fromLatin1(d.address));
    const std::optional<QString> entry =
        Dialogs::instance().input(this, QStringLiteral("Choose Player Slot"), prompt,
                                  QString::number(candidates.front().slot));
    if (!entry)
        return std::nullopt;
    for (const PlayerDetail& d : candidates)
        if (entry->trimmed() == QString::number(d.slot))
            return QByteArray::number(d.slot);
    Dialogs::instance().message(this,
                                QStringLiteral("'%1' is not one of the slots listed.").arg(*entry),
                                Dialogs::Icon::Warning);
    return std::nullopt;
}

} // namespace ot::ui
