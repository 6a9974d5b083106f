// SPDX-License-Identifier: GPL-3.0-or-later
// The action buttons, the player menu and the pause of the live player list,
// against the simulated server in both modes.
#include "ConnectedFixture.h"

#include "protocol/PlayerTableModel.h"
#include "ui/main/ConnectionPart.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTextEdit>

using namespace ot;
using namespace ot::test;

namespace {

// Drives the main window with mouse, key and menu events and judges it by the commands the
// simulated server received, the dialogs recorded in m_dialogs and the look of the player list. A
// test connects, waits for the rows, then clicks a row, which pauses the list, or picks a menu
// entry, which sends the action and makes the list live again. Tests that turn playerSlots on
// expect a fresh slot list to be asked for first and the slot number to be sent; the others expect
// the quoted name. The fixture's windows and server are shared state, so loops over several
// connections drop them before each round.
class PlayerActionsTest : public ConnectedFixture
{
protected:
    // The trailing blank lets a test append the verb directly: prefix(true) + "status" is "rcon
    // secret status".
    QByteArray prefix(bool rcon) const { return rcon ? "rcon secret " : "mod modpass "; }

    // Rows count from 0 here, as in the table model, while cell() and rowDetail() count from 1
    // because a heading comes first. Row 0 here is the player that cell(1, NameCol) names.
    QRect rowRect(int row) const
    {
        return Control<QTableView>(*m_main, "PlayersGrid")
            ->visualRect(Players(*m_main).index(row, PlayerTableModel::NameCol));
    }

    // The click goes to the viewport, as visualRect() gives viewport coordinates and the viewport
    // is the widget that receives a table's mouse events.
    void clickRow(int row)
    {
        QTest::mouseClick(Control<QTableView>(*m_main, "PlayersGrid")->viewport(), Qt::LeftButton,
                          {}, rowRect(row).center());
    }

    // The list holds still; the polls go on.
    bool paused() const
    {
        // The timer has to be active too: a pause freezes the rows, not the polling. All three
        // signs are needed, so a title without its red style does not pass.
        return InfoTimer(*m_main).isActive() &&
               Control<QGroupBox>(*m_main, "Players_GB")->title() ==
                   QLatin1String("Live Player Info (Paused)") &&
               Control<QGroupBox>(*m_main, "Players_GB")
                   ->styleSheet()
                   .contains(QLatin1String("red"));
    }

    // Not the plain opposite of paused(): with the timer stopped, or with the title and the style
    // at odds, both are false. Tests therefore ask for the state they expect instead of negating
    // the other.
    bool live() const
    {
        return InfoTimer(*m_main).isActive() &&
               Control<QGroupBox>(*m_main, "Players_GB")->title() ==
                   QLatin1String("Live Player Info") &&
               Control<QGroupBox>(*m_main, "Players_GB")->styleSheet().isEmpty();
    }

    // A hidden highlight is one painted in the base colour, so a row can be selected and still
    // look like the rest. The palette tells the two apart where the selection model would not.
    bool highlightShown() const
    {
        const QPalette p = Control<QTableView>(*m_main, "PlayersGrid")->palette();
        return p.color(QPalette::Highlight) != p.color(QPalette::Base);
    }

    // A right click on the row as the mouse gives it: press, release, then
    // the context-menu event; returns once the player menu is open.
    void rightClickRow(int row)
    {
        // The point is taken once, so that the press, the release and the menu event all land on
        // the same row. QTest delivers just the mouse events to the widget, which is why the menu
        // event is built by hand.
        const QPoint at = rowRect(row).center();
        QWidget* viewport = Control<QTableView>(*m_main, "PlayersGrid")->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menuEvent);
        // A failed ASSERT in a helper leaves the helper, not the test that called it, so the test
        // goes on and may report further failures that follow from this one.
        ASSERT_TRUE(WaitUntil([&] { return Control<QMenu>(*m_main, "UserPopup")->isVisible(); }));
    }

    // The heading counts as a grid row, so two players are there once gridRowCount() is 3.
    void waitForPlayers(int rows = 2)
    {
        ASSERT_TRUE(WaitUntil([&] { return Players(*m_main).gridRowCount() == rows + 1; }));
    }

    // Opens the player menu on a row with a right click and picks an entry.
    void pick(int row, const char* entry)
    {
        // The entry is fired directly instead of being clicked, so the menu does not close by
        // itself and is hidden afterwards. The name must be that of an existing action, because
        // the result of the lookup is used at once.
        rightClickRow(row);
        Control<QMenu>(*m_main, "UserPopup")->findChild<QAction*>(QLatin1String(entry))->trigger();
        Control<QMenu>(*m_main, "UserPopup")->hide();
    }

    QString menuTitle() const
    {
        return Control<QMenu>(*m_main, "UserPopup")
            ->findChild<QAction*>(QStringLiteral("Actions1"))
            ->text();
    }

    // Connects in Rcon mode with player slots on and waits until the slot
    // list in hand is older than the table, as it is most of the time.
    void connectWithStaleSlots(QList<sim::SimPlayer> players)
    {
        // The setting, the server and its players are in place before connectIn(), so the first
        // answers already carry the slots that the tests name.
        ui::App().settings.playerSlots = true;
        m_server = &startServer();
        m_server->players = std::move(players);
        connectIn();
        waitForPlayers(int(m_server->players.size()));
        // The order of the two waits matters: "not current" alone could also hold before any slot
        // list has come, and the tests need one that came and then aged.
        ASSERT_TRUE(WaitUntil([&] { return Players(*m_main).detailsShown(); }));
        ASSERT_TRUE(WaitUntil([&] { return !Part<ui::PlayerPanel>(*m_main).detailsCurrent(); }));
    }

    // The commands sent, without the background slot-list requests.
    QByteArrayList actionsSent() const
    {
        // The request is matched as a whole, with the Rcon prefix and password, so this filter
        // fits connections in Rcon mode. A moderator's request would stay in the result.
        QByteArrayList out;
        for (const QByteArray& c : commands())
            if (c != "rcon secret players")
                out.append(c);
        return out;
    }

    ::testing::AssertionResult waitForActions(qsizetype count)
    {
        // The count is a lower bound, so one action too many is not hidden: the wait ends and the
        // caller's comparison of the whole list fails. Waiting for idle as well gives the last
        // command time to be answered.
        if (!WaitUntil([&] { return actionsSent().size() >= count && Watched(*m_main).isIdle(); }))
            return ::testing::AssertionFailure() << "sent " << actionsSent().size();
        return ::testing::AssertionSuccess();
    }
};

// One prompting button and what it should show and send. The verb ends in a blank because the
// typed answer is appended as it is: "kick " and "3" give "kick 3".
struct PromptCase
{
    const char* button; // the object name
    const char* caption;
    const char* prompt;
    const char* verb;
};

// The order matters: the buttons are clicked in this order, and the recorded dialogs are compared
// with the table index by index.
const PromptCase kPromptButtons[] = {
    {"DUserBtn", "Dump User", "Enter the player number for the player you want more info about.",
     "dumpuser "},
    {"SlapBtn", "Slap User", "Enter the player number for the player you want to slap.", "slap "},
    {"KickBtn", "Kick User", "Enter the player number for the player you want to kick.", "kick "},
    {"MuteBtn", "Mute User", "Enter the player number for the player you want to mute.", "mute "},
    {"TgMuteBtn", "Togglemute User",
     "Enter the player number for the player you want to togglemute.", "togglemute "},
};

TEST_F(PlayerActionsTest, ButtonsPromptAndSendInBothModes)
{
    for (const bool rcon : {true, false}) {
        SCOPED_TRACE(rcon ? "rcon" : "mod");
        // The windows of the previous round go before the next connection is made, so that no
        // command or poll of the first mode is counted in the second.
        m_server = nullptr;
        m_main.reset();
        m_connect.reset();
        connectInMode(rcon);
        // Cleared after connecting, so that the first dialog recorded belongs to the first button.
        m_dialogs.shown.clear();
        QByteArrayList expected;
        QStringList captions;
        for (const PromptCase& c : kPromptButtons) {
            // The answer has to be queued before the click, since the prompt takes it while the
            // click is being handled.
            m_dialogs.inputAnswers.push_back(QStringLiteral("3"));
            QTest::mouseClick(Control<QPushButton>(*m_main, c.button), Qt::LeftButton);
            expected.append(prefix(rcon) + c.verb + "3");
            ASSERT_TRUE(waitForCommands(expected.size())) << c.caption;
        }
        QTest::mouseClick(Control<QPushButton>(*m_main, "StatusBtn"), Qt::LeftButton);
        expected.append(prefix(rcon) + "status");
        ASSERT_TRUE(waitForCommands(expected.size()));
        EXPECT_EQ(commands(), expected);

        // Five dialogs for six commands: the status button sends at once, without a prompt.
        ASSERT_EQ(m_dialogs.shown.size(), std::size(kPromptButtons));
        EXPECT_FALSE(m_dialogs.inputMasked.contains(true));
        for (size_t i = 0; i < std::size(kPromptButtons); ++i) {
            EXPECT_EQ(m_dialogs.shown[i].kind, QStringLiteral("input"));
            EXPECT_EQ(m_dialogs.shown[i].caption, QLatin1String(kPromptButtons[i].caption));
            EXPECT_EQ(m_dialogs.shown[i].text, QLatin1String(kPromptButtons[i].prompt));
        }
        EXPECT_EQ(Control<QPushButton>(*m_main, "BanUser_Btn")->isVisible(), rcon);
        EXPECT_TRUE(Control<QPushButton>(*m_main, "FTeamBtn")->isVisible());
    }
}

TEST_F(PlayerActionsTest, CancelledOrEmptyEntrySendsNothingAndBlanksAreKept)
{
    connectIn();
    // No value stands for Cancel, the empty string for OK with nothing typed. Each of the two
    // clicks uses up one answer.
    m_dialogs.inputAnswers = {std::nullopt, QString()};
    QTest::mouseClick(Control<QPushButton>(*m_main, "MuteBtn"), Qt::LeftButton);
    QTest::mouseClick(Control<QPushButton>(*m_main, "MuteBtn"), Qt::LeftButton);
    // Nothing being sent can't be waited for, so the program gets time to send something wrongly
    // before the list is checked.
    settle();
    EXPECT_TRUE(commands().isEmpty());

    // Typed but unsent text goes when the button's command has been answered.
    Control<QComboBox>(*m_main, "rcon_mod_CB")->setEditText(QStringLiteral("half typed"));
    m_dialogs.inputAnswers = {QStringLiteral(" 3 ")};
    QTest::mouseClick(Control<QPushButton>(*m_main, "KickBtn"), Qt::LeftButton);
    ASSERT_TRUE(waitForCommands(1));
    // The blank that ends the verb and the blanks around the 3 all survive, hence two blanks
    // before the digit and one after it.
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret kick  3 "});
    EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty());
}

TEST_F(PlayerActionsTest, MenuEntriesQuoteTheSelectedNameInBothModes)
{
    struct Case
    {
        const char* entry;
        int row;
        QByteArray command;
    };
    // Row 0 is "Alpha Beta" and row 1 is "X". The blank in the first name shows what the quotes
    // are for: without them the name would be two words, and for forceteam the team would no
    // longer be the second argument.
    const Case cases[] = {
        {"DumpPlayer1", 0, "dumpuser \"Alpha Beta\""},
        {"SlapPlayer1", 1, "slap \"X\""},
        {"KickPlayer1", 0, "kick \"Alpha Beta\""},
        {"MutePlayer1", 0, "mute \"Alpha Beta\""},
        {"oggleMutePlayer1", 1, "togglemute \"X\""},
        {"Movetoredteam1", 0, "forceteam \"Alpha Beta\" red"},
        {"MoveToBlueTeam1", 1, "forceteam \"X\" blue"},
        {"MoveToSpectators1", 0, "forceteam \"Alpha Beta\" spectator"},
    };
    for (const bool rcon : {true, false}) {
        SCOPED_TRACE(rcon ? "rcon" : "mod");
        m_server = nullptr;
        m_main.reset();
        m_connect.reset();
        connectInMode(rcon);
        waitForPlayers();
        QByteArrayList expected;
        for (const Case& c : cases) {
            // The click pauses the list, and pick() then right-clicks the same row. The list has
            // to be live again after each entry, so every round starts from the same state.
            clickRow(c.row);
            ASSERT_TRUE(paused()) << c.entry;
            auto* action =
                Control<QMenu>(*m_main, "UserPopup")->findChild<QAction*>(QLatin1String(c.entry));
            ASSERT_TRUE(action) << c.entry;
            EXPECT_FALSE(action->icon().isNull());
            pick(c.row, c.entry);
            EXPECT_TRUE(live()) << c.entry;
            EXPECT_FALSE(highlightShown());
            expected.append(prefix(rcon) + c.command);
            ASSERT_TRUE(waitForCommands(expected.size())) << c.entry;
            EXPECT_TRUE(Control<QComboBox>(*m_main, "rcon_mod_CB")->currentText().isEmpty());
        }
        EXPECT_EQ(commands(), expected);
    }
}

TEST_F(PlayerActionsTest, PlayerMenuLayout)
{
    connectIn();
    const QList<QAction*> actions = Control<QMenu>(*m_main, "UserPopup")->actions();
    // One title, a separator, eight actions, another separator and three more entries make 14. The
    // loop below adds 2 to skip the title and the first separator.
    ASSERT_EQ(actions.size(), 14);
    // The menu has not been opened on a row yet, so its title carries no player name.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("          - Actions -"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    const QStringList captions = {
        QStringLiteral("&Dump User"),         QStringLiteral("&Slap User"),
        QStringLiteral("&Kick User"),         QStringLiteral("&Mute User"),
        QStringLiteral("&ToggleMute User"),   QStringLiteral("Move To &Red Team"),
        QStringLiteral("Move To &Blue Team"), QStringLiteral("Move To S&pectators")};
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(actions[i + 2]->text(), captions[i]);
    EXPECT_TRUE(actions[10]->isSeparator());
    EXPECT_EQ(actions[11]->text(), QStringLiteral("Track &IP"));
    EXPECT_EQ(actions[12]->text(), QStringLiteral("Re&fresh player details"));
    EXPECT_EQ(actions[13]->text(), QStringLiteral("&History of this player"));
}

TEST_F(PlayerActionsTest, ClickPausesAndLeavingResumes)
{
    connectIn();
    waitForPlayers();
    // Focus events reach the widgets of the active window, and the list resumes on a focus change,
    // so the window is made active first.
    m_main->activateWindow();
    QApplication::setActiveWindow(m_main.get());
    EXPECT_TRUE(live());
    EXPECT_FALSE(highlightShown());

    clickRow(1);
    EXPECT_TRUE(paused());
    EXPECT_TRUE(highlightShown());
    EXPECT_EQ(Control<QTableView>(*m_main, "PlayersGrid")->currentIndex().row(), 1);

    // A right click on another row makes it current; the menu opens on it.
    rightClickRow(0);
    EXPECT_EQ(Control<QTableView>(*m_main, "PlayersGrid")->currentIndex().row(), 0);
    EXPECT_TRUE(paused());
    Control<QMenu>(*m_main, "UserPopup")->hide();

    // The focus moving to the console resumes the list.
    Control<QTextEdit>(*m_main, "ConsoleRE")->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return live(); }));
    EXPECT_FALSE(highlightShown());

    // So does the command box, and a restore of the minimised program.
    clickRow(0);
    ASSERT_TRUE(paused());
    Control<QComboBox>(*m_main, "rcon_mod_CB")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return live(); }));
    clickRow(0);
    ASSERT_TRUE(paused());
    // Restoring the window resumes the list without any focus being set by the test, and the check
    // follows at once, with no wait.
    m_main->showMinimized();
    m_main->showNormal();
    EXPECT_TRUE(live());
    EXPECT_FALSE(highlightShown());
}

TEST_F(PlayerActionsTest, RightClickActsOnThePlayerUnderThePointer)
{
    connectIn();
    waitForPlayers();
    QAction* title =
        Control<QMenu>(*m_main, "UserPopup")->findChild<QAction*>(QStringLiteral("Actions1"));
    ASSERT_TRUE(title);
    // "X" is current; the right click lands on "Alpha Beta".
    clickRow(1);
    // Two different rows on purpose: an action taken from the row that was current before the
    // right click would kick "X".
    rightClickRow(0);
    EXPECT_EQ(title->text(), QStringLiteral("          - Actions: Alpha Beta -"));
    EXPECT_FALSE(title->isEnabled());
    Control<QMenu>(*m_main, "UserPopup")
        ->findChild<QAction*>(QStringLiteral("KickPlayer1"))
        ->trigger();
    Control<QMenu>(*m_main, "UserPopup")->hide();
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret kick \"Alpha Beta\""});
    EXPECT_TRUE(live());

    // And back on "X" with the list live: the menu names and acts on it.
    rightClickRow(1);
    EXPECT_EQ(title->text(), QStringLiteral("          - Actions: X -"));
    Control<QMenu>(*m_main, "UserPopup")
        ->findChild<QAction*>(QStringLiteral("Movetoredteam1"))
        ->trigger();
    Control<QMenu>(*m_main, "UserPopup")->hide();
    ASSERT_TRUE(waitForCommands(2));
    EXPECT_EQ(commands().back(), QByteArray("rcon secret forceteam \"X\" red"));
}

TEST_F(PlayerActionsTest, PausedListIsNotRefreshed)
{
    connectIn();
    waitForPlayers();
    clickRow(0);
    ASSERT_TRUE(paused());
    // The server changes after the pause, so a refresh would replace both rows. The wait that
    // follows gives the running polls time to bring the newcomer.
    m_server->players = {{1, 1, "Newcomer"}};
    RunFor(2800);
    EXPECT_EQ(Players(*m_main).cell(1, PlayerTableModel::NameCol), "Alpha Beta");
    // A menu entry acts on the row still selected, then polling resumes.
    pick(0, "KickPlayer1");
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret kick \"Alpha Beta\""});
    // The pick has ended the pause, so a following poll may now put the newcomer in the first row.
    ASSERT_TRUE(WaitUntil(
        [&] { return Players(*m_main).cell(1, PlayerTableModel::NameCol) == "Newcomer"; }, 6000));
}

// A live list that has the keyboard focus, or a command box that has it,
// keeps it through the polls: the rows change in place, the current row
// stays on its player and nothing is selected, so a screen reader is never
// sent to the list.
TEST_F(PlayerActionsTest, PollsChangeTheRowsWithoutMovingTheFocus)
{
    connectIn();
    waitForPlayers();
    auto* grid = m_main->findChild<QTableView*>(QStringLiteral("PlayersGrid"));
    auto* box = m_main->findChild<QComboBox*>(QStringLiteral("rcon_mod_CB"));
    ASSERT_TRUE(grid && box);
    auto* table = grid->model();
    // A short poll interval brings each change of the server's players into the table soon.
    m_main->findChild<ui::ConnectionPart*>(QStringLiteral("SvrInfo_GB"))
        ->infoTimer()
        .setInterval(300);
    QApplication::setActiveWindow(m_main.get());
    struct Case
    {
        const char* what;
        QWidget* focus;
        QList<sim::SimPlayer> players;
        int currentRow; // where "X" is then
    };
    // Each case starts from the players the one before it left. "X" goes from row 1 to row 2 as
    // somebody comes in above, then to row 0 as both others leave, then to row 1 again.
    const Case cases[] = {
        {"the list, a newcomer above",
         grid,
         {{1, 1, "New"}, {5, 40, "Alpha Beta"}, {2, 60, "X"}},
         2},
        {"the list, one leaves above", grid, {{2, 61, "X"}}, 0},
        {"the command box", box, {{3, 1, "Other"}, {2, 62, "X"}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.focus->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(WaitUntil([&] { return c.focus->hasFocus(); }));
        ASSERT_TRUE(live());
        const int x = int(m_server->players.size()) - 1; // "X" is last before each change
        // NoUpdate moves the current row without selecting it, which the check for no selection at
        // the end relies on.
        grid->selectionModel()->setCurrentIndex(table->index(x, PlayerTableModel::NameCol),
                                                QItemSelectionModel::NoUpdate);
        // The spies are made after the focus and the current row have been set, so they count what
        // the polls cause and not the test's own preparation.
        QSignalSpy resets(table, &QAbstractItemModel::modelReset);
        QSignalSpy current(grid->selectionModel(), &QItemSelectionModel::currentChanged);
        QSignalSpy selected(grid->selectionModel(), &QItemSelectionModel::selectionChanged);
        QSignalSpy focus(qApp, &QApplication::focusChanged);
        m_server->players = c.players;
        // The count, the name and the ping are all awaited, so the signals are counted once the
        // row of "X" has been updated in full. The ping also tells a new answer from an old one:
        // it goes from 61 to 62 in the last case.
        ASSERT_TRUE(WaitUntil([&] {
            return table->rowCount() == c.players.size() &&
                   table->index(c.currentRow, PlayerTableModel::NameCol).data().toString() ==
                       QLatin1String("X") &&
                   table->index(c.currentRow, PlayerTableModel::PingCol).data().toString() ==
                       QString::number(c.players.back().ping);
        }));
        // A reset would make the view lose its current row. With rows inserted and removed
        // instead, the current index moves along with its player, and the row number changes
        // without a currentChanged signal.
        EXPECT_EQ(resets.count(), 0);
        EXPECT_EQ(current.count(), 0);
        EXPECT_EQ(selected.count(), 0);
        EXPECT_EQ(focus.count(), 0);
        EXPECT_TRUE(c.focus->hasFocus());
        EXPECT_EQ(grid->currentIndex().row(), c.currentRow);
        EXPECT_FALSE(grid->selectionModel()->hasSelection());
    }
}

TEST_F(PlayerActionsTest, FullDetailsAsksForServerInfoWithTheRconPassword)
{
    connectIn();
    ASSERT_TRUE(Control<QLabel>(*m_main, "Extended_Label")->isVisible());
    QTest::mouseClick(Control<QLabel>(*m_main, "Extended_Label"), Qt::LeftButton);
    ASSERT_TRUE(waitForCommands(1));
    // One exact command shows that the link sends its request a single time, with the prefix of
    // the Rcon connection.
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret serverinfo"});
    EXPECT_TRUE(Console(*m_main).plainText().startsWith(QLatin1String("Command: serverinfo - ")));
}

TEST_F(PlayerActionsTest, ModeratorModeHasNoFullDetailsLink)
{
    connectIn("Mod_Conn_Btn");
    EXPECT_FALSE(Control<QLabel>(*m_main, "Extended_Label")->isVisible());
    EXPECT_FALSE(Control<QPushButton>(*m_main, "BanUser_Btn")->isVisible());
}

TEST_F(PlayerActionsTest, AnActionKeepsThePlayerItWasPickedOn)
{
    connectWithStaleSlots({{5, 40, "Alpha", 3}, {2, 60, "Bravo", 5}});
    // Kick on Alpha, then a click on Bravo while the slot list is on its way.
    pick(0, "KickPlayer1");
    // The kick has not been sent yet: the slot list is old, so a new one was asked for and the
    // action waits for it.
    ASSERT_TRUE(Watched(*m_main).backgroundPending());
    // Makes Bravo the current row before the list arrives. An action that looked up its player on
    // arrival would send slot 5 instead of 3.
    clickRow(1);
    ASSERT_TRUE(waitForActions(1));
    EXPECT_EQ(actionsSent(), QByteArrayList{"rcon secret kick 3"});
    // The slot came from a list asked for after the pick.
    const QByteArrayList all = commands();
    // At least two commands are needed before the last but one is read, which has to be the list
    // request sent just before the kick.
    ASSERT_GE(all.size(), 2);
    EXPECT_EQ(all[all.size() - 2], "rcon secret players");

    // Kick on Bravo, then Slap on Alpha while the list is awaited: both go
    // out, in the order picked.
    pick(1, "KickPlayer1");
    ASSERT_TRUE(Watched(*m_main).backgroundPending());
    pick(0, "SlapPlayer1");
    ASSERT_TRUE(waitForActions(3));
    // The first kick is still in the record, so three actions are awaited and mid(1) compares the
    // two new ones. Bravo's kick comes first because it was picked first, whatever the order of
    // the rows.
    EXPECT_EQ(actionsSent().mid(1), (QByteArrayList{"rcon secret kick 5", "rcon secret slap 3"}));
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(PlayerActionsTest, KeyboardMenuPausesTheListAndActsOnThePlayerItNames)
{
    connectIn();
    waitForPlayers();
    QApplication::setActiveWindow(m_main.get());
    QTableView* grid = Control<QTableView>(*m_main, "PlayersGrid");
    grid->setFocus(Qt::TabFocusReason);
    // Selecting through the model moves to "X" without a click, so the list stays live and the
    // pause seen later comes from the menu.
    grid->selectionModel()->setCurrentIndex(Players(*m_main).index(1, PlayerTableModel::NameCol),
                                            QItemSelectionModel::ClearAndSelect |
                                                QItemSelectionModel::Rows);
    ASSERT_TRUE(live());

    // Shift+F10 and the Menu key open the same menu, on the current row.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_F10, Qt::ShiftModifier}, std::pair{Qt::Key_Menu, Qt::NoModifier}}) {
        // Keys go to the grid itself, which has the focus, unlike the mouse events, which go to
        // its viewport.
        QTest::keyClick(grid, key, modifiers);
        ASSERT_TRUE(WaitUntil([&] { return Control<QMenu>(*m_main, "UserPopup")->isVisible(); }))
            << key;
        EXPECT_TRUE(paused()) << key;
        EXPECT_TRUE(highlightShown());
        EXPECT_EQ(menuTitle(), QStringLiteral("          - Actions: X -"));
        Control<QMenu>(*m_main, "UserPopup")->hide();
        // Leaving the grid is called directly to end the pause, so that the second key also starts
        // from a live list.
        Part<ui::PlayerPanel>(*m_main).PlayersGridExit();
        ASSERT_TRUE(live());
    }

    // The platform's keyboard menu event: the list holds still while the
    // menu is open, though the server moves another player into the row.
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(5, 5),
                                grid->mapToGlobal(QPoint(5, 5)));
    // The event carries the point (5, 5), yet the menu has to act on the current row: the kick at
    // the end goes to "X".
    QApplication::sendEvent(grid, &menuEvent);
    ASSERT_TRUE(WaitUntil([&] { return Control<QMenu>(*m_main, "UserPopup")->isVisible(); }));
    EXPECT_TRUE(paused());
    // "Major Tom" takes the second place, where "X" was. A refresh under the open menu would make
    // cell(2) read "Major Tom".
    m_server->players = {{5, 40, "Alpha Beta"}, {1, 1, "Major Tom"}, {2, 60, "X"}};
    RunFor(2800);
    EXPECT_EQ(Players(*m_main).cell(2, PlayerTableModel::NameCol), "X");
    Control<QMenu>(*m_main, "UserPopup")
        ->findChild<QAction*>(QStringLiteral("KickPlayer1"))
        ->trigger();
    Control<QMenu>(*m_main, "UserPopup")->hide();
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret kick \"X\""});
    EXPECT_TRUE(live());
}

TEST_F(PlayerActionsTest, SlotComesFromAListAnsweredAfterThePick)
{
    struct Case
    {
        const char* what;
        QList<sim::SimPlayer> serverAtPick;
        QByteArray sent; // empty: nothing, and the player is said to be gone
    };
    // Slot 3 is Alpha's when the list is paused. In the first and last case Charlie has it by the
    // time of the pick, so sending the old slot would kick the wrong player; the right answers are
    // no kick and slot 7.
    const Case cases[] = {
        {"Charlie took Alpha's slot", {{1, 1, "Charlie", 3}, {2, 60, "Bravo", 5}}, ""},
        {"Alpha came back in another slot",
         {{2, 60, "Bravo", 5}, {5, 40, "Alpha", 7}},
         "rcon secret kick 7"},
        {"both",
         {{1, 1, "Charlie", 3}, {5, 40, "Alpha", 7}, {2, 60, "Bravo", 5}},
         "rcon secret kick 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_server = nullptr;
        m_main.reset();
        m_connect.reset();
        ui::App().settings.playerSlots = true;
        m_server = &startServer();
        m_server->players = {{5, 40, "Alpha", 3}, {2, 60, "Bravo", 5}};
        connectIn();
        waitForPlayers();
        // Waits for Alpha's slot and for idle, so that no earlier request is still out that could
        // answer with the changed players.
        ASSERT_TRUE(WaitUntil([&] {
            return Players(*m_main).rowDetail(1).slot == "3" && Watched(*m_main).isIdle();
        }));
        // Paused on Alpha in slot 3, the list in hand stays as it was while
        // the server changes.
        clickRow(0);
        ASSERT_TRUE(paused());
        m_server->players = c.serverAtPick;
        m_dialogs.shown.clear();
        // Commands sent so far, background requests included. The command at this index is
        // therefore the first one sent after the pick.
        const qsizetype before = commands().size();
        pick(0, "KickPlayer1");
        // Ends on either outcome: a second command after the request, which is the kick, or a
        // dialog saying that the player is gone.
        ASSERT_TRUE(WaitUntil([&] {
            return (commands().size() > before + 1 || !m_dialogs.shown.isEmpty()) &&
                   Watched(*m_main).isIdle();
        }));
        settle();
        EXPECT_EQ(commands().at(before), "rcon secret players");
        if (c.sent.isEmpty()) {
            // The slot-list request is the one command sent: no kick follows for a player who has
            // left.
            EXPECT_EQ(commands().size(), before + 1);
            EXPECT_EQ(m_dialogs.messages(),
                      QStringList{QStringLiteral("Alpha is no longer on the server")});
        } else {
            EXPECT_EQ(commands().mid(before + 1), QByteArrayList{c.sent});
            EXPECT_TRUE(m_dialogs.shown.isEmpty());
        }
    }
}

TEST_F(PlayerActionsTest, ActionsWaitingWhenTheConnectionChangesAreRefusedVisibly)
{
    connectWithStaleSlots({{5, 40, "Alpha", 3}, {2, 60, "Bravo", 5}});
    pick(0, "KickPlayer1");
    pick(1, "SlapPlayer1");
    // Makes sure that the answer is still out; if it had come already, the actions would have been
    // sent and there would be nothing to refuse.
    ASSERT_TRUE(Watched(*m_main).backgroundPending());
    QTest::mouseClick(Control<QPushButton>(*m_main, "SvrConnect_Btn"), Qt::LeftButton);
    // One message covers both waiting actions, listed in the order they were picked.
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(m_dialogs.messages().front(),
              QStringLiteral("The connection changed before the server's player list came, so "
                             "these player actions were not sent:\nKick User: Alpha\n"
                             "Slap User: Bravo"));
    // Leaves time for a late answer to the old request, which must not send the refused actions
    // after all.
    RunFor(1000);
    EXPECT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    EXPECT_TRUE(actionsSent().isEmpty()) << actionsSent().join(", ").toStdString();
}

} // namespace
