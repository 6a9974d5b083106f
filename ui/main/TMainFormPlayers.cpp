// SPDX-License-Identifier: GPL-3.0-or-later
// Player slots in Rcon mode: the server's slot list is fetched in the
// background, merged into the live table by name, and used by the player
// actions where it cannot point at the wrong player.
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

#include <utility>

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
        const QByteArray ip = m_players.rowDetail(m_currentGridRow).ip;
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
        TrackIPPlayer1->setEnabled(!m_players.rowDetail(m_currentGridRow).ip.isEmpty());
        // The list is paused while the menu is open: a list asked for now
        // stays current until the action, so the action can use a slot.
        if (rcon && App().settings.playerSlots && !detailsCurrent())
            requestDetails(true);
    });
}

void TMainForm::resetDetails()
{
    m_details = {};
    m_detailsKnown = false;
    m_detailsAsked.invalidate();
    m_detailsCommand = "players";
    m_detailsUnanswered = false;
    m_waitingAction = {};
    m_players.setRowDetails({}, false);
}

// A player action picked while the server's list is on its way goes out when
// the list has come (or failed to), so it can use a slot.
bool TMainForm::deferUntilDetails(std::function<void()> action)
{
    if (!isRconMode() || !App().settings.playerSlots || !m_link.backgroundPending())
        return false;
    m_waitingAction = std::move(action);
    return true;
}

void TMainForm::runWaitingAction()
{
    if (auto action = std::exchange(m_waitingAction, {}))
        action();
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
    m_link.sendBackground(
        ConnectionMode::Rcon, IPValue_Label->text().toLatin1(), PortValue_Label->text().toLatin1(),
        m_rconPass, m_detailsCommand,
        [this, generation](const CommandExchange& e) { onDetailsAnswer(e, generation); });
}

void TMainForm::onDetailsAnswer(const CommandExchange& exchange, quint64 generation)
{
    if (generation != m_generation)
        return;
    if (!exchange.error.isEmpty() || exchange.reply.isEmpty()) {
        // A server that leaves it unanswered is not asked again on its own.
        m_detailsUnanswered = true;
        runWaitingAction();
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
        runWaitingAction();
        return;
    }
    m_details = {*list, QDateTime::currentDateTime()};
    m_detailsKnown = true;
    m_detailsAtPoll = m_pollsApplied;
    mergeDetails();
    runWaitingAction();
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

std::optional<QByteArray> TMainForm::actionTarget(int gridRow)
{
    const QByteArray name = m_players.cell(gridRow, PlayerTableModel::NameCol);
    const QByteArray quoted = '"' + name + '"';
    if (!isRconMode() || !detailsCurrent() || name.isEmpty())
        return quoted;
    QList<PlayerDetail> same;
    for (const PlayerDetail& d : m_details.players)
        if (d.name == name)
            same.append(d);
    if (same.isEmpty())
        return quoted;
    if (same.size() == 1)
        return QByteArray::number(same.front().slot);
    QString prompt = QStringLiteral("%1 players are named %2. Enter the slot of the one you "
                                    "mean:")
                         .arg(same.size())
                         .arg(QString::fromLatin1(name));
    for (const PlayerDetail& d : same)
        prompt += QStringLiteral("\n%1  (%2)").arg(d.slot).arg(QString::fromLatin1(d.address));
    const std::optional<QString> entry = Dialogs::instance().input(
        this, QStringLiteral("Choose Player Slot"), prompt, QString::number(same.front().slot));
    if (!entry)
        return std::nullopt;
    for (const PlayerDetail& d : same)
        if (entry->trimmed() == QString::number(d.slot))
            return QByteArray::number(d.slot);
    Dialogs::instance().message(this,
                                QStringLiteral("'%1' is not one of the slots listed.").arg(*entry),
                                Dialogs::Icon::Warning);
    return std::nullopt;
}

} // namespace ot::ui
