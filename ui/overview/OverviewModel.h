// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/ServerStatus.h"
#include "storage/Records.h"
#include "ui/common/ServerListModel.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QHash>

namespace ot::ui {

// What the overview knows of one stored server from its polls.
struct OverviewServer
{
    enum class State
    {
        Waiting,
        Answering,
        Silent,
        Offline
    };

    ServerListModel::RowKey key = 0;
    ServerRecord record;
    State state = State::Waiting;
    QDateTime lastAnswer; // null: never answered while shown here
    QDateTime firstAsked; // the first poll sent to it
    QByteArray map;
    int players = 0;
    std::optional<int> maximum;
    bool needsPassword = false;
    int responseMs = -1;
    QList<ServerStatus::Player> playerList;
    // The watched players of the last answer: index into playerList, and
    // the watchlist entry's note.
    QHash<qsizetype, QString> watched;
    bool checked = false; // chosen for the next several-server command

    // For a server that answered once and is silent or offline now, its map
    // and players are those of its last answer: "last seen HH:mm:ss", that
    // answer's time. Empty while it answers (or before it ever has).
    QString lastSeen() const;
    // `text` followed by " (last seen HH:mm:ss)" while that is not empty.
    QString markSeen(const QString& text) const;
};

// The text colour of what a server showed when it last answered.
inline constexpr QColor kLastSeenText{105, 105, 105};

// One row per stored server, in the server list's order. A poll changes its
// cells in place, so the views keep their sort and selection; only a reload
// of the server list rebuilds the rows.
class OverviewModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column
    {
        Name,
        Address,
        Map,
        Players,
        Password,
        Response,
        State,
        ColumnCount
    };
    // The value a column is sorted by.
    static constexpr int kSortRole = Qt::UserRole + 1;

    explicit OverviewModel(ServerListModel& servers, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QList<OverviewServer>& servers() const { return m_rows; }
    const OverviewServer& server(int row) const { return m_rows.at(row); }

    // A poll's outcome for `row`, as its watched server decided it: the
    // status answer with its ping (-1: unknown), or none (`offline`: the port
    // is closed; `silent`: the server is taken as not answering; the times
    // of its last answer and first poll).
    void applyAnswer(int row, const ServerStatus& status, int pingMs, const QDateTime& when);
    void applySilence(int row, bool offline, bool silent, const QDateTime& lastAnswer,
                      const QDateTime& firstAsked);
    // Rows whose last answer came before `since` (the window was closed
    // meanwhile) read as last seen until they answer again.
    void ageAnswers(const QDateTime& since);
    void setAllChecked(bool checked);
    // Whether every row is chosen (false with no rows).
    bool allChecked() const;
    // The watched players of `row`'s last answer (its players' indexes).
    void setWatched(int row, const QHash<qsizetype, QString>& watched);
    // The state column's text.
    static QString stateText(const OverviewServer& server);

    // Rows again from the server list (it was read again).
    void rebuild();

private:
    void rowChanged(int row);

    ServerListModel& m_list;
    QList<OverviewServer> m_rows;
};

} // namespace ot::ui
