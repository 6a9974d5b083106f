// SPDX-License-Identifier: GPL-3.0-or-later
// The action buttons, the player menu and the pause of the live player list,
// against the simulated server in both modes.
#include "ConnectedFixture.h"

#include "protocol/PlayerTableModel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTextEdit>

using namespace ot;
using namespace ot::test;

namespace {

class PlayerActionsTest : public ConnectedFixture
{
protected:
    QByteArray prefix(bool rcon) const { return rcon ? "rcon secret " : "mod modpass "; }

    QRect rowRect(int row) const
    {
        return m_main->PlayersGrid->visualRect(
            m_main->players().index(row, PlayerTableModel::NameCol));
    }

    void clickRow(int row)
    {
        QTest::mouseClick(m_main->PlayersGrid->viewport(), Qt::LeftButton, {},
                          rowRect(row).center());
    }

    bool paused() const
    {
        return !m_main->infoTimer().isActive() &&
               m_main->Players_GB->title() == QLatin1String("Live Player Info (Paused)") &&
               m_main->Players_GB->styleSheet().contains(QLatin1String("red"));
    }

    bool live() const
    {
        return m_main->infoTimer().isActive() &&
               m_main->Players_GB->title() == QLatin1String("Live Player Info") &&
               m_main->Players_GB->styleSheet().isEmpty();
    }

    bool highlightShown() const
    {
        const QPalette p = m_main->PlayersGrid->palette();
        return p.color(QPalette::Highlight) != p.color(QPalette::Base);
    }

    // A right click on the row as the mouse gives it: press, release, then
    // the context-menu event; returns once the player menu is open.
    void rightClickRow(int row)
    {
        const QPoint at = rowRect(row).center();
        QWidget* viewport = m_main->PlayersGrid->viewport();
        QTest::mousePress(viewport, Qt::RightButton, {}, at);
        QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menuEvent);
        ASSERT_TRUE(WaitUntil([&] { return m_main->UserPopup->isVisible(); }));
    }

    void waitForPlayers()
    {
        ASSERT_TRUE(WaitUntil([&] { return m_main->players().gridRowCount() == 3; }));
    }
};

struct PromptCase
{
    QPushButton* ui::TMainForm::*button;
    const char* caption;
    const char* prompt;
    const char* verb;
};

const PromptCase kPromptButtons[] = {
    {&ui::TMainForm::DUserBtn, "Dump User",
     "Enter the player number for the player you want more info about.", "dumpuser "},
    {&ui::TMainForm::SlapBtn, "Slap User",
     "Enter the player number for the player you want to slap.", "slap "},
    {&ui::TMainForm::KickBtn, "Kick User",
     "Enter the player number for the player you want to kick.", "kick "},
    {&ui::TMainForm::MuteBtn, "Mute User",
     "Enter the player number for the player you want to mute.", "mute "},
    {&ui::TMainForm::TgMuteBtn, "Togglemute User",
     "Enter the player number for the player you want to togglemute.", "togglemute "},
};

TEST_F(PlayerActionsTest, ButtonsPromptAndSendInBothModes)
{
    for (const bool rcon : {true, false}) {
        SCOPED_TRACE(rcon ? "rcon" : "mod");
        m_server = nullptr;
        m_main.reset();
        m_connect.reset();
        connectInMode(rcon);
        m_dialogs.shown.clear();
        QByteArrayList expected;
        QStringList captions;
        for (const PromptCase& c : kPromptButtons) {
            m_dialogs.inputAnswers.push_back(QStringLiteral("3"));
            QTest::mouseClick((*m_main).*c.button, Qt::LeftButton);
            expected.append(prefix(rcon) + c.verb + "3");
            ASSERT_TRUE(waitForCommands(expected.size())) << c.caption;
        }
        QTest::mouseClick(m_main->StatusBtn, Qt::LeftButton);
        expected.append(prefix(rcon) + "status");
        ASSERT_TRUE(waitForCommands(expected.size()));
        EXPECT_EQ(commands(), expected);

        ASSERT_EQ(m_dialogs.shown.size(), std::size(kPromptButtons));
        EXPECT_FALSE(m_dialogs.inputMasked.contains(true));
        for (size_t i = 0; i < std::size(kPromptButtons); ++i) {
            EXPECT_EQ(m_dialogs.shown[i].kind, QStringLiteral("input"));
            EXPECT_EQ(m_dialogs.shown[i].caption, QLatin1String(kPromptButtons[i].caption));
            EXPECT_EQ(m_dialogs.shown[i].text, QLatin1String(kPromptButtons[i].prompt));
        }
        EXPECT_EQ(m_main->BanUser_Btn->isVisible(), rcon);
        EXPECT_TRUE(m_main->FTeamBtn->isVisible());
    }
}

TEST_F(PlayerActionsTest, CancelledOrEmptyEntrySendsNothingAndBlanksAreKept)
{
    connectIn();
    m_dialogs.inputAnswers = {std::nullopt, QString()};
    QTest::mouseClick(m_main->MuteBtn, Qt::LeftButton);
    QTest::mouseClick(m_main->MuteBtn, Qt::LeftButton);
    settle();
    EXPECT_TRUE(commands().isEmpty());

    // Typed but unsent text goes when the button's command has been answered.
    m_main->rcon_mod_CB->setEditText(QStringLiteral("half typed"));
    m_dialogs.inputAnswers = {QStringLiteral(" 3 ")};
    QTest::mouseClick(m_main->KickBtn, Qt::LeftButton);
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret kick  3 "});
    EXPECT_TRUE(m_main->rcon_mod_CB->currentText().isEmpty());
}

TEST_F(PlayerActionsTest, MenuEntriesQuoteTheSelectedNameInBothModes)
{
    struct Case
    {
        const char* entry;
        int row;
        QByteArray command;
    };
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
            clickRow(c.row);
            ASSERT_TRUE(paused()) << c.entry;
            auto* action = m_main->UserPopup->findChild<QAction*>(QLatin1String(c.entry));
            ASSERT_TRUE(action) << c.entry;
            EXPECT_FALSE(action->icon().isNull());
            action->trigger();
            EXPECT_TRUE(live()) << c.entry;
            EXPECT_FALSE(highlightShown());
            expected.append(prefix(rcon) + c.command);
            ASSERT_TRUE(waitForCommands(expected.size())) << c.entry;
            EXPECT_TRUE(m_main->rcon_mod_CB->currentText().isEmpty());
        }
        EXPECT_EQ(commands(), expected);
    }
}

TEST_F(PlayerActionsTest, PlayerMenuLayout)
{
    connectIn();
    const QList<QAction*> actions = m_main->UserPopup->actions();
    ASSERT_EQ(actions.size(), 13);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("          - Actions -"));
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[1]->isSeparator());
    const QStringList captions = {
        QStringLiteral("Dump User"),         QStringLiteral("Slap User"),
        QStringLiteral("Kick User"),         QStringLiteral("Mute User"),
        QStringLiteral("ToggleMute User"),   QStringLiteral("Move To Red Team"),
        QStringLiteral("Move To Blue Team"), QStringLiteral("Move To Spectators")};
    for (int i = 0; i < captions.size(); ++i)
        EXPECT_EQ(actions[i + 2]->text(), captions[i]);
    EXPECT_TRUE(actions[10]->isSeparator());
    EXPECT_EQ(actions[11]->text(), QStringLiteral("Track IP"));
    EXPECT_EQ(actions[12]->text(), QStringLiteral("Refresh player details"));
}

TEST_F(PlayerActionsTest, ClickPausesAndLeavingResumes)
{
    connectIn();
    waitForPlayers();
    m_main->activateWindow();
    QApplication::setActiveWindow(m_main.get());
    EXPECT_TRUE(live());
    EXPECT_FALSE(highlightShown());

    clickRow(1);
    EXPECT_TRUE(paused());
    EXPECT_TRUE(highlightShown());
    EXPECT_EQ(m_main->PlayersGrid->currentIndex().row(), 1);

    // A right click on another row makes it current; the menu opens on it.
    rightClickRow(0);
    EXPECT_EQ(m_main->PlayersGrid->currentIndex().row(), 0);
    EXPECT_TRUE(paused());
    m_main->UserPopup->hide();

    // The focus moving to the console resumes the list.
    m_main->ConsoleRE->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return live(); }));
    EXPECT_FALSE(highlightShown());

    // So does the command box, and a restore of the minimised program.
    clickRow(0);
    ASSERT_TRUE(paused());
    m_main->rcon_mod_CB->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return live(); }));
    clickRow(0);
    ASSERT_TRUE(paused());
    m_main->showMinimized();
    m_main->showNormal();
    EXPECT_TRUE(live());
    EXPECT_FALSE(highlightShown());
}

TEST_F(PlayerActionsTest, RightClickActsOnThePlayerUnderThePointer)
{
    connectIn();
    waitForPlayers();
    QAction* title = m_main->UserPopup->findChild<QAction*>(QStringLiteral("Actions1"));
    ASSERT_TRUE(title);
    // "X" is current; the right click lands on "Alpha Beta".
    clickRow(1);
    rightClickRow(0);
    EXPECT_EQ(title->text(), QStringLiteral("          - Actions: Alpha Beta -"));
    EXPECT_FALSE(title->isEnabled());
    m_main->UserPopup->findChild<QAction*>(QStringLiteral("KickPlayer1"))->trigger();
    m_main->UserPopup->hide();
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret kick \"Alpha Beta\""});
    EXPECT_TRUE(live());

    // And back on "X" with the list live: the menu names and acts on it.
    rightClickRow(1);
    EXPECT_EQ(title->text(), QStringLiteral("          - Actions: X -"));
    m_main->UserPopup->findChild<QAction*>(QStringLiteral("Movetoredteam1"))->trigger();
    m_main->UserPopup->hide();
    ASSERT_TRUE(waitForCommands(2));
    EXPECT_EQ(commands().back(), QByteArray("rcon secret forceteam \"X\" red"));
}

TEST_F(PlayerActionsTest, PausedListIsNotRefreshed)
{
    connectIn();
    waitForPlayers();
    clickRow(0);
    ASSERT_TRUE(paused());
    m_server->players = {{1, 1, "Newcomer"}};
    RunFor(2800);
    EXPECT_EQ(m_main->players().cell(1, PlayerTableModel::NameCol), "Alpha Beta");
    // A menu entry acts on the row still selected, then polling resumes.
    m_main->UserPopup->findChild<QAction*>(QStringLiteral("KickPlayer1"))->trigger();
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret kick \"Alpha Beta\""});
    ASSERT_TRUE(WaitUntil(
        [&] { return m_main->players().cell(1, PlayerTableModel::NameCol) == "Newcomer"; }, 6000));
}

TEST_F(PlayerActionsTest, FullDetailsAsksForServerInfoWithTheRconPassword)
{
    connectIn();
    ASSERT_TRUE(m_main->Extended_Label->isVisible());
    QTest::mouseClick(m_main->Extended_Label, Qt::LeftButton);
    ASSERT_TRUE(waitForCommands(1));
    EXPECT_EQ(commands(), QByteArrayList{"rcon secret serverinfo"});
    EXPECT_TRUE(m_main->console().plainText().startsWith(QLatin1String("Command: serverinfo - ")));
}

TEST_F(PlayerActionsTest, ModeratorModeHasNoFullDetailsLink)
{
    connectIn("Mod_Conn_Btn");
    EXPECT_FALSE(m_main->Extended_Label->isVisible());
    EXPECT_FALSE(m_main->BanUser_Btn->isVisible());
}

} // namespace
