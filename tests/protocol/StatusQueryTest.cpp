// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/StatusQuery.h"
#include "SimServer.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/ServerLink.h"
#include "protocol/StatusSnapshot.h"
#include "protocol/StatusView.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ot;
using ot::sim::SimPlayer;
using ot::sim::SimServer;

namespace {

// Checks how the raw bytes of a status reply become display values and a grid of players. Some
// tests call the staging and grid functions directly; the StatusFixture tests push hand-built
// replies through ApplyStatusReply into a view that logs its calls, so the order of the setters is
// tested along with the values. The last group sends queries through a ServerLink to a SimServer
// and waits for the callback before it looks at the answer. A fixture is built anew for each test,
// but within one test its view and table carry over from one reply to the next.
const QByteArray kPrefix(4, '\xFF');

// Keeps the values like the window would and logs every call in order.
class RecordingView final : public StatusView
{
public:
    StatusSnapshot shown;
    // One entry per call, written name=value, or the bare name for the two steps that take no
    // value. It grows over several replies, so a test that checks a later reply alone clears it
    // first.
    QByteArrayList calls;

    void setMapText(const QByteArray& t) override { log("map", t), shown.setMapText(t); }
    void setPassFlagText(const QByteArray& t) override { log("pass", t), shown.setPassFlagText(t); }
    void setMaxPlayersText(const QByteArray& t) override
    {
        log("maxText", t), shown.setMaxPlayersText(t);
    }
    void setBarMaximum(int m) override { log("barMax", m), shown.setBarMaximum(m); }
    void setPlayerCountText(const QByteArray& t) override
    {
        log("count", t), shown.setPlayerCountText(t);
    }
    void setPadlockVisible(bool v) override { log("padlock", v), shown.setPadlockVisible(v); }
    void setBarPosition(int p) override { log("barPos", p), shown.setBarPosition(p); }
    void firstShowStep() override { calls << "firstShow"; }
    void restoreNameColumnWidth() override { calls << "nameWidth"; }

private:
    void log(const char* what, const QByteArray& value) { calls << QByteArray(what) + '=' + value; }
    // The padlock's bool lands here too, so true is logged as padlock=1 and false as padlock=0.
    void log(const char* what, int value) { log(what, QByteArray::number(value)); }
};

// Builds a reply as the marker line, one line of \name\value pairs and one line per player. The
// pair mapname, m with the player 1 2 "A" gives \mapname\m and then 1 2 "A", each ended by a
// newline. Nothing is escaped: a backslash inside a value would start another word.
QByteArray Answer(const QList<QPair<QByteArray, QByteArray>>& variables,
                  const QByteArrayList& playerLines)
{
    QByteArray out = kPrefix + "statusResponse\n";
    for (const auto& [name, value] : variables)
        out += '\\' + name + '\\' + value;
    out += '\n';
    for (const QByteArray& line : playerLines)
        out += line + '\n';
    return out;
}

// Grid rows as lists of cells, row 0 being the header row.
QList<QByteArrayList> Grid(const PlayerTableModel& table)
{
    QList<QByteArrayList> rows;
    // The grid counts include the header row and the number column; the Qt rowCount() of the same
    // table leaves the header out.
    for (int r = 0; r < table.gridRowCount(); ++r) {
        QByteArrayList row;
        for (int c = 0; c < table.gridColumnCount(); ++c)
            row << table.cell(r, c);
        rows << row;
    }
    return rows;
}

// The first cell is blank because column 0 holds the row numbers. It matches only grids of four
// columns; wider ones spell out their padded header.
const QByteArrayList kHeader{"", "Score", "Ping", "Name"};

struct StatusFixture : ::testing::Test
{
    RecordingView view;
    PlayerTableModel table;

    // Returns the error text, which is empty when the whole reply was applied.
    QString apply(const QByteArray& reply, bool firstShow = true)
    {
        return ApplyStatusReply(reply, firstShow, view, table);
    }
};

TEST(FillGridFromLinesTest, Table)
{
    struct Case
    {
        const char* what;
        QByteArrayList lines;
        QList<QByteArrayList> grid;
    };
    // The widest line sets the width for all rows. In the third case 3 4 "a"b c splits into five
    // words, since the closing quote ends a word, and the row number makes six cells; the header
    // and the first player are padded with blanks to match. Without players one blank row remains
    // below the header, and without a header the grid is still two by two.
    const Case cases[] = {
        {"header only keeps one blank row", {"Score Ping Name"}, {kHeader, {"", "", "", ""}}},
        {"rows numbered in order",
         {"Score Ping Name", "5 40 \"A\"", "-1 48 \"B C\""},
         {kHeader, {"1", "5", "40", "A"}, {"2", "-1", "48", "B C"}}},
        {"extra words widen every row",
         {"Score Ping Name", "1 2 \"x\"", "3 4 \"a\"b c"},
         {{"", "Score", "Ping", "Name", "", ""},
          {"1", "1", "2", "x", "", ""},
          {"2", "3", "4", "a", "b", "c"}}},
        {"empty quoted name is a cell",
         {"Score Ping Name", "0 0 \"\""},
         {kHeader, {"1", "0", "0", ""}}},
        {"no lines at all", {}, {{"", ""}, {"", ""}}},
        {"one-word header", {"Score", "7"}, {{"", "Score"}, {"1", "7"}}},
    };
    for (const Case& c : cases) {
        // A new table for each case, so no case can pass on cells left by the one before.
        PlayerTableModel table;
        FillGridFromLines(c.lines, table);
        EXPECT_EQ(Grid(table), c.grid) << c.what;
    }
}

TEST(FillGridFromLinesTest, RebuildDropsOldRowsAndColumns)
{
    PlayerTableModel table;
    // The unquoted word after the first name makes five columns: number, score, ping, name and the
    // extra word.
    FillGridFromLines({"Score Ping Name", "1 2 \"a\" extra", "3 4 \"b\"", "5 6 \"c\""}, table);
    ASSERT_EQ(table.gridRowCount(), 4);
    ASSERT_EQ(table.gridColumnCount(), 5);
    FillGridFromLines({"Score Ping Name"}, table);
    // The outer parentheses are needed: the preprocessor would otherwise take the commas inside
    // the braces as separators between macro arguments.
    EXPECT_EQ(Grid(table), (QList<QByteArrayList>{kHeader, {"", "", "", ""}}));
}

TEST(StagingTest, PiecesCleanedAndSplitIntoLines)
{
    // Colour codes can be nested: taking ^1 out of ^^12Srv leaves ^2Srv, which is a code again,
    // and must go as well to give Srv. The empty mapname and the \r\n at the end are there to test
    // the splitting.
    const QByteArray reply = kPrefix + "statusResponse\n\\sv_hostname\\^1Red ^^12Srv\\mapname\\" +
                             "\\g_needpass\\1\n0 5 \"^4Blue\"\r\n";
    const QByteArrayList lines = StagingLines(reply);
    // The marker line is gone. The first empty entry comes from the backslash before the first
    // name, the second is the empty map name; the final line break adds no entry.
    EXPECT_EQ(lines, (QByteArrayList{"", "sv_hostname", "Red Srv", "mapname", "", "g_needpass", "1",
                                     "0 5 \"Blue\""}));
    // Every line gets its \r\n, the last and the empty ones included.
    EXPECT_EQ(StagingText({"a", "", "b"}), QByteArray("a\r\n\r\nb\r\n"));
    // Only digit colour codes go; other carets and the quotes stay.
    EXPECT_EQ(StagingLines("^a\"^x\"^9"), (QByteArrayList{"^a\"^x\""}));
}

TEST_F(StatusFixture, ThreePlayersFirstShow)
{
    // Real servers report negative scores; such players must still count.
    const QByteArray reply =
        Answer(sim::DefaultVariables("ut4_abbey", 16, true),
               {"12 48 \"^1Major ^7Tom\"", "-1 52 \"Sarge\"", "0 999 \"^^12Nested^7\""});
    ASSERT_EQ(apply(reply), QString());

    EXPECT_EQ(view.shown.mapText, "ut4_abbey");
    EXPECT_EQ(view.shown.passFlagText, "1");
    // The text carries the separator in front of the number, while the bar gets the bare 16.
    EXPECT_EQ(view.shown.maxPlayersText, " / 16");
    EXPECT_EQ(view.shown.barMaximum, 16);
    EXPECT_EQ(view.shown.playerCountText, "3");
    EXPECT_EQ(view.shown.barPosition, 3);
    EXPECT_TRUE(view.shown.padlockVisible);
    EXPECT_EQ(Grid(table), (QList<QByteArrayList>{kHeader,
                                                  {"1", "12", "48", "Major Tom"},
                                                  {"2", "-1", "52", "Sarge"},
                                                  {"3", "0", "999", "Nested"}}));
    // On a first show the map and the password flag come before the maximum, and the first-show
    // step falls between the padlock and the bar position.
    EXPECT_EQ(view.calls,
              (QByteArrayList{"map=ut4_abbey", "pass=1", "maxText= / 16", "barMax=16", "count=3",
                              "padlock=1", "firstShow", "barPos=3", "nameWidth"}));
}

TEST_F(StatusFixture, PollOrderSkipsFirstShowStep)
{
    ASSERT_EQ(apply(Answer(sim::DefaultVariables("ut4_casa", 8, false), {"3 20 \"A\""}), false),
              QString());
    // A poll sets the maximum before the map and the flag, the reverse of a first show. That order
    // decides what is already changed when the maximum turns out to be no number.
    EXPECT_EQ(view.calls, (QByteArrayList{"maxText= / 8", "barMax=8", "map=ut4_casa", "pass=0",
                                          "count=1", "padlock=0", "barPos=1", "nameWidth"}));
}

TEST_F(StatusFixture, NoPlayersLeavesOneBlankRow)
{
    ASSERT_EQ(apply(Answer(sim::DefaultVariables(), {})), QString());
    EXPECT_EQ(view.shown.playerCountText, "0");
    EXPECT_EQ(view.shown.barPosition, 0);
    EXPECT_EQ(Grid(table), (QList<QByteArrayList>{kHeader, {"", "", "", ""}}));
    // The blank row counts as a row, so rowCount() is no measure of the players; the count text
    // says 0 here.
    EXPECT_EQ(table.rowCount(), 1);
}

TEST_F(StatusFixture, PassFlagDecidesPadlock)
{
    // Each entry is the piece of the variable line to insert and the flag text expected from it.
    // In the last one the colour code ^1 is cut from ^11, which leaves exactly 1 and shows the
    // padlock.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"\\g_needpass\\1", "1"},   {"\\g_needpass\\0", "0"}, {"", "Not Found"},
        {"\\g_needpass\\01", "01"}, // only exactly "1" shows the padlock
        {"\\g_needpass\\^11", "1"},
    };
    for (const auto& [variable, flag] : cases) {
        // The maximum has to be present and numeric, or apply() would return an error and the
        // ASSERT below would end the test.
        const QByteArray reply =
            kPrefix + "statusResponse\n\\mapname\\m" + variable + "\\sv_maxclients\\4\n";
        ASSERT_EQ(apply(reply), QString()) << variable.constData();
        EXPECT_EQ(view.shown.passFlagText, flag) << variable.constData();
        EXPECT_EQ(view.shown.padlockVisible, flag == "1") << variable.constData();
    }
}

TEST_F(StatusFixture, MissingOrEmptyVariables)
{
    // An empty mapname value shows the name of the variable after it.
    ASSERT_EQ(apply(kPrefix + "statusResponse\n\\mapname\\\\g_needpass\\0\\sv_maxclients\\4\n"),
              QString());
    EXPECT_EQ(view.shown.mapText, "g_needpass");

    // The view still holds the values of the reply before, so this also shows that a missing
    // variable is overwritten with Not Found and not left at its old value.
    ASSERT_EQ(apply(kPrefix + "statusResponse\n\\sv_maxclients\\4\n"), QString());
    EXPECT_EQ(view.shown.mapText, "Not Found");
    EXPECT_EQ(view.shown.passFlagText, "Not Found");
    EXPECT_FALSE(view.shown.padlockVisible);
}

TEST_F(StatusFixture, MaximumThatIsNotANumber)
{
    // The error quotes whatever text the lookup gave for the maximum: the Not Found text when the
    // key is absent, the word itself when it is no number, and a sentence of its own when no word
    // follows the key.
    const std::pair<QByteArray, const char*> cases[] = {
        {"\\mapname\\m\\g_needpass\\1", "'Not Found' is not a valid integer value"},
        {"\\mapname\\m\\g_needpass\\1\\sv_maxclients\\twelve",
         "'twelve' is not a valid integer value"},
        // The key as the very last word.
        {"\\mapname\\m\\g_needpass\\1\\sv_maxclients",
         "'sv_maxclients is the last word of the string' is not a valid integer value"},
    };
    for (const auto& [variables, error] : cases) {
        EXPECT_EQ(apply(kPrefix + "statusResponse\n" + variables + "\n"),
                  QString::fromLatin1(error));
    }
}

TEST_F(StatusFixture, MissingMaximumOnFirstShowAndOnPoll)
{
    ASSERT_EQ(apply(Answer(sim::DefaultVariables("before", 12, false), {"1 2 \"old\""})),
              QString());
    // A copy of the cells, so later changes to the table cannot alter it.
    const QList<QByteArrayList> gridBefore = Grid(table);
    const QByteArray broken =
        kPrefix + "statusResponse\n\\mapname\\after\\g_needpass\\1\n4 5 \"new\"\n";

    // A poll stops at the maximum: map, flag, table and count stay.
    view.calls.clear();
    EXPECT_EQ(apply(broken, false), QStringLiteral("'Not Found' is not a valid integer value"));
    // The text is set before the conversion fails, so it shows the bad value although an error is
    // returned; barMax is never reached.
    EXPECT_EQ(view.calls, (QByteArrayList{"maxText= / Not Found"}));
    EXPECT_EQ(view.shown.mapText, "before");
    EXPECT_EQ(view.shown.passFlagText, "0");
    EXPECT_EQ(Grid(table), gridBefore);

    // A first show has set the map and the flag before it fails.
    view.calls.clear();
    EXPECT_EQ(apply(broken, true), QStringLiteral("'Not Found' is not a valid integer value"));
    EXPECT_EQ(view.calls, (QByteArrayList{"map=after", "pass=1", "maxText= / Not Found"}));
    EXPECT_EQ(Grid(table), gridBefore);
    EXPECT_EQ(view.shown.playerCountText, "1");
}

TEST_F(StatusFixture, MalformedPlayerLinesIgnoredExtraWordsWiden)
{
    // Only the last two lines count. A player line needs a score with at most one minus, single
    // blanks between the fields, and a quote at the start of the name and at the end of the line.
    // The last line meets this, but its inner quote ends the name, so Quoted" becomes a word of
    // its own and widens the grid.
    const QByteArray reply =
        Answer(sim::DefaultVariables(),
               {" 1 2 \"leading blank\"", "1  2 \"two blanks\"", "1 2 \"no end quote", "1 2 x",
                "--1 2 \"two minus\"", "7 8 \"Good\"", "9 10 \"Half\" Quoted\""});
    ASSERT_EQ(apply(reply), QString());
    EXPECT_EQ(view.shown.playerCountText, "2");
    EXPECT_EQ(Grid(table), (QList<QByteArrayList>{{"", "Score", "Ping", "Name", ""},
                                                  {"1", "7", "8", "Good", ""},
                                                  {"2", "9", "10", "Half", "Quoted\""}}));
}

TEST_F(StatusFixture, FullServerOf64)
{
    QByteArrayList lines;
    // Scores run from -5 to 58 and the colour digit cycles through 0 to 9. For i = 63 the line is
    // 58 189 "^3Player 63".
    for (int i = 0; i < 64; ++i)
        lines << QByteArray::number(i - 5) + ' ' + QByteArray::number(i * 3) + " \"^" +
                     QByteArray::number(i % 10) + "Player " + QByteArray::number(i) + '"';
    ASSERT_EQ(apply(Answer(sim::DefaultVariables("m", 64, false), lines)), QString());
    EXPECT_EQ(view.shown.playerCountText, "64");
    EXPECT_EQ(view.shown.barPosition, 64);
    EXPECT_EQ(table.rowCount(), 64);
    // Row 0 is the header, so the player with i = 63 sits in grid row 64.
    EXPECT_EQ(table.cell(64, PlayerTableModel::NameCol), "Player 63");
    EXPECT_EQ(table.cell(1, PlayerTableModel::ScoreCol), "-5");
}

TEST(PlayerTableModelTest, QtModelViewOfTheGrid)
{
    PlayerTableModel table;
    // Attached before the fill, so it sees the whole rebuild; views must get one reset for it, not
    // one per row.
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    // The byte E9 is é in Latin-1 and is not valid UTF-8 in this place, so the check on data()
    // below fails if the model decodes names as UTF-8.
    FillGridFromLines({"Score Ping Name", "1 20 \"Caf\xe9\"", "-3 40 \"B\""}, table);
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.headerData(PlayerTableModel::NameCol, Qt::Horizontal).toString(),
              QStringLiteral("Name"));
    // Qt counts sections and rows from 0 without the header: section 1 is labelled 2, and index
    // row 0 below is grid row 1.
    EXPECT_EQ(table.headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    EXPECT_EQ(table.data(table.index(0, PlayerTableModel::NameCol)).toString(),
              QString::fromLatin1("Caf\xe9"));
    EXPECT_EQ(table.data(table.index(1, PlayerTableModel::ScoreCol)).toString(),
              QStringLiteral("-3"));
    EXPECT_FALSE(table.flags(table.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(table.flags(table.index(0, 1)) & Qt::ItemIsSelectable);

    // Blanks the player cells but keeps the header texts and the number of rows.
    table.clearPlayerCells();
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(0, PlayerTableModel::NameCol), "Name");
    EXPECT_EQ(table.cell(1, PlayerTableModel::NameCol), QByteArray());
    EXPECT_EQ(table.cell(2, PlayerTableModel::ScoreCol), QByteArray());
}

struct QueryStatusTest : ::testing::Test
{
    SimServer server;
    ServerLink link;
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // Short, because the tests with a silent server have to wait this time out.
        link.setReadTimeout(300);
    }
};

TEST_F(QueryStatusTest, OneDatagramOverUdpAppliedToTheView)
{
    server.variables = sim::DefaultVariables("ut4_turnpike", 20, true);
    server.players = {{-1, 48, "^1Sarge"}, {10, 33, "Big ^7Name"}};
    std::optional<StatusAnswer> answer;
    // An empty return means only that the query was accepted. The answer comes later through the
    // callback, while WaitUntil runs the event loop.
    ASSERT_EQ(QueryStatus(link, "127.0.0.1", server.portText(),
                          [&](const StatusAnswer& a) { answer = a; }),
              QString());
    ASSERT_TRUE(test::WaitUntil([&] { return answer.has_value(); }));
    ASSERT_EQ(server.received().size(), 1);
    EXPECT_EQ(server.received().first().data, kPrefix + "getstatus");
    EXPECT_EQ(answer->error, QString());

    // A plain snapshot serves as the view here, since only the final values are checked.
    StatusSnapshot view;
    PlayerTableModel table;
    ASSERT_EQ(ApplyStatusReply(answer->answer, true, view, table), QString());
    EXPECT_EQ(view.mapText, "ut4_turnpike");
    EXPECT_EQ(view.maxPlayersText, " / 20");
    EXPECT_TRUE(view.padlockVisible);
    EXPECT_EQ(view.playerCountText, "2");
    EXPECT_EQ(table.cell(1, PlayerTableModel::ScoreCol), "-1");
    EXPECT_EQ(table.cell(1, PlayerTableModel::NameCol), "Sarge");
    EXPECT_EQ(table.cell(2, PlayerTableModel::NameCol), "Big Name");
}

TEST_F(QueryStatusTest, SplitAnswerYieldsItsFirstDatagramOnly)
{
    server.players = {{1, 20, "A"}, {2, 30, "B"}};
    // Built before the chunk size is set, to compare with what arrives. More than 80 bytes in
    // pieces of 40 make at least three datagrams, so two or more are left over after the first.
    const QByteArray whole = server.buildStatusAnswer();
    server.statusChunkSize = 40; // three datagrams or more
    ASSERT_GT(whole.size(), 80);
    std::optional<StatusAnswer> answer;
    ASSERT_EQ(QueryStatus(link, "127.0.0.1", server.portText(),
                          [&](const StatusAnswer& a) { answer = a; }),
              QString());
    ASSERT_TRUE(test::WaitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->answer, whole.left(40)) << test::Printable(answer->answer).toStdString();

    // The rest of the answer, which follows it, is no answer to what comes next.
    server.statusChunkSize = 0;
    // The server now answers nothing, so any bytes the second query reports could only be
    // leftovers of the first.
    server.silent = true;
    // Without the reset the next wait would end at once on the old answer.
    answer.reset();
    ASSERT_EQ(QueryStatus(link, "127.0.0.1", server.portText(),
                          [&](const StatusAnswer& a) { answer = a; }),
              QString());
    ASSERT_TRUE(test::WaitUntil([&] { return answer.has_value(); }, 3000));
    EXPECT_TRUE(answer->answer.isEmpty()) << test::Printable(answer->answer).toStdString();
}

TEST_F(QueryStatusTest, SilentServerGivesEmptyAnswer)
{
    server.silent = true;
    std::optional<StatusAnswer> answer;
    ASSERT_EQ(QueryStatus(link, "127.0.0.1", server.portText(),
                          [&](const StatusAnswer& a) { answer = a; }),
              QString());
    ASSERT_TRUE(test::WaitUntil([&] { return answer.has_value(); }, 3000));
    EXPECT_TRUE(answer->answer.isEmpty());
    // A timeout is told by the empty answer alone; no error text comes with it.
    EXPECT_EQ(answer->error, QString());
}

TEST_F(QueryStatusTest, BadPortTextSendsNothing)
{
    bool called = false;
    // The blank behind the number makes the port text invalid: for port 27960 the error quotes
    // '27960 ' with the blank kept.
    EXPECT_EQ(QueryStatus(link, "127.0.0.1", server.portText() + ' ',
                          [&](const StatusAnswer&) { called = true; }),
              QStringLiteral("'%1 ' is not a valid integer value").arg(server.port()));
    // Gives a late callback or datagram time to show up before the checks that there was none.
    test::RunFor(100);
    EXPECT_FALSE(called);
    EXPECT_TRUE(server.received().isEmpty());
}

} // namespace
