// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusTable.h"

#include "protocol/PlayerTableModel.h"
#include "protocol/StatusView.h"

namespace ot {

// Shows a parsed status in the player table and the displays around it. The reply overload parses
// and passes on to the status overload, which sets the texts, rebuilds the grid and sets the bar's
// position near the end, after its maximum.
void FillGridFromLines(const ServerStatus& status, PlayerTableModel& table)
{
    const QList<ServerStatus::Player>& players = status.players();
    QList<QByteArrayList> rows;
    // Room for the header and for the blank row of an empty server.
    rows.reserve(players.size() + 2);
    rows.append({QByteArray(), "Score", "Ping", "Name"});
    for (qsizetype r = 0; r < players.size(); ++r) {
        const ServerStatus::Player& p = players[r];
        rows.append({QByteArray::number(r + 1), QByteArray::number(p.score),
                     QByteArray::number(p.ping), p.shownName});
    }
    // Four empty cells, so the grid has two rows even without players.
    if (players.isEmpty())
        rows.append(QByteArrayList(4));
    table.setGrid(std::move(rows), 4);
}

void ApplyStatusReply(const ServerStatus& status, bool firstShow, StatusView& view,
                      PlayerTableModel& table)
{
    const QByteArray map = status.map().value_or("Not Found");
    const QByteArray passFlag = status.passFlag().value_or("Not Found");
    const std::optional<int>& maximum = status.maximum();
    // Shared by both branches below, which differ only in their order.
    const auto applyMaximum = [&] {
        // An unknown maximum shows "?" and leaves the bar empty.
        view.setMaxPlayersText(" / " + (maximum ? QByteArray::number(*maximum) : "?"));
        view.setBarMaximum(maximum.value_or(0));
    };
    if (firstShow) {
        view.setMapText(map);
        view.setPassFlagText(passFlag);
        applyMaximum();
    } else {
        applyMaximum();
        view.setMapText(map);
        view.setPassFlagText(passFlag);
    }

    FillGridFromLines(status, table);
    // Counts the players kept by the parser, so it stops at kMaxPlayers: a longer answer still
    // shows 64.
    const int count = static_cast<int>(status.players().size());
    view.setPlayerCountText(QByteArray::number(count));
    // A server that does not say whether it needs a password shows no padlock.
    view.setPadlockVisible(status.needsPassword().value_or(false));
    if (firstShow)
        view.firstShowStep();
    view.setBarPosition(count);
    view.restoreNameColumnWidth();
}

void ApplyStatusReply(const QByteArray& reply, bool firstShow, StatusView& view,
                      PlayerTableModel& table)
{
    ApplyStatusReply(ServerStatus::parse(reply), firstShow, view, table);
}

} // namespace ot
