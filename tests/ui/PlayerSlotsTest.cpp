// SPDX-License-Identifier: GPL-3.0-or-later
// Player slots in Rcon mode against the simulated server: the background
// slot list, the columns it fills and the player actions that use it.
#include "ConnectedFixture.h"

#include "protocol/PlayerTableModel.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTextEdit>

using namespace ot;
using namespace ot::test;

namespace {

class PlayerSlotsTest : public ConnectedFixture
{
protected:
    // Connects in Rcon mode with player slots on and waits for the list.
    void connectWithSlots(QList<sim::SimPlayer> players)
    {
        ui::App().settings.playerSlots = true;
        m_server = &startServer();
        m_server->players = std::move(players);
        connectIn();
    }

    bool asked(const QByteArray& command) const
    {
        return commands().contains("rcon secret " + command);
    }

    // Waits for the slot list to be merged and current.
    ::testing::AssertionResult waitForDetails()
    {
        if (!WaitUntil([&] {
                return Players(*m_main).detailsShown() &&
                       Part<ui::PlayerPanel>(*m_main).detailsCurrent() && Watched(*m_main).isIdle();
            }))
            return ::testing::AssertionFailure() << "no current slot list";
        return ::testing::AssertionSuccess();
    }

    // The player menu entry on a grid row (model row), as the user picks it:
    // the row made current, the menu opened on it, the entry picked.
    void menuOnRow(int row, const char* entry)
    {
        Control<QTableView>(*m_main, "PlayersGrid")
            ->selectionModel()
            ->setCurrentIndex(Players(*m_main).index(row, PlayerTableModel::NameCol),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Part<ui::PlayerPanel>(*m_main).PlayersGridClick();
        Control<QMenu>(*m_main, "UserPopup")
            ->popup(Control<QTableView>(*m_main, "PlayersGrid")->mapToGlobal(QPoint(5, 5)));
        Control<QMenu>(*m_main, "UserPopup")->findChild<QAction*>(QLatin1String(entry))->trigger();
        Control<QMenu>(*m_main, "UserPopup")->hide();
    }

    QByteArray lastCommand() const { return commands().isEmpty() ? "" : commands().last(); }
};

TEST_F(PlayerSlotsTest, KickOfABlankAndColouredNameSendsTheSlot)
{
    connectWithSlots({{5, 40, "^1Alpha ^7Beta", 4, "RED"}, {2, 60, "X", 9, "BLUE"}});
    ASSERT_TRUE(waitForDetails());
    // The background request is the server's own slot list, and it leaves no
    // trace in the console.
    EXPECT_TRUE(asked("players"));
    EXPECT_TRUE(Control<QTextEdit>(*m_main, "ConsoleRE")->toPlainText().trimmed().isEmpty());
    const PlayerTableModel& table = Players(*m_main);
    EXPECT_EQ(table.cell(1, PlayerTableModel::NameCol), "Alpha Beta");
    EXPECT_EQ(table.rowDetail(1).slot, "4");
    EXPECT_EQ(table.rowDetail(1).team, "RED");
    EXPECT_EQ(table.rowDetail(1).ip, "127.0.0.14");
    EXPECT_EQ(table.headerData(table.detailColumn(PlayerTableModel::SlotDetail), Qt::Horizontal)
                  .toString(),
              QStringLiteral("Slot"));

    // Each action asks for the list once more and takes the slot from it.
    const qsizetype before = commands().size();
    menuOnRow(0, "KickPlayer1");
    ASSERT_TRUE(waitForCommands(before + 2));
    EXPECT_EQ(commands().mid(before),
              (QByteArrayList{"rcon secret players", "rcon secret kick 4"}));
    menuOnRow(1, "MoveToBlueTeam1");
    ASSERT_TRUE(waitForCommands(before + 4));
    EXPECT_EQ(lastCommand(), "rcon secret forceteam 9 blue");
}

TEST_F(PlayerSlotsTest, SharedNameAsksWhichSlotListingSlotAndAddress)
{
    connectWithSlots({{1, 40, "Twin", 2}, {3, 50, "Twin", 5}, {0, 10, "Solo", 7}});
    ASSERT_TRUE(waitForDetails());
    EXPECT_EQ(Players(*m_main).rowDetail(1).slot, "2/5");
    m_dialogs.inputAnswers = {QStringLiteral("5"), std::nullopt};
    const qsizetype before = commands().size();
    menuOnRow(0, "SlapPlayer1");
    ASSERT_TRUE(waitForCommands(before + 2));
    EXPECT_EQ(lastCommand(), "rcon secret slap 5");
    ASSERT_FALSE(m_dialogs.shown.isEmpty());
    const QString prompt = m_dialogs.shown.last().text;
    EXPECT_TRUE(prompt.contains(QStringLiteral("2  (127.0.0.12:27960)"))) << prompt.toStdString();
    EXPECT_TRUE(prompt.contains(QStringLiteral("5  (127.0.0.15:27960)"))) << prompt.toStdString();

    // Cancelled: nothing goes out but the list's request.
    const qsizetype asked = commands().size();
    menuOnRow(0, "KickPlayer1");
    ASSERT_TRUE(WaitUntil([&] { return m_dialogs.shown.size() == 2; }));
    settle();
    EXPECT_EQ(commands().mid(asked), QByteArrayList{"rcon secret players"});
}

TEST_F(PlayerSlotsTest, FallsBackToTheEngineStatusAndAsksItAtTheAction)
{
    connectWithSlots({{5, 40, "Alpha Beta", 6}, {2, 60, "X", 1}});
    m_server->answersPlayers = false;
    Part<ui::PlayerPanel>(*m_main).RefreshDetailsClick();
    ASSERT_TRUE(WaitUntil([&] { return asked("status") && Watched(*m_main).isIdle(); }));
    ASSERT_TRUE(waitForDetails());
    EXPECT_EQ(Players(*m_main).rowDetail(1).slot, "6");

    // The action asks the engine's list again, not the one it knows fails.
    const qsizetype before = commands().size();
    menuOnRow(0, "KickPlayer1");
    ASSERT_TRUE(waitForCommands(before + 2));
    EXPECT_EQ(commands().mid(before), (QByteArrayList{"rcon secret status", "rcon secret kick 6"}));
}

TEST_F(PlayerSlotsTest, OpeningTheMenuAsksNothingAndThePickedActionWaitsForAFreshList)
{
    connectWithSlots({{5, 40, "^1Alpha ^7Beta", 4}, {2, 60, "X", 9}});
    ASSERT_TRUE(waitForDetails());
    ASSERT_TRUE(WaitUntil([&] { return !Part<ui::PlayerPanel>(*m_main).detailsCurrent(); }));
    const qsizetype before = commands().size();
    Control<QTableView>(*m_main, "PlayersGrid")
        ->selectionModel()
        ->setCurrentIndex(Players(*m_main).index(0, PlayerTableModel::NameCol),
                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Control<QMenu>(*m_main, "UserPopup")
        ->popup(Control<QTableView>(*m_main, "PlayersGrid")->mapToGlobal(QPoint(5, 5)));
    settle();
    EXPECT_EQ(commands().size(), before);
    // Picked now: the kick waits for the list it asks for.
    Control<QMenu>(*m_main, "UserPopup")
        ->findChild<QAction*>(QStringLiteral("KickPlayer1"))
        ->trigger();
    Control<QMenu>(*m_main, "UserPopup")->hide();
    ASSERT_TRUE(Watched(*m_main).backgroundPending());
    ASSERT_TRUE(waitForCommands(before + 2));
    EXPECT_EQ(commands().at(before), "rcon secret players");
    EXPECT_EQ(commands().at(before + 1), "rcon secret kick 4");
}

TEST_F(PlayerSlotsTest, ServerAnsweringNeitherKeepsTheQuotedName)
{
    ui::App().settings.playerSlots = true;
    m_server = &startServer();
    m_server->players = {{5, 40, "Alpha Beta"}};
    m_server->commandHandler = [](const QByteArray&, const QByteArray& command) {
        return "unknown command: " + command + '\n';
    };
    connectIn();
    ASSERT_TRUE(WaitUntil([&] { return asked("status") && Watched(*m_main).isIdle(); }));
    EXPECT_TRUE(asked("players"));
    EXPECT_FALSE(Players(*m_main).detailsShown());
    m_dialogs.shown.clear();
    const qsizetype before = commands().size();
    menuOnRow(0, "KickPlayer1");
    ASSERT_TRUE(waitForCommands(before + 1));
    EXPECT_EQ(lastCommand(), "rcon secret kick \"Alpha Beta\"");
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

// A name the engine would read as another player (empty after cleaning, all
// digits, cleaned of colour codes) never goes out: the action takes the slot
// from a list asked for after the pick, even with slots not asked for on
// their own, while a plain name still goes out quoted at once.
TEST_F(PlayerSlotsTest, NamesReadAsAnotherPlayerGoBySlot)
{
    ui::App().settings.playerSlots = false;
    m_server = &startServer();
    m_server->players = {
        {1, 10, "Bot0", 0}, {5, 40, "^^77", 4}, {2, 20, "123", 6}, {3, 30, "^2Green", 7}};
    connectIn();
    ASSERT_TRUE(WaitUntil([&] { return Players(*m_main).gridRowCount() == 5; }));
    EXPECT_EQ(Players(*m_main).cell(2, PlayerTableModel::NameCol), "");
    const struct
    {
        int row;
        QByteArrayList sent;
    } cases[] = {
        {1, {"rcon secret players", "rcon secret kick 4"}},
        {2, {"rcon secret players", "rcon secret kick 6"}},
        {3, {"rcon secret players", "rcon secret kick 7"}},
        {0, {"rcon secret kick \"Bot0\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const qsizetype before = commands().size();
        menuOnRow(c.row, "KickPlayer1");
        ASSERT_TRUE(waitForCommands(before + c.sent.size()));
        settle();
        EXPECT_EQ(commands().mid(before), c.sent);
    }
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
    // The lists asked for to act show no columns the setting did not ask for.
    EXPECT_FALSE(Players(*m_main).detailsShown());
}

// Where no slot list can be had (a server that answers neither list, or
// Moderator mode), such a name is refused with a message and nothing goes
// out; so is the blank row of an empty server, which holds nobody.
class PlayerNamesWithoutSlotsTest : public PlayerSlotsTest,
                                    public ::testing::WithParamInterface<bool>
{
};

TEST_P(PlayerNamesWithoutSlotsTest, NamesReadAsAnotherPlayerAndTheBlankRowAreRefused)
{
    ui::App().settings.playerSlots = true;
    m_server = &startServer();
    m_server->players = {{5, 40, "^^77", 4}, {2, 20, "Plain", 6}};
    m_server->commandHandler = [](const QByteArray&, const QByteArray& command) {
        return "unknown command: " + command + '\n';
    };
    connectInMode(GetParam());
    ASSERT_TRUE(WaitUntil(
        [&] { return Players(*m_main).gridRowCount() == 3 && Watched(*m_main).isIdle(); }));
    const auto kicksSince = [&](qsizetype from) {
        QByteArrayList kicks;
        for (const QByteArray& c : commands().mid(from))
            if (c.contains(" kick"))
                kicks.append(c);
        return kicks;
    };
    m_dialogs.shown.clear();
    const qsizetype before = commands().size();
    menuOnRow(0, "KickPlayer1");
    ASSERT_TRUE(WaitUntil([&] { return !m_dialogs.shown.isEmpty(); }));
    settle();
    EXPECT_TRUE(kicksSince(before).isEmpty()) << kicksSince(before).join(' ').toStdString();
    EXPECT_TRUE(m_dialogs.shown.last().text.contains(QStringLiteral("nothing was sent")));
    // The plain name still goes out.
    menuOnRow(1, "KickPlayer1");
    ASSERT_TRUE(WaitUntil([&] { return lastCommand().endsWith("kick \"Plain\""); }));

    // Every player gone: the blank row is nobody.
    m_server->players.clear();
    ASSERT_TRUE(
        WaitUntil([&] { return Players(*m_main).cell(1, PlayerTableModel::ScoreCol).isEmpty(); }));
    m_dialogs.shown.clear();
    const qsizetype empty = commands().size();
    menuOnRow(0, "KickPlayer1");
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_TRUE(m_dialogs.shown.last().text.contains(QStringLiteral("no player on that row")));
    settle();
    EXPECT_TRUE(kicksSince(empty).isEmpty()) << kicksSince(empty).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(RconAndModerator, PlayerNamesWithoutSlotsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "RconNoListAnswered" : "Moderator";
                         });

TEST_F(PlayerSlotsTest, NeverInModeratorMode)
{
    m_server = &startServer();
    m_server->players = {{5, 40, "Alpha Beta"}};
    connectInMode(false);
    ui::App().settings.playerSlots = true;
    Part<ui::PlayerPanel>(*m_main).RefreshDetailsClick();
    RunFor(3000);
    EXPECT_FALSE(Players(*m_main).detailsShown());
    for (const QByteArray& c : commands())
        EXPECT_FALSE(c.endsWith(" players") || c.endsWith(" status")) << c.toStdString();
}

// Quick answers are on by default: the answer is shown long before the read
// time-out would have ended it.
TEST_F(PlayerSlotsTest, QuickAnswersEndBeforeTheReadTimeOut)
{
    m_server = &startServer();
    connectIn();
    ui::App().settings.receiveTimeoutMs = 5000;
    m_main->applySettings();
    QStringList order;
    QTimer marker;
    marker.setSingleShot(true);
    QObject::connect(&marker, &QTimer::timeout, [&] { order.append(QStringLiteral("marker")); });
    // The watch ends with the test: the window outlives it and changes its
    // text again when it goes.
    QObject watch;
    QObject::connect(Control<QTextEdit>(*m_main, "ConsoleRE"), &QTextEdit::textChanged, &watch,
                     [&] {
                         if (order.isEmpty() && Control<QTextEdit>(*m_main, "ConsoleRE")
                                                    ->toPlainText()
                                                    .contains(QStringLiteral("ok: hi")))
                             order.append(QStringLiteral("answer"));
                     });
    marker.start(2500);
    typeAndSend(QStringLiteral("hi"));
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 2; }, 8000));
    EXPECT_EQ(order, (QStringList{QStringLiteral("answer"), QStringLiteral("marker")}));
}

} // namespace
