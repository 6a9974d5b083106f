// SPDX-License-Identifier: GPL-3.0-or-later
#include "OverviewPlayersModel.h"

#include "ColouredText.h"
#include "base/ColourCodes.h"
#include "protocol/PlayerTableModel.h"
#include "ui/common/Look.h"

#include <QBrush>

namespace ot::ui {

// Lists players as pairs of server row and player index, and narrows the server table by the same
// name rule. refresh() builds the pairs from the server model, and data() follows a pair back into
// that model, so no player is copied here. The pairs are plain positions: refresh() has to run
// after the servers' rows or player lists change, before cells are read again. Both classes match
// through NameMatches(), so the two tables agree on who is found.
OverviewPlayersModel::OverviewPlayersModel(const OverviewModel& servers, QObject* parent)
    : QAbstractTableModel(parent), m_servers(servers)
{
}

// Both sides lose their colour codes before comparing, so a player sent as "^1Bo^7b" is found by
// "bob".
bool OverviewPlayersModel::NameMatches(const QByteArray& player, const QString& filter)
{
    // Typed colour codes are read as the shown names are: by the one rule.
    return QString::fromLatin1(StripColourCodes(player))
        .contains(StripColourCodes(filter), Qt::CaseInsensitive);
}

void OverviewPlayersModel::setServerRow(int row)
{
    m_serverRow = row;
    refresh();
}

void OverviewPlayersModel::setNameFilter(const QString& text)
{
    // Trimmed, so that typing only spaces counts as no search.
    m_filter = text.trimmed();
    refresh();
}

void OverviewPlayersModel::refresh()
{
    beginResetModel();
    m_entries.clear();
    const QList<OverviewServer>& servers = m_servers.servers();
    for (int row = 0; row < servers.size(); ++row) {
        // Without a search only the selected server is listed, and -1 equals no row, so the list
        // is empty. During a search the selection plays no part.
        if (m_filter.isEmpty() && row != m_serverRow)
            continue;
        const QList<ServerStatus::Player>& players = servers[row].playerList;
        for (qsizetype i = 0; i < players.size(); ++i)
            if (m_filter.isEmpty() || NameMatches(players[i].sentName, m_filter))
                m_entries.append({row, i});
    }
    endResetModel();
}

bool OverviewPlayersModel::namesServers() const
{
    // The stored row can be -1 or lie past the end after a reload, so it is checked before
    // server(), which needs a valid row.
    return !m_filter.isEmpty() || (m_serverRow >= 0 && m_serverRow < m_servers.rowCount() &&
                                   !m_servers.server(m_serverRow).lastSeen().isEmpty());
}

int OverviewPlayersModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int OverviewPlayersModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant OverviewPlayersModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const auto [serverRow, i] = m_entries[index.row()];
    const OverviewServer& server = m_servers.server(serverRow);
    const ServerStatus::Player& p = server.playerList.at(i);
    const QString seen = server.lastSeen();
    // Checked before the columns, so the mark and its tip cover the whole row, also for players
    // who were last seen.
    if (const auto mark = server.watched.constFind(i); mark != server.watched.cend()) {
        if (role == Qt::BackgroundRole)
            return QBrush(kWatchMark);
        if (role == Qt::ToolTipRole)
            return PlayerTableModel::watchTip(*mark);
    }
    if (!seen.isEmpty()) {
        // Not there now, as far as anyone knows: plain grey text.
        if (role == Qt::ForegroundRole)
            return kLastSeenText;
        // Without a coloured text the delegate paints the cell as usual, and so the grey above
        // takes effect.
        if (role == kColouredTextRole)
            return {};
    }
    switch (index.column()) {
    case Server:
        if (role == Qt::DisplayRole)
            return server.markSeen(QString::fromLatin1(StripColourCodes(server.record.ServerName)));
        if (role == kColouredTextRole)
            return server.record.ServerName;
        break;
    case Name:
        if (role == Qt::DisplayRole)
            return QString::fromLatin1(p.shownName);
        if (role == kColouredTextRole)
            return p.sentName;
        break;
    case Score:
        if (role == Qt::DisplayRole)
            return p.score;
        break;
    case Ping:
        if (role == Qt::DisplayRole)
            return p.ping;
        break;
    default:
        break;
    }
    return {};
}

QVariant OverviewPlayersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const QString kHeaders[ColumnCount] = {QStringLiteral("Server"), QStringLiteral("Name"),
                                                  QStringLiteral("Score"), QStringLiteral("Ping")};
    return section >= 0 && section < ColumnCount ? kHeaders[section] : QVariant();
}

OverviewServerFilter::OverviewServerFilter(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(OverviewModel::kSortRole);
    // Polls change server rows in place; with this the proxy sorts and filters them again as the
    // changes are signalled.
    setDynamicSortFilter(true);
}

void OverviewServerFilter::setNameFilter(const QString& text)
{
    m_filter = text.trimmed();
    invalidateFilter();
}

bool OverviewServerFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    if (m_filter.isEmpty())
        return true;
    // The cast is unchecked: the source model must be an OverviewModel.
    const auto* model = static_cast<const OverviewModel*>(sourceModel());
    // A silent server keeps its last players, so it can still match.
    for (const ServerStatus::Player& p : model->server(sourceRow).playerList)
        if (OverviewPlayersModel::NameMatches(p.sentName, m_filter))
            return true;
    return false;
}

} // namespace ot::ui
