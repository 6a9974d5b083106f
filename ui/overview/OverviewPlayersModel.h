// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OverviewModel.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

namespace ot::ui {

// The players beside the server table: those of the selected server, or,
// while a name is searched, every player of every server whose name holds
// it (colour codes and letter case ignored), each with its server. The
// players of a server that does not answer now are those of its last answer:
// greyed, their server named with "(last seen HH:mm:ss)".
class OverviewPlayersModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Server,
        Name,
        Score,
        Ping,
        ColumnCount
    };

    explicit OverviewPlayersModel(const OverviewModel& servers, QObject* parent = nullptr);

    // The selected server's row in the server model (-1: none).
    void setServerRow(int row);
    void setNameFilter(const QString& text);
    const QString& nameFilter() const { return m_filter; }
    // Whether `player` (as sent) holds the filter text.
    static bool NameMatches(const QByteArray& player, const QString& filter);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Whether the players' server is named beside them: while a name is
    // searched, and while the listed players are those a server showed when
    // it last answered.
    bool namesServers() const;

    // The server-model row of a listed player.
    int serverRowOf(int row) const { return m_entries.value(row).first; }

    // Lists the players again (the servers' polls changed them).
    void refresh();

private:
    const OverviewModel& m_servers;
    int m_serverRow = -1;
    QString m_filter;
    QList<QPair<int, qsizetype>> m_entries; // server row, player index
};

// The server table's rows while a player is searched: only the servers on
// which a matching player plays. Sorted by OverviewModel::kSortRole.
class OverviewServerFilter final : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit OverviewServerFilter(QObject* parent = nullptr);
    void setNameFilter(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString m_filter;
};

} // namespace ot::ui
