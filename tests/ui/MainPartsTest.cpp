// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's parts, each built alone and driven through its own slots
// and signals: the connection against the simulated server, the player
// panel, the command panel and the console panel.
#include "UiFixture.h"

#include "console/SessionLog.h"
#include "core/StatusTable.h"
#include "protocol/StatusView.h"
#include "storage/CommandHistory.h"
#include "ui/common/ElidedLabel.h"
#include "ui/main/CommandPanel.h"
#include "ui/main/CommandRecall.h"
#include "ui/main/ConnectionPart.h"
#include "ui/main/ConsoleFindDialog.h"
#include "ui/main/ConsolePanel.h"
#include "ui/main/IpInfoPanel.h"
#include "ui/main/PlayerPanel.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

namespace {

using namespace ot;
using namespace ot::ui;
using ot::test::WaitUntil;

// The simulated server on loopback and the connection part aimed at it.
class ConnectionPartTest : public ot::test::UiFixture
{
protected:
    // The players' order matters to no connection test; it only gives the simulated server
    // something to report. The server belongs to the fixture, since startServer() returns a
    // reference, so the test keeps a plain pointer and never deletes it.
    void SetUp() override
    {
        UiFixture::SetUp();
        m_server = &startServer();
        m_server->players = {{5, 40, "Alpha"}, {2, 60, "X"}};
        // Finished exchanges are collected for the whole test, so a test can check both that one
        // arrived and that a dropped one never did.
        QObject::connect(&m_part, &ConnectionPart::exchangeDone, &m_part,
                         [this](const CommandExchange& e) { m_exchanges.append(e); });
    }

    // The last field is the Rcon password, the one that ends up in the sent command: "secret"
    // gives "rcon secret say hi".
    void handOver()
    {
        m_part.handOver(ConnectionMode::Rcon,
                        {"Sim", "127.0.0.1", m_server->portText(), "modpass", "secret"});
    }

    // Returns what the server received, in order, without the status polls. Polls depend on the
    // timer, so leaving them in would make exact comparisons depend on timing. mid(4) cuts the
    // four 0xff bytes that lead each connectionless packet, leaving for example "rcon secret say
    // hi".
    QByteArrayList commands() const
    {
        QByteArrayList out;
        for (const auto& p : m_server->received())
            if (!p.data.endsWith("getstatus"))
                out.append(p.data.mid(4));
        return out;
    }

    sim::SimServer* m_server = nullptr;
    ConnectionPart m_part;
    QList<CommandExchange> m_exchanges;
};

// Follows one connection from the handover through the first status and a timer poll to a command.
// Signals checked without WaitUntil must be emitted inside the call itself; those that need the
// server's answer are waited for.
TEST_F(ConnectionPartTest, HandOverAsksStatusThenPollsAndSendsWithThePassword)
{
    QSignalSpy shown(&m_part, &ConnectionPart::serverTaken);
    QSignalSpy changed(&m_part, &ConnectionPart::serverChanged);
    QSignalSpy status(&m_part, &ConnectionPart::statusArrived);
    QSignalSpy sent(&m_part, &ConnectionPart::commandSent);
    handOver();
    ASSERT_EQ(shown.size(), 1);
    const auto taken = shown[0][0].value<ConnectedServer>();
    EXPECT_EQ(taken.ip, QByteArray("127.0.0.1"));
    EXPECT_EQ(taken.port, m_server->portText());
    EXPECT_EQ(taken.rconPass, QByteArray("secret"));
    EXPECT_EQ(changed.size(), 1);

    // The flag sent with statusArrived is true for the answer to this first query and false for
    // the timer's later poll, so a receiver can tell a new server from a refresh.
    m_part.queryFirstStatus();
    ASSERT_TRUE(WaitUntil([&] { return status.size() == 1; }));
    // The expected variables come from parsing the simulated server's own answer, so the test
    // needs no change when that server reports other variables.
    EXPECT_EQ(status[0][0].value<ServerStatus>().variables(),
              ServerStatus::parse(m_server->buildStatusAnswer()).variables());
    EXPECT_TRUE(status[0][1].toBool());
    EXPECT_TRUE(m_part.infoTimer().isActive());
    // The slot is called directly so that the test doesn't have to sit out the polling interval.
    m_part.InfoTimerTimer();
    ASSERT_TRUE(WaitUntil([&] { return status.size() == 2; }));
    EXPECT_FALSE(status[1][1].toBool());

    // The exchange keeps the bare "say hi" while the packet carries the prefix and password.
    // Comparing the whole list of commands also shows that nothing was sent twice.
    m_part.sendInMode("say hi");
    ASSERT_EQ(sent.size(), 1);
    ASSERT_TRUE(WaitUntil([&] { return m_exchanges.size() == 1; }));
    EXPECT_EQ(m_exchanges[0].command, QByteArray("say hi"));
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret say hi"});
}

// Silence is a state that one answer ends: after two unanswered polls the title carries the mark,
// and the next answered poll removes it.
TEST_F(ConnectionPartTest, TwoSilentPollsMarkTheServerUntilItAnswers)
{
    QSignalSpy silence(&m_part, &ConnectionPart::silenceChanged);
    handOver();
    m_part.startPolling();
    m_server->silent = true;
    // Each poll must run out before the next begins, hence the wait for the link to become idle
    // inside the loop.
    for (int poll = 0; poll < 2; ++poll) {
        m_part.InfoTimerTimer();
        ASSERT_TRUE(WaitUntil([&] { return m_part.watched()->isIdle(); }));
    }
    // Only the last value counts, so the test doesn't depend on how often the signal fires. The
    // check for an empty spy must come first, because last() needs at least one entry; the wait
    // further down relies on it too.
    ASSERT_FALSE(silence.isEmpty());
    EXPECT_TRUE(silence.last()[0].toBool());
    EXPECT_EQ(m_part.title(), QStringLiteral("Server Info (No answer yet)"));

    m_server->silent = false;
    m_part.InfoTimerTimer();
    ASSERT_TRUE(WaitUntil([&] { return !silence.last()[0].toBool(); }));
    EXPECT_EQ(m_part.title(), QStringLiteral("Server Info"));
}

// Changing servers must cut off work still under way: the command's exchange is never reported,
// and the slot list request is declared outdated once so that whoever waits for it can let go.
TEST_F(ConnectionPartTest, ConnectDropsTheAnswersOfTheServerBefore)
{
    handOver();
    // The delay keeps both the command and the list request unanswered when connectTo() runs; with
    // an instant answer there might be nothing left to drop.
    m_server->delayMs = 150;
    m_part.sendInMode("status");
    QSignalSpy detailsOutdated(&m_part, &ConnectionPart::detailsOutdated);
    m_part.requestDetails("players", 1);
    QSignalSpy connected(&m_part, &ConnectionPart::connected);
    QSignalSpy changed(&m_part, &ConnectionPart::serverChanged);
    ServerRecord other;
    other.IP = "127.0.0.1";
    // Same address and port as before, so late answers can't be told apart by their sender. They
    // have to be dropped because the connection changed.
    other.Port = m_server->portText();
    other.RconPass = "secret";
    other.ServerName = "Other";
    m_part.connectTo(other);
    EXPECT_EQ(connected.size(), 1);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(m_part.SvrValue_Label->text(), QStringLiteral("Other"));
    ASSERT_TRUE(WaitUntil([&] { return m_part.watched()->isIdle(); }));
    EXPECT_TRUE(m_exchanges.isEmpty());
    EXPECT_EQ(detailsOutdated.size(), 1);

    // An address that is no dotted quad: nothing is polled or sent.
    QSignalSpy refused(&m_part, &ConnectionPart::connectRefused);
    // This fails twice over: it has three parts instead of four, and 300 is above 255. The refusal
    // also leaves the timer off and the address label empty, rather than falling back to the
    // server before.
    other.IP = "300.1.2";
    m_part.connectTo(other);
    EXPECT_EQ(refused.size(), 1);
    EXPECT_FALSE(m_part.infoTimer().isActive());
    EXPECT_TRUE(m_part.IPValue_Label->text().isEmpty());
}

// The caller picks the number and gets it back with the answer or the failure, which lets the
// player panel match a list to the request that asked for it.
TEST_F(ConnectionPartTest, SlotListRequestsAnswerWithTheirNumber)
{
    handOver();
    QList<quint64> answered;
    QObject::connect(&m_part, &ConnectionPart::detailsAnswered, &m_part,
                     [&](const CommandExchange& e, quint64 number) {
                         // The list is compared by its end because the reply carries a header in
                         // front of it.
                         EXPECT_TRUE(e.reply.endsWith(m_server->playersAnswer()));
                         answered.append(number);
                     });
    m_part.requestDetails("players", 7);
    // The flag is set as soon as the request is made and cleared once it is answered. The player
    // panel reads the same flag to decide whether it may ask for a list.
    EXPECT_TRUE(m_part.linkState().backgroundPending);
    ASSERT_TRUE(WaitUntil([&] { return answered == QList<quint64>{7}; }));
    EXPECT_FALSE(m_part.linkState().backgroundPending);

    // A request that cannot be queued says so at once.
    QSignalSpy unsent(&m_part, &ConnectionPart::detailsUnsent);
    // "27x" is no port number, so nothing can be queued. The failure is emitted inside
    // requestDetails(), which is why it is checked without waiting, and it carries the caller's 8.
    m_part.handOver(ConnectionMode::Rcon, {"Sim", "127.0.0.1", "27x", "", ""});
    m_part.requestDetails("players", 8);
    ASSERT_EQ(unsent.size(), 1);
    EXPECT_EQ(unsent[0][0].toULongLong(), 8u);
}

// The player panel alone; the table is filled from the simulated server's
// answers as the window's status view would.
class PlayerPanelTest : public ot::test::UiFixture
{
protected:
    // Passes on only what the player panel shows, the player count, maximum and bar; the remaining
    // setters do nothing. It holds the panel by reference and must not outlive it.
    struct TableView final : StatusView
    {
        explicit TableView(PlayerPanel& p) : panel(p) {}
        void setMapText(const QByteArray&) override {}
        void setPassFlagText(const QByteArray&) override {}
        void setMaxPlayersText(const QByteArray& t) override { panel.setMaxPlayersText(t); }
        void setBarMaximum(int m) override { panel.setBarMaximum(m); }
        void setPlayerCountText(const QByteArray& t) override { panel.setPlayerCountText(t); }
        void setPadlockVisible(bool) override {}
        void setBarPosition(int p) override { panel.setBarPosition(p); }
        PlayerPanel& panel;
    };

    void SetUp() override
    {
        UiFixture::SetUp();
        // The link state is handed over as a callback, so a test that changes m_link is seen the
        // next time the panel asks.
        m_panel.setLinkState([this] { return m_link; });
        showPlayers({{5, 40, "Alpha"}, {2, 60, "X"}});
    }

    // Takes the players the whole way of a real answer: the simulated server writes the status
    // text, ServerStatus parses it, ApplyStatusReply() fills the panel's table and statusApplied()
    // tells the panel. The table must be filled before that last call.
    void showPlayers(QList<sim::SimPlayer> players)
    {
        m_server.players = std::move(players);
        TableView view(m_panel);
        const ServerStatus status = ServerStatus::parse(m_server.buildStatusAnswer());
        ApplyStatusReply(status, false, view, m_panel.statusTable());
        QByteArrayList sentNames;
        for (const ServerStatus::Player& p : status.players())
            sentNames.append(p.sentName);
        m_panel.statusApplied(sentNames);
    }

    // findChild() returns null for an unknown name, so the name must match the action's object
    // name exactly.
    QAction* entry(const char* name) const
    {
        return m_panel.UserPopup->findChild<QAction*>(QLatin1String(name));
    }

    // The menu opened on grid row `row` (1 the first player).
    void openMenuOn(int row)
    {
        // Grid rows count from 1 and model rows from 0: openMenuOn(2) selects model row 1, which
        // is "X" in the list SetUp() shows.
        m_panel.PlayersGrid->selectionModel()->setCurrentIndex(
            m_panel.players().index(row - 1, PlayerTableModel::NameCol),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Emitting the signal by hand runs the menu's preparation without putting a popup on
        // screen.
        emit m_panel.UserPopup->aboutToShow();
    }

    sim::SimServer m_server; // not started: only its answers are used
    // Declared before m_panel and so destroyed after it, because the panel's callback reads it.
    LinkState m_link{true, false, false};
    PlayerPanel m_panel;
};

// An action belongs to the player picked, not to a row. In the list that arrives meanwhile row 2
// is "Alpha", so acting by row would kick the wrong player.
TEST_F(PlayerPanelTest, MenuActsOnThePlayerItOpenedOnAndHoldsTheList)
{
    QSignalSpy typed(&m_panel, &PlayerPanel::commandTyped);
    openMenuOn(2);
    EXPECT_EQ(m_panel.title(), QStringLiteral("Live Player Info (Paused)"));
    EXPECT_EQ(entry("Actions1")->text(), QStringLiteral("          - Actions: X -"));
    // The server's list changes under the open menu: the list holds still
    // and the action keeps its player.
    showPlayers({{2, 60, "X"}, {5, 40, "Alpha"}, {1, 1, "Y"}});
    EXPECT_EQ(m_panel.playerNames(), (QByteArrayList{"Alpha", "X"}));
    entry("KickPlayer1")->trigger();
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(typed[0][0].toByteArray(), QByteArray("kick \"X\""));
    // Live again, the list shows the latest answer.
    EXPECT_EQ(m_panel.title(), QStringLiteral("Live Player Info"));
    // The answer that came during the pause was held back, not lost: it appears once the action
    // has run, without another poll.
    EXPECT_EQ(m_panel.playerNames(), (QByteArrayList{"X", "Alpha", "Y"}));

    m_panel.setServerSilent(true);
    EXPECT_EQ(m_panel.title(), QStringLiteral("Live Player Info (Not responding)"));
    // A click in the grid pauses the list as well, and the paused title takes precedence over the
    // one for a silent server.
    m_panel.PlayersGridClick();
    EXPECT_EQ(m_panel.title(), QStringLiteral("Live Player Info (Paused)"));
}

// With slots on, a command names a slot, and the slot must come from a list requested after the
// pick, since an older one may show another player there. The panel therefore holds the action
// until such a list arrives.
TEST_F(PlayerPanelTest, WithSlotsAnActionWaitsForAListAskedAfterIt)
{
    App().settings.playerSlots = true;
    // Only playersAnswer() uses these entries, as showPlayers() isn't called again. The panel
    // still shows the list from SetUp(), with "X" in row 2; its slot 4 is what turns the action
    // into "slap 4".
    m_server.players = {{5, 40, "Alpha", -1}, {2, 60, "X", 4}};
    QSignalSpy requested(&m_panel, &PlayerPanel::detailsRequested);
    QSignalSpy typed(&m_panel, &PlayerPanel::commandTyped);
    openMenuOn(2);
    entry("SlapPlayer1")->trigger();
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested[0][0].toByteArray(), QByteArray("players"));
    EXPECT_TRUE(typed.isEmpty());
    // A list asked for before the pick settles nothing; its own does.
    const quint64 number = requested[0][1].toULongLong();
    CommandExchange answer;
    answer.command = "players";
    answer.reply = "\xff\xff\xff\xffprint\n" + m_server.playersAnswer();
    // Both calls pass the same text, so the number alone decides. One below the requested number
    // stands for a list asked for earlier.
    m_panel.onDetailsAnswer(answer, number - 1);
    EXPECT_TRUE(typed.isEmpty());
    // The action still waits: another list is asked for.
    ASSERT_EQ(requested.size(), 2);
    // The first request's number is enough although a second request is already out: that list too
    // was asked for after the pick.
    m_panel.onDetailsAnswer(answer, number);
    ASSERT_EQ(typed.size(), 1);
    EXPECT_EQ(typed[0][0].toByteArray(), QByteArray("slap 4"));
    EXPECT_TRUE(m_panel.players().detailsShown());
    EXPECT_TRUE(m_panel.detailsCurrent());

    // A busy link takes no request: the action waits for the next list.
    m_link.backgroundPending = true;
    openMenuOn(2);
    entry("KickPlayer1")->trigger();
    EXPECT_EQ(requested.size(), 2);
    // The connection changes first: the waiting action is refused, not sent.
    m_panel.resetDetails();
    EXPECT_EQ(typed.size(), 1);
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_TRUE(m_dialogs.shown[0].text.contains(QStringLiteral("Kick User: X")));
    EXPECT_FALSE(m_panel.players().detailsShown());
}

// The command panel alone in Rcon mode.
class CommandPanelTest : public ot::test::UiFixture
{
protected:
    // The mode is set before the box is filled because the command list depends on it. If the
    // ASSERT fails here, GoogleTest skips the test body.
    void SetUp() override
    {
        UiFixture::SetUp();
        m_panel.setMode(ConnectionMode::Rcon);
        m_panel.setServer({"Sim", "127.0.0.1", "27960", ConnectionMode::Rcon, {}, {}});
        ASSERT_TRUE(m_panel.fillCommandBox().ok());
    }

    // Built together with the test object, before SetUp() runs, so its constructor can't rely on
    // anything SetUp() prepares.
    CommandPanel m_panel;
};

// The test plays the connection's part: sendRequested asks for sending, commandSent() records the
// command in the server's history, and exchangeFinished() empties the box. Up then brings the
// recorded command back.
TEST_F(CommandPanelTest, SendHandsTheTextOnAndKeepsItsHistory)
{
    QSignalSpy requested(&m_panel, &CommandPanel::sendRequested);
    m_panel.sendAsTyped(QStringLiteral("say hello"));
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested[0][0].toByteArray(), QByteArray("say hello"));
    // The box stays as typed until the exchange ends.
    EXPECT_EQ(m_panel.rcon_mod_CB->currentText(), QStringLiteral("say hello"));
    m_panel.commandSent("say hello");
    EXPECT_EQ(App().history.entries(m_panel.historyKey()), QByteArrayList{"say hello"});
    EXPECT_EQ(m_panel.historyKey(), CommandHistory::serverKey("127.0.0.1", "27960"));
    m_panel.exchangeFinished();
    EXPECT_TRUE(m_panel.rcon_mod_CB->currentText().isEmpty());
    QTest::keyClick(m_panel.rcon_mod_CB->lineEdit(), Qt::Key_Up);
    EXPECT_EQ(m_panel.rcon_mod_CB->currentText(), QStringLiteral("say hello"));

    // Commands that stay here: a hidden phrase and TrackIP without a service.
    QSignalSpy hidden(&m_panel, &CommandPanel::hiddenPhraseEntered);
    QSignalSpy local(&m_panel, &CommandPanel::localCommandShown);
    QSignalSpy note(&m_panel, &CommandPanel::noteShown);
    m_panel.sendAsTyped(QStringLiteral("dunfe glorp"));
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden[0][0].toInt(), 1);
    // With no lookup service set, the command is still shown locally, along with one note.
    m_panel.sendAsTyped(QStringLiteral("TrackIP 10.0.0.1"));
    ASSERT_EQ(local.size(), 1);
    EXPECT_EQ(local[0][0].toByteArray(), QByteArray("TrackIP 10.0.0.1"));
    EXPECT_EQ(note.size(), 1);
    // The one request is still "say hello": neither the phrase nor TrackIP went to the server.
    EXPECT_EQ(requested.size(), 1);
}

// While the link is busy neither Return nor the button may send, but the text stays in the box and
// can go out once the link is free.
TEST_F(CommandPanelTest, BusyLinkLocksTheBoxAndModeChangesTheList)
{
    QSignalSpy requested(&m_panel, &CommandPanel::sendRequested);
    m_panel.setLinkBusy(true);
    EXPECT_TRUE(m_panel.rcon_mod_CB->lineEdit()->isReadOnly());
    EXPECT_FALSE(m_panel.SendBtn->isEnabled());
    // Read-only stops typing, not setEditText(), so the box holds a sendable command when Return
    // is pressed. An empty box would prove nothing about the lock.
    m_panel.rcon_mod_CB->setEditText(QStringLiteral("status"));
    QTest::keyClick(m_panel.rcon_mod_CB->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(requested.isEmpty());
    m_panel.setLinkBusy(false);
    EXPECT_FALSE(m_panel.rcon_mod_CB->lineEdit()->isReadOnly());
    QTest::mouseClick(m_panel.SendBtn, Qt::LeftButton);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested[0][0].toByteArray(), QByteArray("status"));

    // The two lists are compared with each other rather than with fixed counts, so commands can be
    // added. They must still differ in length for this check to hold.
    const int rconCommands = m_panel.rcon_mod_CB->count();
    m_panel.setMode(ConnectionMode::Moderator);
    ASSERT_TRUE(m_panel.fillCommandBox().ok());
    EXPECT_EQ(m_panel.modeText(), QStringLiteral("/mod"));
    EXPECT_EQ(m_panel.title(), QStringLiteral("Mod Control Panel"));
    // isHidden() reads the button's own flag. isVisible() would be false for any child of a panel
    // that isn't on screen, whatever the mode.
    EXPECT_TRUE(m_panel.BanUser_Btn->isHidden());
    EXPECT_NE(m_panel.rcon_mod_CB->count(), rconCommands);
    // TrackIP is Rcon mode's: in Moderator mode it goes to the server.
    m_panel.sendAsTyped(QStringLiteral("TrackIP 10.0.0.1"));
    EXPECT_EQ(requested.last()[0].toByteArray(), QByteArray("TrackIP 10.0.0.1"));
}

// The console panel alone.
class ConsolePanelTest : public ot::test::UiFixture
{
protected:
    ConsolePanel m_panel;
};

// One finished exchange feeds three places: the console text, the session log on disk and, for a
// variable list, the names passed on through variablesNamed.
TEST_F(ConsolePanelTest, ExchangesGoToTheConsoleAndTheSessionLog)
{
    QSignalSpy variables(&m_panel, &ConsolePanel::variablesNamed);
    m_panel.setServer({"Sim", "127.0.0.1", "27960", ConnectionMode::Rcon, {}, {}});
    CommandExchange exchange;
    exchange.command = "cvarlist";
    exchange.ip = "127.0.0.1";
    exchange.port = "27960";
    // A cut-down cvarlist reply: flags, name and quoted value on each line, then a total. From the
    // second line the name passed on is "g_gametype".
    exchange.reply = "S     sv_hostname \"Sim\"\nA     g_gametype \"4\"\n2 total cvars\n";
    exchange.outcome = ReplyOutcome::Complete;
    m_panel.showExchange(exchange);
    EXPECT_TRUE(m_panel.console().plainText().contains(QStringLiteral("g_gametype")));
    ASSERT_EQ(variables.size(), 1);
    EXPECT_TRUE(variables[0][0].value<QByteArrayList>().contains("g_gametype"));
    // The log is found by address, port and day, so the exchange's address and port must match the
    // ones asked for here.
    QFile log(SessionLog::filePath("127.0.0.1", "27960", QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("cvarlist"));
    EXPECT_TRUE(logged.contains("g_gametype"));
}

// The search goes forward from its last position and doesn't wrap round; saving writes the console
// text as it stands at that moment.
TEST_F(ConsolePanelTest, FindWalksTheMatchesAndSaveWritesTheText)
{
    m_panel.console().appendText("one map two map");
    m_panel.Console_Find_IamgeClick();
    m_panel.findDialog()->FindText_Edit->setText(QStringLiteral("map"));
    m_panel.FDFind();
    // The position is one past the start of the match, counted from 0: the two "map" start at 4
    // and 12, giving 5 and 13.
    EXPECT_EQ(m_panel.consoleSearchPosition(), 5);
    EXPECT_EQ(m_panel.ConsoleRE->textCursor().selectedText(), QStringLiteral("map"));
    m_panel.FDFind();
    EXPECT_EQ(m_panel.consoleSearchPosition(), 13);
    // No third match exists, so a message is shown and the position stays at 13.
    m_panel.FDFind();
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_panel.consoleSearchPosition(), 13);

    const QString path = m_dir.path() + QStringLiteral("/saved.log");
    // The file dialog's answer must be queued before the click that asks for it.
    m_dialogs.fileAnswers.push_back(path);
    m_panel.Console_Savelog_ImageClick();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The text is compared whole: no newline is added, and the "saved to" line reaches the console
    // only after the file is written.
    EXPECT_EQ(saved.readAll(), QByteArray("one map two map"));
    EXPECT_TRUE(m_panel.console().plainText().contains(QStringLiteral("Console log saved to: ")));

    QSignalSpy none(&m_panel, &ConsolePanel::variablesNamed);
    // A lookup result opens its own panel and is no exchange, so no variable names are sent out.
    m_panel.showLookup(QStringLiteral("<b>Somewhere</b>"));
    EXPECT_FALSE(m_panel.IPInfo_Panel->isHidden());
    EXPECT_EQ(m_panel.IPInfo_Label->text(), QStringLiteral("<b>Somewhere</b>"));
    EXPECT_TRUE(none.isEmpty());
}

} // namespace
