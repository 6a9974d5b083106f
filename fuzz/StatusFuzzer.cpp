// SPDX-License-Identifier: GPL-3.0-or-later
// A status answer from the network, as the poll and the first show apply it.
#include "FuzzSupport.h"

#include "base/TextHelpers.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/StatusQuery.h"
#include "protocol/StatusSnapshot.h"

// Applies the reply to a fresh view and table, with one input bit choosing the first-show mode.
// The results are checked against each other and against the fields read separately from the same
// reply. A second, empty grid is then filled straight from the reply's lines to check its row
// count.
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
    // toInt gives 0 for unreadable text, so isNumber is checked as well. The header takes one row:
    // a table of 3 rows allows a count of at most 2.
    fuzz::Require(isNumber && count >= 0 && count < table.gridRowCount(),
                  "player count fits the table");
    fuzz::Require(view.barPosition == count, "bar follows the player count");
    // The displays read the variables by name, never the server's name.
    const StatusFields fields = ReadStatusFields(reply);
    fuzz::Require(view.mapText == fields.map, "map is the mapname variable");
    fuzz::Require(view.barMaximum == fields.maximum.value_or(0), "bar maximum is sv_maxclients");
    fuzz::Require(view.barMaximum >= 0, "bar maximum is never negative");

    const QByteArrayList lines = SplitLines(reply);
    PlayerTableModel grid;
    FillGridFromLines(lines, grid);
    // A single line still gives 2 rows.
    if (!lines.isEmpty())
        fuzz::Require(grid.gridRowCount() == std::max<qsizetype>(2, lines.size()),
                      "one row per line");
    return 0;
}
