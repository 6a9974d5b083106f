// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusQuery.h"

#include "Packets.h"
#include "PlayerTableModel.h"
#include "StatusView.h"
#include "base/IntegerConversion.h"
#include "base/TextHelpers.h"

namespace ot {

// Turns the raw answer to a status query into display values, grid rows and player records. The
// query itself goes straight to the link, whose callback later receives the bytes.
// ApplyStatusReply reads the variables by name from the second line, then cleans and filters the
// lines after it, splits them into grid words and counts the players from the finished table.
// StatusPlayers is a separate path that skips the cleaning, so names keep their colour codes.
// Apart from the constant cleaning list, nothing is kept between calls.
QString QueryStatus(ServerLink& link, const QByteArray& ip, const QByteArray& port,
                    ServerLink::StatusCallback done)
{
    return link.queryStatus(ip, port, std::move(done));
}

const QByteArrayList& StatusCleaningList()
{
    // Built once on first use; the returned reference stays valid between calls.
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
    // The last variable's value and the player lines share one piece, since no backslash parts
    // them; SplitLines below separates them.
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
    // Adds up the final size first, so the appends need no reallocation: "ab" and "" reserve 6
    // bytes.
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
    // Row 0 is the header and row 1 the blank row that remains when there is no data line.
    QList<QByteArrayList> rows(2, QByteArrayList(2));
    int columns = 2;
    if (!lines.isEmpty()) {
        const QByteArrayList header = SplitWords(lines.first());
        for (qsizetype k = 0; k < header.size(); ++k) {
            // The two starting columns already hold the row number and the first word, so only
            // later words widen the grid: "Score Ping Name" ends at 4 columns.
            if (k > 0)
                ++columns;
            rows[0].resize(columns);
            rows[0][k + 1] = header[k];
        }
    }
    for (qsizetype r = 1; r < lines.size(); ++r) {
        // Row 1 exists from the start. Appending must come before the reference below is taken,
        // because it can move the rows.
        if (r > 1)
            rows.append(QByteArrayList());
        QByteArrayList& row = rows[r];
        row.resize(columns);
        row[PlayerTableModel::NumCol] = QByteArray::number(r);
        const QByteArrayList words = SplitWords(lines[r]);
        for (qsizetype k = 0; k < words.size(); ++k) {
            // With 4 columns, a line of five words widens the grid to 6. Rows filled earlier stay
            // shorter; setGrid receives the final count.
            if (k + 1 >= columns)
                ++columns;
            row.resize(std::max<qsizetype>(row.size(), columns));
            row[k + 1] = words[k];
        }
    }
    table.setGrid(std::move(rows), columns);
}

namespace {

// A status answer is the "statusResponse" line, the variables line, then the
// player lines: where the variables line starts and ends, and where the
// player lines start.
struct AnswerParts
{
    qsizetype variablesStart = 0;
    // Exclusive: the offset of the line break, or the reply's size when there is none.
    qsizetype variablesEnd = 0;
    qsizetype playersStart = 0;
};

// For "H\nV\nP" the offsets are 2, 3 and 4. A missing line break puts the remaining offsets at the
// reply's size, so later cuts come out empty.
AnswerParts SplitAnswer(const QByteArray& reply)
{
    const qsizetype first = reply.indexOf('\n');
    if (first < 0)
        return {reply.size(), reply.size(), reply.size()};
    const qsizetype end = reply.indexOf('\n', first + 1);
    if (end < 0)
        return {first + 1, reply.size(), reply.size()};
    return {first + 1, end, end + 1};
}

} // namespace

QList<QPair<QByteArray, QByteArray>> StatusVariables(const QByteArray& reply)
{
    const AnswerParts parts = SplitAnswer(reply);
    QByteArray line = reply.mid(parts.variablesStart, parts.variablesEnd - parts.variablesStart);
    // The line was cut at the line feed alone, so a carriage return would otherwise stay on the
    // last value.
    if (line.endsWith('\r'))
        line.chop(1);
    // Left in place, the leading backslash would give an empty first piece and swap names with
    // values.
    if (line.startsWith('\\'))
        line.remove(0, 1);
    const QByteArrayList pieces = line.split('\\');
    QList<QPair<QByteArray, QByteArray>> variables;
    // A last name without a value is dropped: "a\1\b" gives only the pair a, 1.
    for (qsizetype i = 0; i + 1 < pieces.size(); i += 2)
        variables.append({pieces[i], pieces[i + 1]});
    return variables;
}

StatusFields ReadStatusFields(const QByteArray& reply)
{
    std::optional<QByteArray> map;
    std::optional<QByteArray> passFlag;
    std::optional<QByteArray> maximum;
    for (const auto& [name, value] : StatusVariables(reply)) {
        const QByteArray cleanName = RemoveAll(name, StatusCleaningList());
        std::optional<QByteArray>* field = cleanName == "mapname"         ? &map
                                           : cleanName == "g_needpass"    ? &passFlag
                                           : cleanName == "sv_maxclients" ? &maximum
                                                                          : nullptr;
        // An empty first value still fills the optional, so a later duplicate cannot replace it;
        // the checks below then treat it as missing.
        if (field && !*field)
            *field = RemoveAll(value, StatusCleaningList());
    }
    StatusFields fields;
    if (map && !map->isEmpty())
        fields.map = *map;
    if (passFlag && !passFlag->isEmpty())
        fields.passFlag = *passFlag;
    // A negative number of slots is no maximum either.
    if (const std::optional<int> number = maximum ? ConvertInteger(*maximum) : std::nullopt;
        number && *number >= 0)
        fields.maximum = *number;
    return fields;
}

void ApplyStatusReply(const QByteArray& reply, bool firstShow, StatusView& view,
                      PlayerTableModel& table)
{
    const StatusFields fields = ReadStatusFields(reply);
    const QByteArray passFlag = fields.passFlag.value_or("Not Found");
    const auto applyMaximum = [&] {
        // An unknown maximum shows "?" and leaves the bar empty.
        view.setMaxPlayersText(" / " +
                               (fields.maximum ? QByteArray::number(*fields.maximum) : "?"));
        view.setBarMaximum(fields.maximum.value_or(0));
    };
    if (firstShow) {
        view.setMapText(fields.map);
        view.setPassFlagText(passFlag);
        applyMaximum();
    } else {
        applyMaximum();
        view.setMapText(fields.map);
        view.setPassFlagText(passFlag);
    }

    // Player lines come only after the variables: a variable's value (the
    // server's name) never makes a row.
    const QByteArray players =
        StagingText(StagingLines(reply.mid(SplitAnswer(reply).playersStart)));
    // FillGridFromLines takes its first line as the header, so players are numbered from 1.
    QByteArrayList lines{"Score Ping Name"};
    lines += FilterPlayerLines(players);
    FillGridFromLines(lines, table);

    // The blank row left when nobody plays would count as one player, so an empty score cell means
    // 0.
    const int count =
        table.cell(1, PlayerTableModel::ScoreCol).isEmpty() ? 0 : table.gridRowCount() - 1;
    view.setPlayerCountText(QByteArray::number(count));
    // Only the exact text "1" shows the padlock; "Not Found" hides it.
    view.setPadlockVisible(passFlag == "1");
    if (firstShow)
        view.firstShowStep();
    view.setBarPosition(count);
    view.restoreNameColumnWidth();
}

QList<StatusPlayer> StatusPlayers(const QByteArray& answer)
{
    QList<StatusPlayer> players;
    for (const QByteArray& line : FilterPlayerLines(answer)) {
        // Blanks inside a name only add words after the third, so the first two stay score and
        // ping.
        const QByteArrayList words = line.trimmed().split(' ');
        const qsizetype open = line.indexOf('"');
        const qsizetype close = line.lastIndexOf('"');
        // A lone quote gives the same position for both searches and is skipped here.
        if (words.size() < 3 || open < 0 || close <= open)
            continue;
        const std::optional<int> score = ConvertInteger(words[0]);
        const std::optional<int> ping = ConvertInteger(words[1]);
        if (!score || !ping)
            continue;
        // For 5 40 "^1Bob" the quotes are at 5 and 11, so five bytes from 6 give ^1Bob.
        players.append({*score, *ping, line.mid(open + 1, close - open - 1)});
    }
    return players;
}

} // namespace ot
