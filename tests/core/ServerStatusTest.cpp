// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/ServerStatus.h"
#include "SimServer.h"
#include "base/ColourCodes.h"
#include "base/ToolTipText.h"
#include "core/StatusTable.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/ServerLink.h"
#include "protocol/StatusQuery.h"
#include "protocol/StatusSnapshot.h"
#include "protocol/StatusView.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ot;
using ot::sim::SimPlayer;
using ot::sim::SimServer;

namespace {

// Feeds status replies, built by hand or sent by a simulated server over UDP, through the parser,
// the view calls and the player grid, and checks the result at each stage. A reply is four 0xFF
// bytes and the word statusResponse, then a line of backslash-separated names and values, then a
// line for each player. ServerStatus::parse reads it, FillGridFromLines makes grid rows of the
// parsed players, and ApplyStatusReply brings a StatusView and a table up to date together.
// RecordingView notes the order of the view calls, which differs between a first show and a later
// poll. The query tests at the end get their answer through a callback and wait for it before they
// look.
const QByteArray kPrefix(4, '\xFF');

// Keeps the values like the window would and logs every call in order.
class RecordingView final : public StatusView
{
public:
    // The last value of each display, for checks of the end state that do not care in which order
    // it was reached.
    StatusSnapshot shown;
    // One entry for each call, such as "barMax=16". It grows over several replies, so a test that
    // compares a later reply's calls clears it first.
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
    // This step and the next bring no value, so they are logged by their bare names.
    void firstShowStep() override { calls << "firstShow"; }
    void restoreNameColumnWidth() override { calls << "nameWidth"; }

private:
    void log(const char* what, const QByteArray& value) { calls << QByteArray(what) + '=' + value; }
    // A bool argument lands here too, by promotion to int, so setPadlockVisible(true) is logged as
    // "padlock=1".
    void log(const char* what, int value) { log(what, QByteArray::number(value)); }
};

// Builds a whole reply. With no variables their line is still there but empty, so the player lines
// keep their place from the third line on. Nothing is escaped: a backslash inside a value would
// start another name or value.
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
    // cell() counts the header as row 0, so a player's row here is one more than his row in the Qt
    // model.
    QList<QByteArrayList> rows;
    for (int r = 0; r < table.gridRowCount(); ++r) {
        QByteArrayList row;
        for (int c = 0; c < table.gridColumnCount(); ++c)
            row << table.cell(r, c);
        rows << row;
    }
    return rows;
}

// The first heading is blank because that column holds the row's running number.
const QByteArrayList kHeader{"", "Score", "Ping", "Name"};

// The view and the table live through a whole test, so a second apply() works on what the first
// one left. Tests use this to see that old values are replaced.
struct StatusFixture : ::testing::Test
{
    RecordingView view;
    PlayerTableModel table;

    void apply(const QByteArray& reply, bool firstShow = true)
    {
        ApplyStatusReply(reply, firstShow, view, table);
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
    // A name runs from the line's first quote to its last: 5 6 "a" "b" gives the name a" "b. The
    // refused line before it takes no running number, so that player is 2, not 3.
    const Case cases[] = {
        {"no players keeps one blank row", {}, {kHeader, {"", "", "", ""}}},
        {"rows numbered in order",
         {"5 40 \"A\"", "-1 48 \"B C\""},
         {kHeader, {"1", "5", "40", "A"}, {"2", "-1", "48", "B C"}}},
        // A player line is its three fields: words after the name make no
        // column, and a line that does not end in the name's quote is none.
        {"extra words never widen the table",
         {"1 2 \"x\"", "3 4 \"a\"b c", "5 6 \"a\" \"b\""},
         {kHeader, {"1", "1", "2", "x"}, {"2", "5", "6", "a\" \"b"}}},
        {"empty quoted name is a cell", {"0 0 \"\""}, {kHeader, {"1", "0", "0", ""}}},
        {"the shown name",
         {"0 0 \"^1Red^7Fox\"", "0 0 \"^^77\""},
         {kHeader, {"1", "0", "0", "RedFox"}, {"2", "0", "0", ""}}},
    };
    for (const Case& c : cases) {
        PlayerTableModel table;
        FillGridFromLines(ServerStatus::parse(Answer({}, c.lines)), table);
        EXPECT_EQ(Grid(table), c.grid) << c.what;
    }
}

TEST(FillGridFromLinesTest, RebuildDropsOldRows)
{
    PlayerTableModel table;
    FillGridFromLines(ServerStatus::parse(Answer({}, {"1 2 \"a\"", "3 4 \"b\"", "5 6 \"c\""})),
                      table);
    // The header and three players. Without this check the shrinking below could pass on a table
    // that was never filled.
    ASSERT_EQ(table.gridRowCount(), 4);
    FillGridFromLines(ServerStatus::parse(Answer({}, {})), table);
    EXPECT_EQ(Grid(table), (QList<QByteArrayList>{kHeader, {"", "", "", ""}}));
}

// One rule removes the colour codes wherever a name or text is shown,
// searched or forgotten: a caret and a digit, nested codes included, and
// cleaning twice gives what cleaning once gave.
TEST(StripColourCodesTest, Table)
{
    // Taking out one code can bring the next together, and that goes too: ^^^123 loses ^1 and
    // becomes ^^23, loses ^2 and becomes ^3, and ends empty. ^a and ^% stay because only a digit
    // makes a code.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"^1Red^7Fox", "RedFox"},
        {"^^77", ""},
        {"^^21Bob", "Bob"},
        {"^^12Bob", "Bob"},
        {"Bob ^7", "Bob "},
        {"^a^x^", "^a^x^"},
        {"^^^123", ""},
        {"100^%", "100^%"},
        {"", ""},
        {"Caf\xe9^3!", "Caf\xe9!"},
    };
    for (const auto& [sent, shown] : cases) {
        EXPECT_EQ(StripColourCodes(sent), shown) << sent.constData();
        EXPECT_EQ(StripColourCodes(StripColourCodes(sent)), shown) << sent.constData();
        // The QString form must agree with the byte form. The test text goes through Latin-1
        // because the lone byte 0xE9 is not valid UTF-8.
        EXPECT_EQ(StripColourCodes(QString::fromLatin1(sent)), QString::fromLatin1(shown))
            << sent.constData();
    }
}

TEST_F(StatusFixture, ThreePlayersFirstShow)
{
    // Real servers report negative scores; such players must still count.
    const QByteArray reply =
        Answer(sim::DefaultVariables("ut4_abbey", 16, true),
               {"12 48 \"^1Major ^7Tom\"", "-1 52 \"Sarge\"", "0 999 \"^^12Nested^7\""});
    apply(reply);

    EXPECT_EQ(view.shown.mapText, "ut4_abbey");
    EXPECT_EQ(view.shown.passFlagText, "1");
    EXPECT_EQ(view.shown.maxPlayersText, " / 16");
    EXPECT_EQ(view.shown.barMaximum, 16);
    EXPECT_EQ(view.shown.playerCountText, "3");
    // The bar stands at the number of players, here 3 of 16, and the one with score -1 is among
    // them.
    EXPECT_EQ(view.shown.barPosition, 3);
    EXPECT_TRUE(view.shown.padlockVisible);
    EXPECT_EQ(Grid(table), (QList<QByteArrayList>{kHeader,
                                                  {"1", "12", "48", "Major Tom"},
                                                  {"2", "-1", "52", "Sarge"},
                                                  {"3", "0", "999", "Nested"}}));
    // On a first show the map and the password flag come before the maximum, and firstShow runs
    // between the padlock and the bar position. The bar's maximum is set before its position, here
    // as in a poll.
    EXPECT_EQ(view.calls,
              (QByteArrayList{"map=ut4_abbey", "pass=1", "maxText= / 16", "barMax=16", "count=3",
                              "padlock=1", "firstShow", "barPos=3", "nameWidth"}));
}

TEST_F(StatusFixture, PollOrderSkipsFirstShowStep)
{
    apply(Answer(sim::DefaultVariables("ut4_casa", 8, false), {"3 20 \"A\""}), false);
    // A poll sets the maximum and the bar's range first, then the map and the flag, and leaves
    // firstShow out. From the count on, the order is that of a first show.
    EXPECT_EQ(view.calls, (QByteArrayList{"maxText= / 8", "barMax=8", "map=ut4_casa", "pass=0",
                                          "count=1", "padlock=0", "barPos=1", "nameWidth"}));
}

TEST_F(StatusFixture, NoPlayersLeavesOneBlankRow)
{
    apply(Answer(sim::DefaultVariables(), {}));
    EXPECT_EQ(view.shown.playerCountText, "0");
    EXPECT_EQ(view.shown.barPosition, 0);
    EXPECT_EQ(Grid(table), (QList<QByteArrayList>{kHeader, {"", "", "", ""}}));
    // The blank row is a real row of the model, so rowCount() is 1 while the count display says 0.
    // The number of players cannot be read from the number of rows.
    EXPECT_EQ(table.rowCount(), 1);
}

TEST_F(StatusFixture, PassFlagDecidesPadlock)
{
    // The flag text is the value without its colour codes and otherwise untouched: ^11 becomes 1
    // and shows the padlock, while "1 " keeps its blank and does not.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"\\g_needpass\\1", "1"},
        {"\\g_needpass\\0", "0"},
        {"", "Not Found"},
        // Only exactly "1" (colour codes removed) shows the padlock.
        {"\\g_needpass\\01", "01"},
        {"\\g_needpass\\2", "2"},
        {"\\g_needpass\\1 ", "1 "},
        {"\\g_needpass\\^11", "1"},
    };
    for (const auto& [variable, flag] : cases) {
        // The case's text is set between two other variables. The empty one leaves g_needpass out
        // altogether, which is not the same as sending it with no value.
        const QByteArray reply =
            kPrefix + "statusResponse\n\\mapname\\m" + variable + "\\sv_maxclients\\4\n";
        apply(reply);
        EXPECT_EQ(view.shown.passFlagText, flag) << variable.constData();
        // All cases share one view, so the padlock must also be taken away again: the first case
        // shows it and the second has to hide it.
        EXPECT_EQ(view.shown.padlockVisible, flag == "1") << variable.constData();
    }
}

// The three displayed variables are read by name from the variables line;
// no other text of the answer (the server's name, another variable's value, a
// player's name) can stand in for them.
TEST(ServerStatusTest, VariablesByName)
{
    struct Case
    {
        const char* what;
        QByteArray variables;
        std::optional<QByteArray> map;
        std::optional<QByteArray> passFlag;
        std::optional<int> maximum;
    };
    // Names and values take turns along the line. In
    // \sv_hostname\mapname\g_motd\sv_maxclients\version\g_needpass the names are the first, third
    // and fifth words, so the three wanted words are only values and nothing is found. A last name
    // without a value is dropped, and the pairs before it still count.
    const Case cases[] = {
        {"the engine's order",
         "\\sv_hostname\\Srv\\mapname\\oa_dm1\\g_needpass\\1\\sv_maxclients\\12", "oa_dm1", "1",
         12},
        {"a server named after mapname",
         "\\sv_hostname\\We love mapname oa_dm1\\mapname\\ut4_casa\\g_needpass\\0"
         "\\sv_maxclients\\16",
         "ut4_casa", "0", 16},
        {"a server named after sv_maxclients",
         "\\sv_hostname\\Best sv_maxclients server\\mapname\\m\\sv_maxclients\\20", "m",
         std::nullopt, 20},
        {"names as values of other variables",
         "\\sv_hostname\\mapname\\g_motd\\sv_maxclients\\version\\g_needpass", std::nullopt,
         std::nullopt, std::nullopt},
        {"nothing sent", "", std::nullopt, std::nullopt, std::nullopt},
        {"empty values count as missing", "\\mapname\\\\g_needpass\\\\sv_maxclients\\",
         std::nullopt, std::nullopt, std::nullopt},
        {"a maximum that is not a number", "\\sv_maxclients\\twelve", std::nullopt, std::nullopt,
         std::nullopt},
        {"a trailing blank is no number", "\\sv_maxclients\\12 ", std::nullopt, std::nullopt,
         std::nullopt},
        {"no negative maximum", "\\sv_maxclients\\-4", std::nullopt, std::nullopt, std::nullopt},
        {"a hexadecimal maximum", "\\sv_maxclients\\$10", std::nullopt, std::nullopt, 16},
        {"colour codes go from names and values", "\\^1mapname\\^2ut4_^7abbey\\g_needpass\\^11",
         "ut4_abbey", "1", std::nullopt},
        {"the first of a name counts", "\\mapname\\first\\mapname\\second", "first", std::nullopt,
         std::nullopt},
        {"a value with blanks stays whole", "\\mapname\\two words", "two words", std::nullopt,
         std::nullopt},
        {"names are case-sensitive", "\\MapName\\x\\SV_MAXCLIENTS\\4", std::nullopt, std::nullopt,
         std::nullopt},
        {"a name without a value", "\\g_needpass\\1\\mapname", std::nullopt, "1", std::nullopt},
    };
    for (const Case& c : cases) {
        const QByteArray reply = kPrefix + "statusResponse\n" + c.variables + "\n";
        const ServerStatus status = ServerStatus::parse(reply);
        EXPECT_EQ(status.map(), c.map) << c.what;
        EXPECT_EQ(status.passFlag(), c.passFlag) << c.what;
        EXPECT_EQ(status.maximum(), c.maximum) << c.what;
    }
    // Variables sit on the line after "statusResponse" only: the player
    // lines never give one, and a CR before the line feed is no part of a value.
    const QByteArray players = kPrefix + "statusResponse\n\\g_needpass\\0\r\n" +
                               "0 0 \"\\mapname\\x\\sv_maxclients\\9\"\n";
    const ServerStatus status = ServerStatus::parse(players);
    EXPECT_EQ(status.map(), std::nullopt);
    EXPECT_EQ(status.maximum(), std::nullopt);
    EXPECT_EQ(status.passFlag(), QByteArray("0"));
    // The whole list is compared, so a pair wrongly taken from the player line would show up here
    // whatever its name.
    EXPECT_EQ(status.variables(), (QList<QPair<QByteArray, QByteArray>>{{"g_needpass", "0"}}));
}

TEST_F(StatusFixture, ServerNamesThatHoldVariableNames)
{
    QList<QPair<QByteArray, QByteArray>> variables = sim::DefaultVariables("ut4_casa", 16, true);
    // The test takes the first of the default variables to be the server's name, so it depends on
    // the order in which DefaultVariables lists them.
    variables[0].second = "We love mapname oa_dm1";
    apply(Answer(variables, {"1 2 \"A\""}));
    EXPECT_EQ(view.shown.mapText, "ut4_casa");
    EXPECT_EQ(view.shown.maxPlayersText, " / 16");
    EXPECT_TRUE(view.shown.padlockVisible);

    // The name that made the conversion fail: every display is filled.
    variables = sim::DefaultVariables("ut4_abbey", 20, false);
    variables[0].second = "Best sv_maxclients server";
    apply(Answer(variables, {"1 2 \"A\"", "3 4 \"B\""}), false);
    EXPECT_EQ(view.shown.maxPlayersText, " / 20");
    EXPECT_EQ(view.shown.barMaximum, 20);
    EXPECT_EQ(view.shown.mapText, "ut4_abbey");
    EXPECT_EQ(view.shown.playerCountText, "2");
    EXPECT_EQ(view.shown.barPosition, 2);

    // A name shaped like a player line makes no row.
    variables[0].second = "0 0 \"Ghost\"";
    apply(Answer(variables, {"1 2 \"A\""}), false);
    EXPECT_EQ(view.shown.playerCountText, "1");
    // The poll before this one had two players, so this also checks that the second row is gone.
    EXPECT_EQ(Grid(table), (QList<QByteArrayList>{kHeader, {"1", "1", "2", "A"}}));
}

TEST_F(StatusFixture, MissingVariables)
{
    apply(kPrefix + "statusResponse\n\\sv_maxclients\\4\n");
    // The parser itself gives no value for a missing variable; the words "Not Found" come in only
    // when the reply is applied to a view.
    EXPECT_EQ(view.shown.mapText, "Not Found");
    EXPECT_EQ(view.shown.passFlagText, "Not Found");
    EXPECT_FALSE(view.shown.padlockVisible);
}

TEST_F(StatusFixture, UnknownMaximumShowsAQuestionMarkAndAnEmptyBar)
{
    // Fills the displays with known values first. If the broken reply below left one of them
    // alone, "before", 12 or "old" would still be standing there.
    apply(Answer(sim::DefaultVariables("before", 12, false), {"1 2 \"old\""}));
    const QByteArray broken =
        kPrefix + "statusResponse\n\\mapname\\after\\g_needpass\\1\n4 5 \"new\"\n6 7 \"two\"\n";

    // A poll goes through to the end: every display is refreshed, the
    // maximum is "?" and the bar's range is empty.
    view.calls.clear();
    apply(broken, false);
    // The position is the player count as it is, 2, even though the range was just set to 0. It is
    // not held to the maximum, so a view has to accept a position beyond its range.
    EXPECT_EQ(view.calls, (QByteArrayList{"maxText= / ?", "barMax=0", "map=after", "pass=1",
                                          "count=2", "padlock=1", "barPos=2", "nameWidth"}));
    EXPECT_EQ(Grid(table),
              (QList<QByteArrayList>{kHeader, {"1", "4", "5", "new"}, {"2", "6", "7", "two"}}));

    // So does a first show, and one that is not a number is the same.
    view.calls.clear();
    apply(kPrefix + "statusResponse\n\\mapname\\m\\sv_maxclients\\twelve\n", true);
    EXPECT_EQ(view.calls,
              (QByteArrayList{"map=m", "pass=Not Found", "maxText= / ?", "barMax=0", "count=0",
                              "padlock=0", "firstShow", "barPos=0", "nameWidth"}));
}

TEST_F(StatusFixture, MalformedPlayerLinesIgnored)
{
    // Exactly one blank parts the fields, the line may not begin with a blank, and a score takes
    // at most one minus. Five of the seven lines break a rule. The last is kept, because its final
    // quote closes the name and the inner quote belongs to the name.
    const QByteArray reply =
        Answer(sim::DefaultVariables(),
               {" 1 2 \"leading blank\"", "1  2 \"two blanks\"", "1 2 \"no end quote", "1 2 x",
                "--1 2 \"two minus\"", "7 8 \"Good\"", "9 10 \"Half\" Quoted\""});
    apply(reply);
    EXPECT_EQ(view.shown.playerCountText, "2");
    EXPECT_EQ(Grid(table),
              (QList<QByteArrayList>{
                  kHeader, {"1", "7", "8", "Good"}, {"2", "9", "10", "Half\" Quoted"}}));
}

TEST_F(StatusFixture, FullServerOf64)
{
    QByteArrayList lines;
    // Scores run from -5 to 58 and pings from 0 to 189, and each name begins with a colour code.
    // The last player is sent as "^3Player 63" with score 58 and ping 189.
    for (int i = 0; i < 64; ++i)
        lines << QByteArray::number(i - 5) + ' ' + QByteArray::number(i * 3) + " \"^" +
                     QByteArray::number(i % 10) + "Player " + QByteArray::number(i) + '"';
    apply(Answer(sim::DefaultVariables("m", 64, false), lines));
    EXPECT_EQ(view.shown.playerCountText, "64");
    EXPECT_EQ(view.shown.barPosition, 64);
    EXPECT_EQ(table.rowCount(), 64);
    // Row 0 is the header, so the 64th player is at grid row 64, and the first, with score -5, at
    // row 1.
    EXPECT_EQ(table.cell(64, PlayerTableModel::NameCol), "Player 63");
    EXPECT_EQ(table.cell(1, PlayerTableModel::ScoreCol), "-5");
}

TEST(PlayerTableModelTest, QtModelViewOfTheGrid)
{
    PlayerTableModel table;
    // Watching starts before the first fill. A new table already has its four columns, so not even
    // that fill may reset the model.
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    FillGridFromLines(ServerStatus::parse(Answer({}, {"1 20 \"Caf\xe9\"", "-3 40 \"B\""})), table);
    EXPECT_EQ(resets.count(), 0); // the columns stay: the rows change in place
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.columnCount(), 4);
    EXPECT_EQ(table.headerData(PlayerTableModel::NameCol, Qt::Horizontal).toString(),
              QStringLiteral("Name"));
    // Vertical headings count from 1 while sections count from 0, so section 1 reads "2", the same
    // number as in the grid's first column.
    EXPECT_EQ(table.headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    // The bytes of a name reach Qt as Latin-1: 0xE9 becomes a single accented letter.
    EXPECT_EQ(table.data(table.index(0, PlayerTableModel::NameCol)).toString(),
              QString::fromLatin1("Caf\xe9"));
    EXPECT_EQ(table.data(table.index(1, PlayerTableModel::ScoreCol)).toString(),
              QStringLiteral("-3"));
    EXPECT_FALSE(table.flags(table.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(table.flags(table.index(0, 1)) & Qt::ItemIsSelectable);

    table.clearPlayerCells();
    // Clearing empties the cells but keeps both player rows and the header, so the table does not
    // change its size.
    EXPECT_EQ(table.rowCount(), 2);
    EXPECT_EQ(table.cell(0, PlayerTableModel::NameCol), "Name");
    EXPECT_EQ(table.cell(1, PlayerTableModel::NameCol), QByteArray());
    EXPECT_EQ(table.cell(2, PlayerTableModel::ScoreCol), QByteArray());
}

// A poll changes the rows in place: a view keeps its current row on the
// same player and a screen reader is not sent back to the table's start.
TEST(PlayerTableModelTest, PollsChangeRowsInPlace)
{
    struct Case
    {
        const char* what;
        QByteArrayList before;
        QByteArrayList after;
        // These two count signals, not rows; one signal can cover a range of rows.
        int inserted;
        int removed;
        const char* followed; // a player in both lists whose row is held
    };
    // The blank row of an empty server counts as a row of its own: when A joins, it is removed and
    // A's row inserted, and when A leaves, the reverse happens. A change of places is one removal
    // and one insertion, not a move, and the row of C below is never touched.
    const Case cases[] = {
        {"scores change", {"A", "B", "C"}, {"A", "B", "C"}, 0, 0, "C"},
        {"a newcomer", {"A", "B"}, {"A", "B", "N"}, 1, 0, "B"},
        {"one leaves above", {"A", "B", "C"}, {"A", "C"}, 0, 1, "C"},
        {"one leaves, one joins", {"A", "B", "C"}, {"A", "C", "D"}, 1, 1, "C"},
        {"the first of an empty server", {}, {"A"}, 1, 1, nullptr},
        {"the last leaves", {"A"}, {}, 1, 1, nullptr},
        {"two change places", {"A", "B", "C"}, {"B", "A", "C"}, 1, 1, "C"},
    };
    // The score tells the two fills apart, 1 before and 7 after, so a row that was kept but not
    // refreshed is found out. The ping is 50 both times.
    const auto answer = [](const QByteArrayList& names, int score) {
        QByteArrayList lines;
        for (const QByteArray& n : names)
            lines << QByteArray::number(score) + " 50 \"" + n + '"';
        return ServerStatus::parse(Answer({}, lines));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerTableModel table;
        FillGridFromLines(answer(c.before, 1), table);
        // Stands for a view's current row. Qt moves a persistent index along when rows above it
        // come or go, and makes it invalid when its own row is removed or the model is reset.
        QPersistentModelIndex held;
        if (c.followed)
            held = table.index(int(c.before.indexOf(c.followed)), PlayerTableModel::NameCol);
        // The spies are attached after the first fill, so that only the signals of the second one
        // are counted.
        QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&table, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
        FillGridFromLines(answer(c.after, 7), table);
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(inserted.count(), c.inserted);
        EXPECT_EQ(removed.count(), c.removed);
        // The same grid as a table filled afresh.
        PlayerTableModel fresh;
        FillGridFromLines(answer(c.after, 7), fresh);
        // Rows that stay must be renumbered as well: when B leaves A, B, C, the running number of
        // C goes from 3 to 2.
        EXPECT_EQ(table.grid(), fresh.grid());
        if (c.followed) {
            ASSERT_TRUE(held.isValid());
            EXPECT_EQ(held.data().toString(), QLatin1String(c.followed));
            // held.row() leaves the header out and cell() counts it, hence the one added.
            EXPECT_EQ(table.cell(held.row() + 1, PlayerTableModel::ScoreCol), "7");
        }
        // Cells that changed are said, each in its own row.
        if (c.before == c.after) {
            // With the same names, only the score differs in each row, so there is one signal for
            // each player, and the first argument of the signal, the top left cell, lies in the
            // score column.
            ASSERT_EQ(changed.count(), int(c.after.size()));
            EXPECT_EQ(changed[0][0].toModelIndex().column(), PlayerTableModel::ScoreCol);
        }
    }
    // A new column count is another table.
    PlayerTableModel table;
    QSignalSpy resets(&table, &QAbstractItemModel::modelReset);
    // Two columns in place of four cannot be reached by changing rows, so here the model does
    // reset, and persistent indexes held by a view become invalid.
    table.setGrid({{"", "Score"}, {"1", "2"}}, 2);
    EXPECT_EQ(resets.count(), 1);
}

// A watched player's mark goes with his name through the polls, and is more
// than a colour: a picture and a description on the name cell.
TEST(PlayerTableModelTest, WatchMarksFollowTheName)
{
    PlayerTableModel table;
    const auto fill = [&](const QByteArrayList& names) {
        QByteArrayList lines;
        for (const QByteArray& n : names)
            lines << "1 50 \"" + n + '"';
        FillGridFromLines(ServerStatus::parse(Answer({}, lines)), table);
    };
    fill({"A", "B"});
    QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
    // Marks are looked up by player name and carry the text to show. The background and the
    // picture are plain strings in this test, as the roles give back what was set and strings are
    // easy to compare.
    table.setWatchMarks({{"B", QStringLiteral("spams \u0436\u0443\u043a")}}, QStringLiteral("bg"),
                        QStringLiteral("eye"));
    // Only the row of B changed its look, so one signal is enough; A has no mark.
    EXPECT_EQ(changed.count(), 1);
    table.setWatchMarks({{"B", QStringLiteral("spams \u0436\u0443\u043a")}}, QStringLiteral("bg"),
                        QStringLiteral("eye"));
    EXPECT_EQ(changed.count(), 1); // the same marks again change nothing
    // N pushes B from grid row 2 to row 3. The mark has to move with him although setWatchMarks is
    // not called again.
    fill({"N", "A", "B"});
    EXPECT_FALSE(table.isWatchMarked(1));
    EXPECT_FALSE(table.isWatchMarked(2));
    ASSERT_TRUE(table.isWatchMarked(3));
    // isWatchMarked() takes grid rows with the header counted, index() takes model rows without
    // it: row 3 above and row 2 here are the same player.
    const QModelIndex name = table.index(2, PlayerTableModel::NameCol);
    const QModelIndex score = table.index(2, PlayerTableModel::ScoreCol);
    EXPECT_EQ(name.data(Qt::DecorationRole).toString(), QStringLiteral("eye"));
    // The picture is on the name cell alone, while the background reaches other cells of the row,
    // such as the score.
    EXPECT_FALSE(score.data(Qt::DecorationRole).isValid());
    EXPECT_EQ(score.data(Qt::BackgroundRole).toString(), QStringLiteral("bg"));
    const QString text = QStringLiteral("Watched player: spams \u0436\u0443\u043a");
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString(), PlainToolTip(text));
    // A screen reader gets the bare text; the tool tip gets the same text in the form PlainToolTip
    // gives it.
    EXPECT_EQ(name.data(Qt::AccessibleDescriptionRole).toString(), text);
    EXPECT_FALSE(table.index(1, PlayerTableModel::NameCol).data(Qt::DecorationRole).isValid());
    // With the names gone there is nothing for a mark to match, so clearing the cells also ends
    // the marking of the row.
    table.clearPlayerCells();
    EXPECT_FALSE(table.isWatchMarked(3));
}

// A hostile or broken server cannot make the reading grow: at most 64
// players (the engine's MAX_CLIENTS), three fields each, names cut at 64 bytes.
TEST(ServerStatusTest, ReadingIsBounded)
{
    // 12,000 bytes full of blanks, to be put inside one pair of quotes: the blanks may not make
    // further fields, and the name is cut by its bytes, not by its words.
    QByteArray words;
    for (int i = 0; i < 6000; ++i)
        words += "w ";
    const QByteArray longName(300, 'n');
    QByteArrayList lines{"1 2 \"" + words + '"', "3 4 \"" + longName + '"',
                         "5 6 \"^1" + QByteArray(70, 'c') + '"'};
    // With the three lines above, 903 players are sent. The first 64 are kept, which leaves room
    // for 61 of these, p0 to p60.
    for (int i = 0; i < 900; ++i)
        lines << QByteArray::number(i) + " 9 \"p" + QByteArray::number(i) + '"';
    const ServerStatus status = ServerStatus::parse(Answer(sim::DefaultVariables(), lines));
    ASSERT_EQ(status.players().size(), ServerStatus::kMaxPlayers);
    EXPECT_TRUE(status.playersCut());
    EXPECT_EQ(status.players()[0].sentName, words.left(ServerStatus::kMaxNameBytes));
    EXPECT_EQ(status.players()[1].sentName, QByteArray(64, 'n'));
    // The cut is on the name as sent; the shown name is that without codes.
    EXPECT_EQ(status.players()[2].sentName, "^1" + QByteArray(62, 'c'));
    EXPECT_EQ(status.players()[2].shownName, QByteArray(62, 'c'));
    EXPECT_EQ(status.players().back().sentName, "p60");

    // A line whose one quote both opens and closes the name, trailed by
    // control bytes that read as blanks, has an empty name, not the rest of
    // the line.
    const ServerStatus lone =
        ServerStatus::parse(Answer(sim::DefaultVariables(), {"4 48 \"" + QByteArray(100, '\x11')}));
    // An empty name does not cost the player his place: the line still counts as one.
    ASSERT_EQ(lone.players().size(), 1);
    EXPECT_EQ(lone.players()[0].sentName, QByteArray());

    PlayerTableModel table;
    FillGridFromLines(status, table);
    EXPECT_EQ(table.gridColumnCount(), 4);
    // 64 players and the header. The table gets only what the parser kept, so the parser's limit
    // is the table's too.
    EXPECT_EQ(table.gridRowCount(), 65);

    // A single player is below the limit, so nothing may be reported as cut.
    EXPECT_FALSE(ServerStatus::parse(Answer({}, {"1 2 \"a\""})).playersCut());
}

TEST(ServerStatusTest, HostNameAndPasswordFlag)
{
    const ServerStatus status =
        ServerStatus::parse(Answer({{"sv_hostname", "^1Red ^^12Srv"}, {"g_needpass", "^11"}}, {}));
    EXPECT_EQ(status.hostName(), QByteArray("Red Srv"));
    // variable() gives the value as it was sent, while hostName() takes the colour codes out:
    // ^^12Srv loses ^1, then the ^2 that this leaves.
    EXPECT_EQ(status.variable("sv_hostname"), QByteArray("^1Red ^^12Srv"));
    EXPECT_EQ(status.needsPassword(), true);
    // The answer has three states: true for 1, false for another value such as 01, and no value
    // when the variable was not sent. A caller must not take the last for "no password".
    EXPECT_EQ(ServerStatus::parse(Answer({{"g_needpass", "01"}}, {})).needsPassword(), false);
    EXPECT_EQ(ServerStatus::parse(Answer({{"mapname", "m"}}, {})).needsPassword(), std::nullopt);
    EXPECT_EQ(ServerStatus::parse(Answer({{"mapname", "m"}}, {})).hostName(), std::nullopt);
    // An empty reply, which is what a silent server leads to, parses to a status without players
    // instead of failing.
    EXPECT_EQ(ServerStatus::parse(QByteArray()).players().size(), 0);
}

struct QueryStatusTest : ::testing::Test
{
    SimServer server;
    ServerLink link;
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The silent tests get their callback only when this time has run out, so it must stay
        // well below the 3000 they are ready to wait.
        link.setReadTimeout(300);
    }
};

TEST_F(QueryStatusTest, OneDatagramOverUdpAppliedToTheView)
{
    server.variables = sim::DefaultVariables("ut4_turnpike", 20, true);
    server.players = {{-1, 48, "^1Sarge"}, {10, 33, "Big ^7Name"}};
    // QueryStatus returns an error text, empty when the query could be sent; the answer comes
    // later through the callback. The callback writes to this variable by reference, so it must
    // still exist when the answer arrives.
    std::optional<StatusAnswer> answer;
    ASSERT_EQ(QueryStatus(link, "127.0.0.1", server.portText(),
                          [&](const StatusAnswer& a) { answer = a; }),
              QString());
    ASSERT_TRUE(test::WaitUntil([&] { return answer.has_value(); }));
    ASSERT_EQ(server.received().size(), 1);
    EXPECT_EQ(server.received().first().data, kPrefix + "getstatus");
    EXPECT_EQ(answer->error, QString());

    StatusSnapshot view;
    PlayerTableModel table;
    // StatusSnapshot is itself a StatusView, so it can take the reply directly when the order of
    // calls does not matter.
    ApplyStatusReply(answer->answer, true, view, table);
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
    const QByteArray whole = server.buildStatusAnswer();
    server.statusChunkSize = 40; // three datagrams or more
    // More than 80 bytes in pieces of 40 make at least three datagrams, so some are surely left
    // over after the first is taken.
    ASSERT_GT(whole.size(), 80);
    std::optional<StatusAnswer> answer;
    ASSERT_EQ(QueryStatus(link, "127.0.0.1", server.portText(),
                          [&](const StatusAnswer& a) { answer = a; }),
              QString());
    ASSERT_TRUE(test::WaitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->answer, whole.left(40)) << test::Printable(answer->answer).toStdString();

    // The rest of the answer, which follows it, is no answer to what comes next.
    server.statusChunkSize = 0;
    // The server no longer answers, so any bytes the second query received could only be the
    // leftover pieces of the first answer.
    server.silent = true;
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
    // Silence is told by the empty answer alone; the error text stays empty, so a caller has to
    // look at both.
    EXPECT_EQ(answer->error, QString());
}

TEST_F(QueryStatusTest, BadPortTextSendsNothing)
{
    bool called = false;
    // The port text is taken strictly. A trailing blank is enough to refuse it, and the message
    // quotes the text with that blank.
    EXPECT_EQ(QueryStatus(link, "127.0.0.1", server.portText() + ' ',
                          [&](const StatusAnswer&) { called = true; }),
              QStringLiteral("'%1 ' is not a valid integer value").arg(server.port()));
    // Gives a datagram or a callback time to turn up. Without this wait the two checks below would
    // pass even if the query had been sent.
    test::RunFor(100);
    EXPECT_FALSE(called);
    EXPECT_TRUE(server.received().isEmpty());
}

} // namespace
