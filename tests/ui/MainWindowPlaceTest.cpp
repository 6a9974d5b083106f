// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real screen: it grows and shrinks to its default
// size, divides its room between the players and the console, and comes
// back where and as it was left, through settings.ini in a real program
// folder.
#include "ConnectedFixture.h"

#include "protocol/PlayerTableModel.h"
#include "storage/IniFile.h"
#include "storage/ProgramSettings.h"

#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

using namespace ot;
using namespace ot::test;

namespace {

class MainWindowPlaceTest : public ConnectedFixture
{
protected:
    // Connected in Rcon mode with the slot columns shown.
    void connectWithSlots()
    {
        ui::App().settings.playerSlots = true;
        m_server = &startServer();
        m_server->players = {{5, 40, "Alpha Beta"}, {2, 60, "Gamma"}};
        connectIn();
        ASSERT_TRUE(WaitUntil([&] {
            return Players(*m_main).detailsShown() &&
                   Part<ui::PlayerPanel>(*m_main).detailsCurrent() && Watched(*m_main).isIdle();
        }));
    }

    // Resized, laid out and painted.
    void resizeMain(int width, int height)
    {
        m_main->resize(width, height);
        QApplication::sendPostedEvents();
        QTest::qWait(20);
    }

    static QString Ini() { return SettingsFilePath(); }

    // A fresh window reading the place the last one left.
    std::unique_ptr<ui::TMainForm> nextRunsWindow()
    {
        return std::make_unique<ui::TMainForm>(ui::App().servers);
    }

    template <typename T> static T* child(QWidget* window, const char* name)
    {
        return window->findChild<T*>(QLatin1String(name));
    }

    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }
};

TEST_F(MainWindowPlaceTest, GrowsFromItsDefaultSizeAndShowsEveryPlayerColumnAt1400By900)
{
    connectWithSlots();
    // Resizable and maximisable, at its default size first and never smaller.
    EXPECT_TRUE(m_main->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(m_main->defaultSize().width(), 898);
    // Where the screen is smaller, its available size.
    const QSize standard = m_main->defaultSize().boundedTo(Available().size());
    EXPECT_EQ(m_main->size(), standard);
    EXPECT_EQ(m_main->minimumSize(), standard);
    EXPECT_GT(m_main->maximumWidth(), 4000);

    QTableView* grid = Control<QTableView>(*m_main, "PlayersGrid");
    QTextEdit* console = Control<QTextEdit>(*m_main, "ConsoleRE");
    const QSize gridBefore = grid->size();
    const QSize consoleBefore = console->size();
    const QRect commandsBefore = Control<QGroupBox>(*m_main, "Rcon_Mod_GB")->geometry();
    auto toolGap = [&] {
        return console->mapTo(m_main.get(), QPoint(console->width(), 0)).x() -
               Control<QLabel>(*m_main, "Console_Savelog_Image")
                   ->mapTo(m_main.get(), QPoint(16, 0))
                   .x();
    };
    const int gapBefore = toolGap();
    // At the default size the slot columns need a sideways scroll.
    EXPECT_TRUE(grid->horizontalScrollBar()->maximum() > 0);

    resizeMain(1400, 900);
    ASSERT_EQ(m_main->size(), QSize(1400, 900));
    // The console takes the extra height and most of the width; the players
    // the extra height and a share of the width.
    EXPECT_EQ(console->height() - consoleBefore.height(), 900 - standard.height());
    EXPECT_GT(console->width() - consoleBefore.width(), grid->width() - gridBefore.width());
    EXPECT_GT(grid->width(), gridBefore.width());
    EXPECT_EQ(grid->height() - gridBefore.height(), 900 - standard.height());
    EXPECT_EQ(Control<QGroupBox>(*m_main, "Rcon_Mod_GB")->height(), commandsBefore.height());
    // The console's tools stay at its lower right.
    EXPECT_EQ(toolGap(), gapBefore);
    EXPECT_GT(
        Control<QLabel>(*m_main, "Console_Savelog_Image")->mapTo(m_main.get(), QPoint(0, 0)).y(),
        console->mapTo(m_main.get(), QPoint(0, console->height() - 1)).y());

    // Every column shows without a sideways scroll.
    ASSERT_TRUE(Players(*m_main).detailsShown());
    QHeaderView* header = grid->horizontalHeader();
    int shownColumns = 0;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column))
            continue;
        ++shownColumns;
        EXPECT_LE(header->sectionViewportPosition(column) + header->sectionSize(column),
                  grid->viewport()->width())
            << "column " << column;
        EXPECT_GE(header->sectionViewportPosition(column), 0) << "column " << column;
    }
    EXPECT_EQ(shownColumns, 6);
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);

    // Moving the handle gives the players a new share, kept as the window
    // shrinks.
    const int consoleWide = console->width();
    Control<QSplitter>(*m_main, "Main_Splitter")
        ->setSizes({700, Control<QSplitter>(*m_main, "Main_Splitter")->sizes().at(1) - 700 +
                             Control<QSplitter>(*m_main, "Main_Splitter")->sizes().at(0)});
    emit Control<QSplitter>(*m_main, "Main_Splitter")->splitterMoved(700, 1);
    EXPECT_LT(console->width(), consoleWide);
    resizeMain(1100, 900);
    EXPECT_GT(Control<QSplitter>(*m_main, "Main_Splitter")->sizes().at(0), 252);
    EXPECT_LT(Control<QSplitter>(*m_main, "Main_Splitter")->sizes().at(0), 700);

    // Smaller than the default it does not go.
    resizeMain(500, 300);
    EXPECT_EQ(m_main->size(), standard);
}

TEST_F(MainWindowPlaceTest, OnASmallScreenTheContentScrolls)
{
    connectWithSlots();
    // The window cannot be smaller than the client area needs; the scroll
    // area around the content takes over when the window is held smaller,
    // as on a screen smaller than the default size.
    auto* scroll = child<QScrollArea>(m_main.get(), "MainScroll");
    ASSERT_TRUE(scroll);
    // A screen narrower or lower than the default size (as the offscreen
    // screen is) bounds the window's smallest size; the content scrolls.
    const QSize smallest = m_main->defaultSize().boundedTo(Available().size());
    resizeMain(100, 100);
    EXPECT_EQ(m_main->size(), smallest);
    if (smallest.width() < 898) {
        EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    }
    m_main->setMinimumSize(400, 300);
    resizeMain(600, 400);
    ASSERT_EQ(m_main->size(), QSize(600, 400));
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(scroll->widget()->width(), 898);
}

TEST_F(MainWindowPlaceTest, ComesBackWithItsPlaceDivisionAndColumns)
{
    connectWithSlots();
    const QRect room = Available();
    const QRect wanted(room.x() + 40, room.y() + 30, 1200, 800);
    m_main->setGeometry(wanted);
    QApplication::sendPostedEvents();
    Control<QSplitter>(*m_main, "Main_Splitter")->setSizes({420, 760});
    const QList<int> division = Control<QSplitter>(*m_main, "Main_Splitter")->sizes();
    QHeaderView* header = Control<QTableView>(*m_main, "PlayersGrid")->horizontalHeader();
    header->resizeSection(PlayerTableModel::NameCol, 170);
    // A poll's refresh keeps the width the user gave.
    Part<ui::ConnectionPart>(*m_main).InfoTimerTimer();
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    EXPECT_EQ(header->sectionSize(PlayerTableModel::NameCol), 170);
    const QRect left = m_main->geometry();
    m_main->close();

    // Written in its own section.
    IniFile ini(Ini());
    EXPECT_EQ(ini.readText("Main Window", "Width"), QByteArray::number(left.width()));
    EXPECT_EQ(ini.readText("Main Window", "Maximized"), "0");
    EXPECT_EQ(ini.readText("Main Window", "Player Columns"), "40,40,170,34,72,96");

    auto next = nextRunsWindow();
    EXPECT_EQ(next->geometry(), left);
    EXPECT_EQ(Control<QSplitter>(*next, "Main_Splitter")->sizes().value(0) > 0, true);
    next->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(next.get()));
    EXPECT_EQ(next->size(), left.size());
    EXPECT_EQ(Control<QSplitter>(*next, "Main_Splitter")->sizes(), division);
    EXPECT_EQ(Control<QTableView>(*next, "PlayersGrid")
                  ->horizontalHeader()
                  ->sectionSize(PlayerTableModel::NameCol),
              170);
    EXPECT_EQ(Control<QTableView>(*next, "PlayersGrid")
                  ->horizontalHeader()
                  ->sectionSize(PlayerTableModel::ScoreCol),
              40);

    // Maximised, it comes back maximised, and its normal place is kept.
    next->showMaximized();
    ASSERT_TRUE(WaitUntil([&] { return next->isMaximized(); }));
    next->close();
    EXPECT_EQ(IniFile(Ini()).readText("Main Window", "Maximized"), "1");
    EXPECT_EQ(IniFile(Ini()).readText("Main Window", "Width"), QByteArray::number(left.width()));
    auto third = nextRunsWindow();
    EXPECT_TRUE(third->windowState() & Qt::WindowMaximized);
    third->close();
}

TEST_F(MainWindowPlaceTest, EarlierFilesLostPlacesAndFailedSaves)
{
    // A file of an earlier version: the default size at the centre.
    writeSettings("[General]\r\nStatus On Connect=0\r\n");
    {
        auto window = nextRunsWindow();
        EXPECT_EQ(window->size(), window->defaultSize().boundedTo(Available().size()));
        EXPECT_LE(std::abs(window->geometry().center().x() - Available().center().x()), 1);
        EXPECT_LE(std::abs(window->geometry().center().y() - Available().center().y()), 1);
    }

    // A place no screen shows any more: the centre of the primary screen,
    // at the size it had.
    const QRect room = Available();
    ASSERT_TRUE(IniFile(Ini())
                    .writeTexts({{"Main Window", "Left", QByteArray::number(room.right() + 3000)},
                                 {"Main Window", "Top", "-5000"},
                                 {"Main Window", "Width", "1000"},
                                 {"Main Window", "Height", "700"},
                                 {"Main Window", "Splitter", "nonsense"}})
                    .ok());
    {
        auto window = nextRunsWindow();
        EXPECT_EQ(window->size(), QSize(1000, 700).boundedTo(room.size()));
        EXPECT_LE(std::abs(window->geometry().center().x() - room.center().x()), 1);
        EXPECT_LE(std::abs(window->geometry().center().y() - room.center().y()), 1);
        EXPECT_FALSE(window->windowState() & Qt::WindowMaximized);
    }

    // Too small a place: the default size.
    ASSERT_TRUE(IniFile(Ini())
                    .writeTexts({{"Main Window", "Left", QByteArray::number(room.x() + 10)},
                                 {"Main Window", "Top", QByteArray::number(room.y() + 10)},
                                 {"Main Window", "Width", "300"},
                                 {"Main Window", "Height", "200"}})
                    .ok());
    {
        auto window = nextRunsWindow();
        EXPECT_EQ(window->size(), window->defaultSize().boundedTo(room.size()));
        EXPECT_EQ(window->pos(), QPoint(room.x() + 10, room.y() + 10));
    }

    // settings.ini cannot be written: the window closes without a word.
    ASSERT_TRUE(QFile::remove(Ini()));
    ASSERT_TRUE(QDir().mkpath(Ini()));
    {
        auto window = nextRunsWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const qsizetype shown = m_dialogs.shown.size();
        window->close();
        EXPECT_EQ(m_dialogs.shown.size(), shown);
        EXPECT_FALSE(window->isVisible());
    }
}

} // namespace
