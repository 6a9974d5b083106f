// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusQuery.h"

#include "Packets.h"
#include "PlayerTableModel.h"
#include "StatusView.h"
#include "base/IntegerConversion.h"
#include "base/TextHelpers.h"

namespace ot {

QString QueryStatus(ServerLink& link, const QByteArray& ip, const QByteArray& port,
                    ServerLink::StatusCallback done)
{
    return link.queryStatus(ip, port, std::move(done));
}

const QByteArrayList& StatusCleaningList()
{
    static const QByteArrayList list = [] {
        QByteArrayList l{kOobPrefix + "statusResponse"};
        for (char d = '0'; d <= '9'; ++d)
            l.append(QByteArray("^") + d);
        return l;
    }();
    return list;
}

QByteArrayList StagingLines(const QByteArray& reply)
{
    QByteArrayList lines;
    for (const QByteArray& piece : SplitString("\\", reply, 0)) {
        const QByteArray cleaned = RemoveAll(piece, StatusCleaningList());
        // An empty piece (an empty value) still takes a line of its own.
        const QByteArrayList pieceLines = SplitLines(cleaned);
        if (pieceLines.isEmpty())
            lines.append(QByteArray());
        else
            lines += pieceLines;
    }
    return lines;
}

QByteArray StagingText(const QByteArrayList& lines)
{
    QByteArray text;
    qsizetype size = 0;
    for (const QByteArray& line : lines)
        size += line.size() + 2;
    text.reserve(size);
    for (const QByteArray& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

void FillGridFromLines(const QByteArrayList& lines, PlayerTableModel& table)
{
    QList<QByteArrayList> rows(2, QByteArrayList(2));
    int columns = 2;
    if (!lines.isEmpty()) {
        const QByteArrayList header = SplitWords(lines.first());
        for (qsizetype k = 0; k < header.size(); ++k) {
            if (k > 0)
                ++columns;
            rows[0].resize(columns);
            rows[0][k + 1] = header[k];
        }
    }
    for (qsizetype r = 1; r < lines.size(); ++r) {
        if (r > 1)
            rows.append(QByteArrayList());
        QByteArrayList& row = rows[r];
        row.resize(columns);
        row[PlayerTableModel::NumCol] = QByteArray::number(r);
        const QByteArrayList words = SplitWords(lines[r]);
        for (qsizetype k = 0; k < words.size(); ++k) {
            if (k + 1 >= columns)
                ++columns;
            row.resize(std::max<qsizetype>(row.size(), columns));
            row[k + 1] = words[k];
        }
    }
    table.setGrid(std::move(rows), columns);
}

namespace {

// The maximum step: the label text, then its number for the bar.
QString ApplyMaximum(const QByteArray& staging, StatusView& view)
{
    const QByteArray label = " / " + WordAfter("sv_maxclients", staging, 1);
    view.setMaxPlayersText(label);
    const QByteArray number = RemoveAll(label, {" / "});
    const std::optional<int> maximum = ConvertInteger(number);
    if (!maximum)
        return NotAnIntegerMessage(number);
    view.setBarMaximum(*maximum);
    return {};
}

} // namespace

QString ApplyStatusReply(const QByteArray& reply, bool firstShow, StatusView& view,
                         PlayerTableModel& table)
{
    const QByteArray staging = StagingText(StagingLines(reply));

    const QByteArray passFlag = WordAfter("g_needpass", staging, 1);
    if (firstShow) {
        view.setMapText(WordAfter("mapname", staging, 1));
        view.setPassFlagText(passFlag);
        if (QString error = ApplyMaximum(staging, view); !error.isEmpty())
            return error;
    } else {
        if (QString error = ApplyMaximum(staging, view); !error.isEmpty())
            return error;
        view.setMapText(WordAfter("mapname", staging, 1));
        view.setPassFlagText(passFlag);
    }

    QByteArrayList lines{"Score Ping Name"};
    lines += FilterPlayerLines(staging);
    FillGridFromLines(lines, table);

    const int count =
        table.cell(1, PlayerTableModel::ScoreCol).isEmpty() ? 0 : table.gridRowCount() - 1;
    view.setPlayerCountText(QByteArray::number(count));
    view.setPadlockVisible(passFlag == "1");
    if (firstShow)
        view.firstShowStep();
    view.setBarPosition(count);
    view.restoreNameColumnWidth();
    return {};
}

} // namespace ot
