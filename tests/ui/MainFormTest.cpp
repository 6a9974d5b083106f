// SPDX-License-Identifier: GPL-3.0-or-later
// The main window against simulated servers on 127.0.0.1, offscreen.
#include "UiFixture.h"

#include "protocol/PlayerTableModel.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/GradientBar.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTime>
#include <QUdpSocket>

using namespace ot;
using namespace ot::test;

namespace {

const QByteArray kFF(4, '\xFF');

// The tests share one order: start the simulated servers, write the server list with their ports,
// then create the windows and connect. The list has to be on disk before the windows exist,
// because connectWith relies on the first stored server being there to connect to.
class MainFormTest : public UiFixture
{
protected:
    // Connects in `button`'s mode to the first stored server.
    void connectWith(const char* button = "Rcon_Conn_Btn")
    {
        // The windows are created here and not in a set-up step, so a test can first change
        // settings, the simulated server and the data files that the first show depends on.
        createWindows();
        QTest::mouseClick(connectChild<QPushButton>(button), Qt::LeftButton);
        // The main window must be visible as soon as the click returns, without waiting for an
        // answer from the server. A fatal assertion in a helper returns from the helper only, so
        // the calling test still runs on after a failure here.
        ASSERT_TRUE(m_main->isVisible());
    }

    void pickMainServer(int index)
    {
        // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex. The
        // helper therefore does both: it moves the index and then emits the signal by hand, so
        // that code listening for a user's choice runs.
        Control<QComboBox>(*m_main, "SvrsCB2")->setCurrentIndex(index);
        emit Control<QComboBox>(*m_main, "SvrsCB2")->activated(index);
    }

    // Polling stays on, but only the test's own ticks run.
    void holdTimer() { InfoTimer(*m_main).start(3600 * 1000); }

    // Runs one poll tick to its end.
    void pollOnce()
    {
        // A query still under way, such as the one from the first show, has to end first.
        // Otherwise the pending check below could be met by that older query and the test would
        // count one poll too few.
        ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
        Part<ui::ConnectionPart>(*m_main).InfoTimerTimer();
        // Shows that the tick really started a query. Without this check an ignored tick would
        // leave the server idle and the last wait would pass at once, having tested nothing.
        ASSERT_TRUE(Watched(*m_main).pollPending());
        ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    }

    // Gives the commands a server received, in order of arrival, without the status queries that
    // polling adds at moments a test can't predict. This lets the tests compare the whole list
    // exactly.
    QByteArrayList commandsSeenBy(const sim::SimServer& server) const
    {
        // Each kept packet loses its four leading bytes, so a command reads as plain text, for
        // example "rcon secret status". Packets ending in "getstatus" are polls and are left out.
        QByteArrayList out;
        for (const auto& p : server.received())
            if (!p.data.endsWith("getstatus"))
                out.append(p.data.mid(4));
        return out;
    }
};

// Everything the first answer fills is checked after a single wait on the player count, so the
// other displays must be up to date by the time that label changes.
TEST_F(MainFormTest, FirstShowFillsTheServerDisplays)
{
    sim::SimServer& server = startServer();
    // The map name carries colour codes that must not reach the label: "^1ut4_^7abbey" is shown as
    // "ut4_abbey". The 12 and the true come back below as the maximum and the padlock.
    server.variables = sim::DefaultVariables("^1ut4_^7abbey", 12, true);
    // The first number of each player is the score, as the "-1" expected in row 2 shows. The
    // negative score checks that the sign survives parsing, and the first name checks that colour
    // codes are dropped from names too.
    server.players = {{5, 48, "^1Big ^7Name"}, {-1, 120, "Self Killer"}, {0, 999, "Third"}};
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    ui::App().settings.statusOnConnect = true;
    {
        // The commands are stored out of order and in mixed case, so the sorted list expected at
        // the end can't come out right by chance. The file has to be written before the windows
        // are created.
        QFile commands(dataPath() + QStringLiteral("/RconCmds.db"));
        ASSERT_TRUE(commands.open(QIODevice::WriteOnly));
        commands.write("Command,Description,Example\r\nkick,,\r\nStatus,,\r\nBan,,\r\nalpha,,\r\n");
    }
    connectWith();

    ASSERT_TRUE(WaitUntil(
        [&] { return Control<QLabel>(*m_main, "PlayersOn_Label")->text() == QLatin1String("3"); }));
    EXPECT_EQ(Control<QLabel>(*m_main, "MapValue_Label")->text(), QStringLiteral("ut4_abbey"));
    EXPECT_EQ(Control<QLabel>(*m_main, "MaxPlayers_Label")->text(), QStringLiteral(" / 12"));
    EXPECT_EQ(Control<ui::GradientBar>(*m_main, "PlayersPB")->maximum(), 12);
    EXPECT_EQ(Control<ui::GradientBar>(*m_main, "PlayersPB")->value(), 3);
    EXPECT_FALSE(Control<QLabel>(*m_main, "PassProt_Image")->isHidden());
    EXPECT_EQ(Control<QLabel>(*m_main, "IsPassProt_Label")->text(), QStringLiteral("1"));
    const PlayerTableModel& table = Players(*m_main);
    // Three players give four grid rows, since players start at row 1. The cells read below use
    // the same counting: row 2 is the second player and row 3 the third.
    ASSERT_EQ(table.gridRowCount(), 4);
    EXPECT_EQ(table.cell(1, PlayerTableModel::NameCol), "Big Name");
    EXPECT_EQ(table.cell(2, PlayerTableModel::ScoreCol), "-1");
    EXPECT_EQ(table.cell(3, PlayerTableModel::NumCol), "3");
    // The number column is hidden in the view only; the model still holds its values, which is why
    // cell(3, NumCol) can be read above.
    EXPECT_TRUE(
        Control<QTableView>(*m_main, "PlayersGrid")->isColumnHidden(PlayerTableModel::NumCol));
    EXPECT_EQ(Control<QTableView>(*m_main, "PlayersGrid")->columnWidth(PlayerTableModel::NameCol),
              141);
    EXPECT_TRUE(InfoTimer(*m_main).isActive());
    EXPECT_EQ(InfoTimer(*m_main).interval(), 2500);
    // Status On Connect sent "status" in the connection's mode.
    ASSERT_TRUE(WaitUntil(
        [&] { return Console(*m_main).plainText().startsWith(QLatin1String("Command: status")); }));
    // An exact comparison: one command and no more, sent with the rcon password "secret" and not
    // with "modpass", because the connection was made in Rcon mode.
    EXPECT_EQ(commandsSeenBy(server), QByteArrayList{"rcon secret status"});
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    // The command box lists the commands in alphabetical order, letter case
    // ignored, and is empty.
    QStringList items;
    // Ignoring case gives alpha, Ban, kick, Status. A plain byte comparison would put the capitals
    // first, as Ban, Status, alpha, kick, and fail here.
    for (int i = 0; i < Control<QComboBox>(*m_main, "rcon_mod_CB")->count(); ++i)
        items.append(Control<QComboBox>(*m_main, "rcon_mod_CB")->itemText(i));
    EXPECT_EQ(items, (QStringList{QStringLiteral("alpha"), QStringLiteral("Ban"),
                                  QStringLiteral("kick"), QStringLiteral("Status")}));
    EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty());
    EXPECT_EQ(Control<QLabel>(*m_main, "VersionStatus_Label")->text(),
              QStringLiteral(" Version: ") + QLatin1String(OT_VERSION_TEXT));
}

// Follows the silence count from its very start. No answer has ever arrived, so the server box has
// no time to show and says "No answer yet" instead of naming one.
TEST_F(MainFormTest, ServerSilentFromTheStartIsPolledUntilItAnswers)
{
    sim::SimServer& server = startServer();
    // Set before connecting, so that the query of the first show is already lost.
    server.silent = true;
    server.players = {{1, 50, "Late"}};
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    connectWith("Mod_Conn_Btn");
    // The first query goes unanswered: no error, the command list is there,
    // and polling goes on.
    ASSERT_TRUE(
        WaitUntil([&] { return !server.received().isEmpty() && Watched(*m_main).isIdle(); }));
    EXPECT_TRUE(InfoTimer(*m_main).isActive());
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_GT(Control<QComboBox>(*m_main, "rcon_mod_CB")->count(), 0);
    EXPECT_EQ(Control<QLabel>(*m_main, "PlayersOn_Label")->text(), QStringLiteral("0"));
    // From here on the number of unanswered polls must be known exactly. A tick of the real timer
    // between two checks would add one and could raise the mark too early.
    holdTimer();

    // The first show's query was the first unanswered poll: the next makes
    // two in a row, the one silence rule every view of the server shares.
    EXPECT_EQ(Control<QGroupBox>(*m_main, "Players_GB")->title(),
              QStringLiteral("Live Player Info"));
    pollOnce();
    EXPECT_EQ(Control<QGroupBox>(*m_main, "Players_GB")->title(),
              QStringLiteral("Live Player Info (Not responding)"));
    EXPECT_EQ(Control<QGroupBox>(*m_main, "SvrInfo_GB")->title(),
              QStringLiteral("Server Info (No answer yet)"));
    // Silence marks the server but doesn't stop polling, unlike a query that can't be sent at all.
    // If the timer stopped here, the server's return would go unnoticed.
    EXPECT_TRUE(InfoTimer(*m_main).isActive());

    // It comes back: the next poll fills the list, the mark goes.
    server.silent = false;
    pollOnce();
    EXPECT_EQ(Control<QLabel>(*m_main, "PlayersOn_Label")->text(), QStringLiteral("1"));
    EXPECT_EQ(Players(*m_main).cell(1, PlayerTableModel::NameCol), "Late");
    EXPECT_EQ(Control<QGroupBox>(*m_main, "Players_GB")->title(),
              QStringLiteral("Live Player Info"));
    EXPECT_EQ(Control<QGroupBox>(*m_main, "SvrInfo_GB")->title(), QStringLiteral("Server Info"));
}

// Polls by hand through answered, silent and answered again, with the time of the last good answer
// caught between two clock readings. One lost answer leaves the title alone, and the second in a
// row marks it.
TEST_F(MainFormTest, ServerThatFallsSilentIsMarkedWithItsLastAnswerTime)
{
    sim::SimServer& server = startServer();
    server.players = {{1, 50, "One"}};
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    connectWith();
    ASSERT_TRUE(WaitUntil(
        [&] { return Control<QLabel>(*m_main, "PlayersOn_Label")->text() == QLatin1String("1"); }));
    // The count label can change before the exchange is over, so the test waits for idle before it
    // holds the timer and starts counting polls.
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    holdTimer();
    // This reading and the one after the poll enclose the moment of the last answer. The time
    // shown in the title later has to fall between them.
    const QTime before = QTime::currentTime();
    pollOnce();
    const QTime after = QTime::currentTime();

    server.silent = true;
    // First unanswered poll: a single lost packet must not mark the server, so the title is still
    // the plain one.
    pollOnce();
    EXPECT_EQ(Control<QGroupBox>(*m_main, "Players_GB")->title(),
              QStringLiteral("Live Player Info"));
    pollOnce();
    EXPECT_EQ(Control<QGroupBox>(*m_main, "Players_GB")->title(),
              QStringLiteral("Live Player Info (Not responding)"));
    const QString title = Control<QGroupBox>(*m_main, "SvrInfo_GB")->title();
    const QString prefix = QStringLiteral("Server Info (No answer since ");
    // Fatal, because the time is cut out of the title by position below and would be meaningless
    // if the text around it were different.
    ASSERT_TRUE(title.startsWith(prefix) && title.endsWith(QLatin1Char(')')))
        << title.toStdString();
    // The eight characters after the prefix are the time: "Server Info (No answer since 14:03:27)"
    // gives "14:03:27".
    const QTime last = QTime::fromString(title.mid(prefix.size(), 8), QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(last.isValid()) << title.toStdString();
    // The title has whole seconds only, so the lower bound is cut to seconds as well. With a poll
    // begun at 14:03:27.450 the title says 14:03:27, which would otherwise count as earlier. The
    // upper bound needs no such cut, because dropping a fraction only makes the shown time
    // smaller.
    EXPECT_GE(last, QTime(before.hour(), before.minute(), before.second()));
    EXPECT_LE(last, after);
    // What was shown stays, marked, and polling goes on.
    EXPECT_EQ(Players(*m_main).cell(1, PlayerTableModel::NameCol), "One");
    EXPECT_TRUE(InfoTimer(*m_main).isActive());
    // Pausing shows the pause; resuming shows the silence again.
    Part<ui::PlayerPanel>(*m_main).PlayersGridClick();
    // The pause takes the place of the silence mark in the title, but the silence is remembered:
    // it shows again after the restore below, without another poll.
    EXPECT_EQ(Control<QGroupBox>(*m_main, "Players_GB")->title(),
              QStringLiteral("Live Player Info (Paused)"));
    // Minimising and restoring is the way this test ends the pause.
    m_main->showMinimized();
    m_main->showNormal();
    EXPECT_EQ(Control<QGroupBox>(*m_main, "Players_GB")->title(),
              QStringLiteral("Live Player Info (Not responding)"));

    server.silent = false;
    // A second player makes the new answer visible: the count must go from 1 to 2, which the kept
    // old list could not show.
    server.players = {{1, 50, "One"}, {2, 60, "Two"}};
    pollOnce();
    EXPECT_EQ(Control<QLabel>(*m_main, "PlayersOn_Label")->text(), QStringLiteral("2"));
    EXPECT_EQ(Control<QGroupBox>(*m_main, "Players_GB")->title(),
              QStringLiteral("Live Player Info"));
    EXPECT_EQ(Control<QGroupBox>(*m_main, "SvrInfo_GB")->title(), QStringLiteral("Server Info"));
}

// A stored port that can't be read as a number makes the first show fail before any query. This is
// the case that is reported in a box, while the same failure during later polling is silent.
TEST_F(MainFormTest, FirstShowErrorIsReportedAndPollingStaysOff)
{
    sim::SimServer& server = startServer();
    // The letter is added to the real port, so a port of 27960 would be stored as "27960x" and
    // must appear whole in the message, not cut down to its digits.
    writeServers({{"Sim", "127.0.0.1", server.portText() + "x", "modpass", "secret"}});
    connectWith();
    ASSERT_TRUE(WaitUntil([&] { return !m_dialogs.shown.isEmpty(); }));
    EXPECT_EQ(m_dialogs.shown[0].text, QStringLiteral("'%1x' is not a valid integer value")
                                           .arg(QString::fromLatin1(server.portText())));
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_FALSE(InfoTimer(*m_main).isActive());
    // With no answer there is nothing to show, so the map and ping displays must be empty and not
    // hold some leftover or placeholder text.
    EXPECT_TRUE(Control<QLabel>(*m_main, "MapValue_Label")->text().isEmpty());
    EXPECT_TRUE(Control<QLabel>(*m_main, "PingValue_Label")->text().isEmpty());
}

// The map, the maximum and the padlock come from the variables by name: a
// server's name holding those words changes nothing, and a maximum the server
// does not send is shown as unknown while polling goes on.
TEST_F(MainFormTest, StatusVariablesAreReadByName)
{
    sim::SimServer& server = startServer();
    server.players = {{1, 50, "One"}, {2, 60, "Two"}};
    server.variables = sim::DefaultVariables("ut4_casa", 16, true);
    // The value of the first variable now contains "mapname oa_dm1". Searching the answer as plain
    // text would find that first and show oa_dm1; reading by name gives ut4_casa.
    server.variables[0].second = "We love mapname oa_dm1";
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    connectWith();
    ASSERT_TRUE(WaitUntil(
        [&] { return Control<QLabel>(*m_main, "PlayersOn_Label")->text() == QLatin1String("2"); }));
    EXPECT_EQ(Control<QLabel>(*m_main, "MapValue_Label")->text(), QStringLiteral("ut4_casa"));
    EXPECT_EQ(Control<QLabel>(*m_main, "MaxPlayers_Label")->text(), QStringLiteral(" / 16"));
    EXPECT_FALSE(Control<QLabel>(*m_main, "PassProt_Image")->isHidden());
    holdTimer();

    server.variables = sim::DefaultVariables("ut4_abbey", 20, false);
    // The same trap for the maximum: a text search for sv_maxclients would stop inside this value
    // and find "server" where the number 20 is expected.
    server.variables[0].second = "Best sv_maxclients server";
    pollOnce();
    EXPECT_EQ(Control<QLabel>(*m_main, "MapValue_Label")->text(), QStringLiteral("ut4_abbey"));
    EXPECT_EQ(Control<QLabel>(*m_main, "MaxPlayers_Label")->text(), QStringLiteral(" / 20"));
    EXPECT_EQ(Control<ui::GradientBar>(*m_main, "PlayersPB")->maximum(), 20);
    EXPECT_EQ(Control<ui::GradientBar>(*m_main, "PlayersPB")->value(), 2);
    EXPECT_TRUE(Control<QLabel>(*m_main, "PassProt_Image")->isHidden());
    EXPECT_TRUE(InfoTimer(*m_main).isActive());

    // No sv_maxclients and no g_needpass: the count against "?", an empty
    // bar, no padlock, and the list still refreshed.
    server.variables = {{"sv_hostname", "Sim"}, {"mapname", "ut4_turnpike"}};
    // One more player than before, so the count of 3 and the name in row 3 prove that the list was
    // refreshed although the maximum is missing.
    server.players = {{1, 50, "One"}, {2, 60, "Two"}, {3, 70, "Three"}};
    pollOnce();
    EXPECT_EQ(Control<QLabel>(*m_main, "MapValue_Label")->text(), QStringLiteral("ut4_turnpike"));
    EXPECT_EQ(Control<QLabel>(*m_main, "PlayersOn_Label")->text(), QStringLiteral("3"));
    EXPECT_EQ(Control<QLabel>(*m_main, "MaxPlayers_Label")->text(), QStringLiteral(" / ?"));
    // Without a known maximum the bar has no scale, so both its maximum and its value are 0 even
    // with three players on the server.
    EXPECT_EQ(Control<ui::GradientBar>(*m_main, "PlayersPB")->maximum(), 0);
    EXPECT_EQ(Control<ui::GradientBar>(*m_main, "PlayersPB")->value(), 0);
    EXPECT_TRUE(Control<QLabel>(*m_main, "PassProt_Image")->isHidden());
    EXPECT_EQ(Players(*m_main).cell(3, PlayerTableModel::NameCol), "Three");
    EXPECT_TRUE(InfoTimer(*m_main).isActive());
    EXPECT_TRUE(m_dialogs.shown.isEmpty());

    // It comes back with the next answer that has it.
    server.variables = sim::DefaultVariables("ut4_turnpike", 12, true);
    // The players are unchanged, so the bar's return to 3 of 12 comes from the maximum alone.
    pollOnce();
    EXPECT_EQ(Control<QLabel>(*m_main, "MaxPlayers_Label")->text(), QStringLiteral(" / 12"));
    EXPECT_EQ(Control<ui::GradientBar>(*m_main, "PlayersPB")->maximum(), 12);
    EXPECT_EQ(Control<ui::GradientBar>(*m_main, "PlayersPB")->value(), 3);
    EXPECT_FALSE(Control<QLabel>(*m_main, "PassProt_Image")->isHidden());
}

// The server's words are shown as text: a map or pass flag that looks like
// markup is never read as such.
TEST_F(MainFormTest, ServerTextIsShownAsPlainText)
{
    sim::SimServer& server = startServer();
    server.variables = {
        {"sv_hostname", "Sim"}, {"mapname", "<img src=/nothing.png>"}, {"g_needpass", "<b>1</b>"}};
    // The name in the stored list looks like markup too, so text from the user's own file is held
    // to the same rule as text from the server.
    writeServers({{"<i>Sim</i>", "127.0.0.1", server.portText(), "modpass", "secret"}});
    connectWith();
    ASSERT_TRUE(WaitUntil([&] {
        return Control<QLabel>(*m_main, "MapValue_Label")->text() ==
               QLatin1String("<img src=/nothing.png>");
    }));
    // The text alone can't prove this, since QLabel::text() returns the same string in every
    // format. The format has to be checked, because QLabel's default guesses from the content and
    // would render these strings as rich text.
    for (const QLabel* label : std::initializer_list<const QLabel*>{
             Control<QLabel>(*m_main, "MapValue_Label"), Control<QLabel>(*m_main, "SvrValue_Label"),
             Control<QLabel>(*m_main, "IsPassProt_Label")}) {
        // Adds the label's name to a failure message, as the check itself is the same line for all
        // three labels.
        SCOPED_TRACE(label->objectName().toStdString());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    EXPECT_EQ(Control<QLabel>(*m_main, "SvrValue_Label")->text(), QStringLiteral("<i>Sim</i>"));
}

// Goes from a good server to one with an unusable address and back. The refusal must clear what
// the good server left on screen, and the return must bring everything back without a restart.
TEST_F(MainFormTest, ConnectValidAndInvalid)
{
    sim::SimServer& server = startServer();
    server.players = {{1, 50, "One"}};
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"},
                  {"Broken", "999.1.1.1", "27960", "m", "r"}});
    connectWith();
    ASSERT_TRUE(WaitUntil(
        [&] { return Control<QLabel>(*m_main, "PlayersOn_Label")->text() == QLatin1String("1"); }));

    // 999 is out of range for a part of an IPv4 address, so this record is refused on Connect. The
    // effects are checked right after the click, with no wait, because no network exchange is
    // involved.
    pickMainServer(1);
    QTest::mouseClick(Control<QPushButton>(*m_main, "SvrConnect_Btn"), Qt::LeftButton);
    EXPECT_EQ(
        Console(*m_main).plainText(),
        QStringLiteral(
            "The IP address for this server is not valid. Please click Tools > Manage Servers\n"
            "and revise the IP address for this server and try again."));
    EXPECT_FALSE(Control<QGroupBox>(*m_main, "Rcon_Mod_GB")->isEnabled());
    EXPECT_FALSE(Control<QLabel>(*m_main, "Extended_Label")->isEnabled());
    EXPECT_FALSE(InfoTimer(*m_main).isActive());
    for (QLabel* l : std::initializer_list<QLabel*>{Control<QLabel>(*m_main, "SvrValue_Label"),
                                                    Control<QLabel>(*m_main, "IPValue_Label"),
                                                    Control<QLabel>(*m_main, "PortValue_Label"),
                                                    Control<QLabel>(*m_main, "MapValue_Label"),
                                                    Control<QLabel>(*m_main, "MaxPlayers_Label")})
        EXPECT_TRUE(l->text().isEmpty()) << l->objectName().toStdString();
    // Row 1 still exists after clearing but is blank, so the name of the player shown before must
    // be gone.
    EXPECT_EQ(Players(*m_main).cell(1, PlayerTableModel::NameCol), "");
    EXPECT_EQ(Control<QLabel>(*m_main, "PlayersOn_Label")->text(), QStringLiteral("0"));
    EXPECT_EQ(Control<ui::GradientBar>(*m_main, "PlayersPB")->value(), 0);

    pickMainServer(0);
    QTest::mouseClick(Control<QPushButton>(*m_main, "SvrConnect_Btn"), Qt::LeftButton);
    EXPECT_TRUE(Control<QGroupBox>(*m_main, "Rcon_Mod_GB")->isEnabled());
    // The timer isn't held in this test, because the last wait depends on a real tick. At the 2500
    // ms interval the first test expects, its 6000 ms leave room for two ticks.
    EXPECT_TRUE(InfoTimer(*m_main).isActive());
    EXPECT_EQ(Control<QLabel>(*m_main, "SvrValue_Label")->text(), QStringLiteral("Sim"));
    EXPECT_EQ(Control<QLabel>(*m_main, "PortValue_Label")->text(),
              QString::fromLatin1(server.portText()));
    EXPECT_TRUE(Console(*m_main).plainText().isEmpty());
    // The next tick refreshes the table.
    ASSERT_TRUE(WaitUntil(
        [&] { return Control<QLabel>(*m_main, "PlayersOn_Label")->text() == QLatin1String("1"); },
        6000));
}

// Picking a server changes the edit boxes and the current record only; the connection stays where
// it was until Connect is clicked. What each simulated server received shows where the commands
// really went.
TEST_F(MainFormTest, ServerSwitchChangesTheTargetOnlyOnConnect)
{
    sim::SimServer& first = startServer();
    sim::SimServer& second = startServer();
    // The passwords differ, so a command sent with the wrong record's password would show in the
    // packet, not just one sent to the wrong port.
    second.rconPassword = "other";
    writeServers({{"First", "127.0.0.1", first.portText(), "modpass", "secret"},
                  {"Second", "127.0.0.1", second.portText(), "m2", "other"}});
    connectWith();
    pickMainServer(1);
    EXPECT_EQ(Control<QLineEdit>(*m_main, "SvrIP_Edit2")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Control<QLineEdit>(*m_main, "SvrPort_Edit2")->text(),
              QString::fromLatin1(second.portText()));
    EXPECT_EQ(ui::App().servers.current().RconPass, "other");
    // The record holds the real password, "other", while the box shows only the marks that stand
    // for a stored one.
    EXPECT_EQ(Control<QLineEdit>(*m_main, "SvrRconPass_Edit2")->text(), kStoredPasswordMarks);
    EXPECT_EQ(Control<QLabel>(*m_main, "PortValue_Label")->text(),
              QString::fromLatin1(first.portText()));
    QTest::mouseClick(Control<QPushButton>(*m_main, "StatusBtn"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !commandsSeenBy(first).isEmpty(); }));
    // The current record is already the second server's, yet both the target and the password of
    // the command are still the first's.
    EXPECT_EQ(commandsSeenBy(first), QByteArrayList{"rcon secret status"});
    EXPECT_TRUE(commandsSeenBy(second).isEmpty());

    // The first command has to finish before Connect, so that this test doesn't run into the case
    // of a connection dropped with a command pending.
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    QTest::mouseClick(Control<QPushButton>(*m_main, "SvrConnect_Btn"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(*m_main, "StatusBtn"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !commandsSeenBy(second).isEmpty(); }));
    EXPECT_EQ(commandsSeenBy(second), QByteArrayList{"rcon other status"});
    // Still the single command from before the switch, so nothing was sent to both servers.
    EXPECT_EQ(commandsSeenBy(first).size(), 1);
}

TEST_F(MainFormTest, CommandGroupIsLockedWhileAnAnswerIsAwaited)
{
    sim::SimServer& server = startServer();
    // The 200 ms delay holds the answer back long enough for the locked state to be seen right
    // after the click.
    server.delayMs = 200;
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    // The answer comes late, but well within the read time-out on a busy
    // machine too.
    ui::App().settings.receiveTimeoutMs = 2000;
    connectWith();
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(QStringLiteral("status"));
    QTest::mouseClick(Control<QPushButton>(*m_main, "StatusBtn"), Qt::LeftButton);
    // These checks must directly follow the click, before the test waits on anything, or the
    // answer could already have unlocked the group.
    EXPECT_FALSE(Control<QPushButton>(*m_main, "SendBtn")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(*m_main, "KickBtn")->isEnabled());
    // The box is locked by making its line edit read-only, so that is the state to look at, not
    // isEnabled as for the buttons.
    EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->lineEdit()->isReadOnly());
    ASSERT_TRUE(WaitUntil([&] { return Control<QPushButton>(*m_main, "SendBtn")->isEnabled(); }));
    EXPECT_FALSE(Control<QComboBox>(*m_main, "rcon_mod_CB")->lineEdit()->isReadOnly());
    EXPECT_TRUE(Console(*m_main).plainText().startsWith(QLatin1String("Command: status")))
        << Console(*m_main).plainText().toStdString();
    EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty());
}

// Connects away while an answer is on its way, first to the same server and then to another.
// Reconnecting to the same server matters because the late answer then comes from the very address
// now in use, so the address alone can't tell that it is stale.
TEST_F(MainFormTest, ConnectWhileACommandIsPendingDropsItsAnswer)
{
    sim::SimServer& first = startServer();
    sim::SimServer& second = startServer();
    writeServers({{"First", "127.0.0.1", first.portText(), "modpass", "secret"},
                  {"Second", "127.0.0.1", second.portText(), "m2", "other"}});
    // Keeps automatic commands out, so the counts and the empty console below depend only on what
    // the test sends.
    ui::App().settings.statusOnConnect = false;
    connectWith();
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    first.delayMs = 100; // answers well inside the read time-out
    for (int target : {0, 1}) {
        Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(QStringLiteral("serverinfo"));
        QTest::mouseClick(Control<QPushButton>(*m_main, "SendBtn"), Qt::LeftButton);
        // Confirms that the answer is still awaited. If it had already come, the rest of the round
        // would test nothing.
        ASSERT_TRUE(Watched(*m_main).commandPending());
        // A QPointer becomes null when its object is deleted. Connect may replace the watched
        // server, so the wait below accepts either a deleted old one or one that has gone idle.
        QPointer<WatchedServer> before = &Watched(*m_main);
        pickMainServer(target); // the same server again, then another one
        QTest::mouseClick(Control<QPushButton>(*m_main, "SvrConnect_Btn"), Qt::LeftButton);
        // The server left still answers the command it was given.
        ASSERT_TRUE(
            WaitUntil([&] { return (!before || before->isIdle()) && Watched(*m_main).isIdle(); }));
        // Both rounds send to the first server, since round 0 reconnects to it and round 1 leaves
        // it only after sending. It has therefore seen 1 command after round 0 and 2 after round
        // 1.
        EXPECT_EQ(commandsSeenBy(first).size(), target + 1);
        // The answer came, for a connection that is gone: the new console
        // stays empty.
        EXPECT_EQ(Console(*m_main).plainText(), QString()) << target;
        EXPECT_TRUE(m_dialogs.shown.isEmpty());
    }
    EXPECT_EQ(Control<QLabel>(*m_main, "SvrValue_Label")->text(), QStringLiteral("Second"));
}

// Three failures, each with its own outcome: a time-out writes an error line and empties the
// command box, while a socket error and an unusable port open a box and leave both console and
// command as they were.
TEST_F(MainFormTest, FailedExchangeShowsAnErrorAndKeepsConsoleAndCommand)
{
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"},
                  {"Bad port", "127.0.0.1", "27x", "modpass", "secret"}});
    connectWith();
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));

    // No answer in Rcon mode: the error line, as in Moderator mode.
    server.silent = true;
    Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(QStringLiteral("kick x"));
    QTest::mouseClick(Control<QPushButton>(*m_main, "SendBtn"), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    const QString errorLine = QStringLiteral("Error receiving information from server 127.0.0.1:") +
                              QString::fromLatin1(server.portText()) +
                              QStringLiteral(" please try again.");
    EXPECT_EQ(Console(*m_main).plainText(), errorLine + QStringLiteral("\n"));
    EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty());

    // A socket error while the answer is awaited: an error box; the console
    // and the command box stay as they were.
    const QString console = Console(*m_main).plainText();
    // A minute is far longer than the test needs, so the exchange can't end by time-out before the
    // error is raised by hand.
    ui::App().settings.receiveTimeoutMs = 60000;
    // The window is already running, so the changed setting is handed to it explicitly.
    m_main->applySettings();
    Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(QStringLiteral("kick y"));
    QTest::mouseClick(Control<QPushButton>(*m_main, "SendBtn"), Qt::LeftButton);
    // The server must have seen both "kick x" and "kick y" before the error is raised. That proves
    // the second command is out and waiting for its answer.
    ASSERT_TRUE(WaitUntil([&] { return commandsSeenBy(server).size() == 2; }));
    // Fails the exchange from inside the engine, picked out by address and port, since a real
    // socket error can't be produced at will.
    Link(*m_main).engine().failLane(QHostAddress(QHostAddress::LocalHost).toIPv4Address(),
                                    server.port(), QStringLiteral("Network error"));
    ASSERT_TRUE(WaitUntil([&] { return !m_dialogs.shown.isEmpty(); }, 5000));
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_FALSE(m_dialogs.shown[0].text.isEmpty());
    EXPECT_EQ(Console(*m_main).plainText(), console);
    EXPECT_EQ(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText(), QStringLiteral("kick y"));
    EXPECT_TRUE(Control<QPushButton>(*m_main, "SendBtn")->isEnabled());

    // A port that is no number: refused before anything is sent, the same way.
    pickMainServer(1);
    QTest::mouseClick(Control<QPushButton>(*m_main, "SvrConnect_Btn"), Qt::LeftButton);
    // Removes the box of the socket error, so the count of exactly one below belongs to the
    // refused send.
    m_dialogs.shown.clear();
    Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(QStringLiteral("kick z"));
    QTest::mouseClick(Control<QPushButton>(*m_main, "SendBtn"), Qt::LeftButton);
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(m_dialogs.shown[0].text, QStringLiteral("'27x' is not a valid integer value"));
    EXPECT_EQ(m_dialogs.shown[0].icon, ui::Dialogs::Icon::Error);
    EXPECT_EQ(Console(*m_main).plainText(), QString()); // emptied by Connect, then untouched
    EXPECT_EQ(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText(), QStringLiteral("kick z"));
    // Still the two from before: "kick z" reached no server.
    EXPECT_EQ(commandsSeenBy(server).size(), 2);
}

TEST_F(MainFormTest, PingShowsMillisecondsOfTheConnectedServerOnly)
{
    sim::SimServer& first = startServer();
    sim::SimServer& second = startServer();
    // The second record uses another loopback address, so the two servers differ by address for a
    // ping, which knows no ports.
    writeServers({{"First", "127.0.0.1", first.portText(), "modpass", "secret"},
                  {"Second", "127.0.0.2", second.portText(), "m2", "other"}});
    // The steps of connectWith are done separately here, because the spy needs the window's pinger
    // to exist and must be attached before the click, or the first reply could be missed.
    createWindows();
    QSignalSpy replies(&Pinger(*m_main), &IcmpPinger::replied);
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    // The wait ends on a reply or as soon as the pinger turns out to be unavailable. Only the lack
    // of a usable socket, or of any reply, skips the test.
    if (!WaitUntil([&] { return !replies.isEmpty() || !Pinger(*m_main).available(); }) ||
        !Pinger(*m_main).available())
        GTEST_SKIP() << "no ICMP socket for this process (CI runs as root)";
    const QRegularExpression ms(QStringLiteral("^\\d+ ms$"));
    ASSERT_TRUE(WaitUntil([&] {
        return ms.match(Control<QLabel>(*m_main, "PingValue_Label")->text()).hasMatch();
    })) << Control<QLabel>(*m_main, "PingValue_Label")->text().toStdString();
    // The second argument of replied is a tag telling which target the reply belongs to. It is
    // kept so that a late reply of the first server can be imitated later.
    const quint64 firstTag = replies.last().at(1).toULongLong();

    pickMainServer(1);
    QTest::mouseClick(Control<QPushButton>(*m_main, "SvrConnect_Btn"), Qt::LeftButton);
    // A different tag shows that the replies now belong to the second server. Without this wait
    // the old tag might be taken for the new one.
    ASSERT_TRUE(WaitUntil([&] { return replies.last().at(1).toULongLong() != firstTag; }));
    const quint64 secondTag = replies.last().at(1).toULongLong();
    // A late echo reply, or a late failed lookup, of the first server.
    emit Pinger(*m_main).replied(4321, firstTag);
    emit Pinger(*m_main).lookupFailed(QStringLiteral("Unknown Host 'x'"), firstTag);
    // The label still shows a measured time, so neither the stale 4321 nor the stale lookup
    // failure has replaced it.
    EXPECT_TRUE(ms.match(Control<QLabel>(*m_main, "PingValue_Label")->text()).hasMatch());
    EXPECT_NE(Control<QLabel>(*m_main, "PingValue_Label")->text(), QStringLiteral("4321 ms"));
    // The counter-check: the same number with the current tag is shown, so it was the tag, not the
    // value, that kept it out before.
    emit Pinger(*m_main).replied(4321, secondTag);
    EXPECT_EQ(Control<QLabel>(*m_main, "PingValue_Label")->text(), QStringLiteral("4321 ms"));
}

// The timer is checked straight after each window change, so polling has to stop and start with
// the change itself and not at some later tick.
TEST_F(MainFormTest, MinimiseStopsAndRestoreStartsPolling)
{
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    connectWith();
    ASSERT_TRUE(WaitUntil([&] { return InfoTimer(*m_main).isActive(); }));
    m_main->showMinimized();
    EXPECT_FALSE(InfoTimer(*m_main).isActive());
    m_main->showNormal();
    EXPECT_TRUE(InfoTimer(*m_main).isActive());
    EXPECT_EQ(Control<QGroupBox>(*m_main, "Players_GB")->title(),
              QStringLiteral("Live Player Info"));
}

// A query that can't even be sent stops polling without a message, whereas one that is merely
// unanswered keeps it going. The user sees only the ping value disappear.
TEST_F(MainFormTest, FailedPollIsSilentAndStopsPolling)
{
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    connectWith();
    ASSERT_TRUE(WaitUntil([&] { return InfoTimer(*m_main).isActive(); }));
    // The poll in progress must end first, or the tick made by hand below could meet a query that
    // is still pending.
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    const QString map = Control<QLabel>(*m_main, "MapValue_Label")->text();
    // A query that cannot be sent (here: a port that is no number) fails.
    auto& connection = Part<ui::ConnectionPart>(*m_main);
    // Hands the bad record straight to the connection part, without going through the list or the
    // Connect button, so the failure arises in a poll and not in a first show.
    connection.handOver(ConnectionMode::Rcon, {"Sim", "127.0.0.1", "27x", "modpass", "secret"});
    connection.InfoTimerTimer();
    ASSERT_TRUE(WaitUntil([&] { return !InfoTimer(*m_main).isActive(); }));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    EXPECT_TRUE(Control<QLabel>(*m_main, "PingValue_Label")->text().isEmpty());
    // The last known map stays on display after the failure; only the ping is cleared.
    EXPECT_EQ(Control<QLabel>(*m_main, "MapValue_Label")->text(), map);
}

TEST_F(MainFormTest, ClosingTheMainWindowClosesTheConnectWindow)
{
    sim::SimServer& server = startServer();
    writeServers({{"Sim", "127.0.0.1", server.portText(), "modpass", "secret"}});
    connectWith();
    // Uses the menu's Exit action instead of calling close, so the path from the menu to both
    // windows is covered.
    m_main->findChild<QAction*>(QStringLiteral("Exit_MI"))->trigger();
    EXPECT_FALSE(m_main->isVisible());
    EXPECT_FALSE(m_connect->isVisible());
}

} // namespace
