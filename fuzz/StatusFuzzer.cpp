// SPDX-License-Identifier: GPL-3.0-or-later
// A status answer from the network, as the poll and the first show apply it.
#include "FuzzSupport.h"

#include "core/StatusTable.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/StatusSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace ot;
    FuzzedDataProvider input(data, size);
    const bool firstShow = input.ConsumeBool();
    const QByteArray reply = fuzz::Bytes(input.ConsumeRemainingBytesAsString());

    StatusSnapshot view;
    PlayerTableModel table;
    ApplyStatusReply(reply, firstShow, view, table);
    fuzz::Require(table.gridRowCount() >= 2, "the table keeps a header and a row");
    bool isNumber = false;
    const int count = view.playerCountText.toInt(&isNumber);
    fuzz::Require(isNumber && count >= 0 && count < table.gridRowCount(),
                  "player count fits the table");
    fuzz::Require(view.barPosition == count, "bar follows the player count");
    // The displays read the variables by name, never the server's name.
    const ServerStatus status = ServerStatus::parse(reply);
    fuzz::Require(view.mapText == status.map().value_or("Not Found"),
                  "map is the mapname variable");
    fuzz::Require(view.barMaximum == status.maximum().value_or(0), "bar maximum is sv_maxclients");
    fuzz::Require(view.barMaximum >= 0, "bar maximum is never negative");
    // Whatever came, the reading is bounded.
    fuzz::Require(status.players().size() <= ServerStatus::kMaxPlayers, "at most 64 players");
    fuzz::Require(table.gridColumnCount() == 4, "score, ping and name");
    for (const ServerStatus::Player& p : status.players())
        fuzz::Require(p.sentName.size() <= ServerStatus::kMaxNameBytes, "names are capped");
    return 0;
}
