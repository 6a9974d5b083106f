// SPDX-License-Identifier: GPL-3.0-or-later
// The player history in the program: the main window's polls recorded in
// players.sqlite of a real program folder, the Player History window driven
// by its object names, the watchlist's alerts on a connected simulated
// server, and a corrupt database at start.
#include "ConnectedFixture.h"
#include "history/HistoryTestSupport.h"
#include "history/PlayerHistory.h"
#include "history/WatcherMark.h"
#include "protocol/PlayerTableModel.h"
#include "storage/CommandHistory.h"
#include "storage/ProgramSettings.h"
#include "ui/common/Announcer.h"
#include "ui/common/HistoryService.h"
#include "ui/history/TPlayerHistoryForm.h"
#include "ui/history/WatchlistPage.h"
#include "ui/main/ConnectionPart.h"
#include "ui/main/ConsolePanel.h"
#include "ui/overview/TOverviewForm.h"

#include <QAccessible>
#include <QGroupBox>
#include <QScrollBar>
#include <QTextEdit>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>

#include <functional>

#include <sys/mount.h>
#include <unistd.h>

namespace ot::test {
namespace {

using history::SeenPlayer;

// Returns the row texts in the order shown, so comparing the result with EXPECT_EQ checks the
// order as well as the content. A list without rows gives an empty QStringList.
QStringList ListTexts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// Reads column 0, the player's name, from the top-level rows in the order shown. Tests that need
// another column read it themselves: 1 is the server, 2 the address and 5 the time seen.
QStringList ResultNames(const ui::TPlayerHistoryForm& form)
{
    QStringList out;
    for (int i = 0; i < form.Results_List->topLevelItemCount(); ++i)
        out.append(form.Results_List->topLevelItem(i)->text(0));
    return out;
}

// Puts a history beside the connected main window. Rows get into it in two ways: seed() writes
// straight into the database with a time the test chooses, while the service's recordPoll() goes
// through the recorder, as the program's own polls do. What the history window shows comes back
// from the recorder's thread, so tests that read results go through answered(), search() or
// showHistoryOf(), or wait for a signal themselves.
class PlayerHistoryWindowTest : public ConnectedFixture
{
protected:
    // The sound setting is changed after the base set-up and before a test body opens the history
    // or creates a window, so the watchlist alerts raised later find it off.
    void SetUp() override
    {
        ConnectedFixture::SetUp();
        // No desktop session here: alerts take the in-window path.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        ui::App().settings.watchlistSound = false;
    }

    // Opens the history before returning, unlike openPlayerHistoryInBackground(), which the
    // start-up tests use. ASSERT_TRUE can stand only in a function that returns nothing; when it
    // fails it ends this helper, and the calling test runs on.
    void openHistory() { ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path())); }

    // Reaches the database without waiting for the recorder, so a seeded row can be searched in
    // the next statement. The service is asked on each call, so no reference is kept over the
    // close and reopen that some tests do.
    history::PlayerHistory& db() { return ui::App().playerHistory().database(); }

    // Records one poll of `server` at `time`, as a window of the program does.
    void seed(const QByteArray& server, quint16 port, const QDateTime& time,
              const QList<SeenPlayer>& players)
    {
        // The time is passed in rather than taken from the clock, which lets a test place a
        // sighting weeks back for date filters and purges.
        history::PollRecord poll{{server, port}, time, 5000, players};
        ASSERT_TRUE(db().recordPoll(poll));
    }

    // Creates the window on first use and hands back the same one afterwards. It is not shown
    // here, and it stays owned by m_windows, so callers must not delete it.
    ui::TPlayerHistoryForm* historyForm()
    {
        if (!m_windows.playerHistoryForm)
            m_windows.createPlayerHistoryForm();
        return m_windows.playerHistoryForm.get();
    }

    // Runs `act` and waits for the history's answer by `signal`: searches,
    // "also seen as" and "forget" are answered from the recorder's thread.
    template <typename Signal> void answered(Signal signal, const std::function<void()>& act)
    {
        // The spy has to exist before the action runs, or an answer that comes back quickly from
        // the other thread could be missed.
        QSignalSpy spy(&ui::App().playerHistory().recorder(), signal);
        act();
        // The answer is awaited for at most five seconds, and it must arrive while wait() runs. An
        // action that spins the event loop itself must therefore stop before the answer comes.
        ASSERT_TRUE(spy.wait(5000));
        // The spy sits at the recorder, where the signal starts. Events still queued for the
        // window are run here, so its lists and labels are up to date when the caller reads them.
        QCoreApplication::processEvents();
    }

    // Searches as a user does, by typing and clicking, so the server box and the date check box
    // take part with whatever they are set to. A test that wants an unfiltered search has to reset
    // them first.
    void search(const QString& text)
    {
        ui::TPlayerHistoryForm* form = historyForm();
        form->Search_Edit->setText(text);
        answered(&history::HistoryRecorder::searched,
                 [&] { QTest::mouseClick(form->Search_Btn, Qt::LeftButton); });
    }

    // Uses the window's own entry point instead of its search button. On return the results for
    // the text are listed, and the window has been created if it was not there yet.
    void showHistoryOf(const QString& text)
    {
        answered(&history::HistoryRecorder::searched, [&] { historyForm()->showHistoryOf(text); });
    }
};

// Follows a poll from the main window through the service into the database, first with recording
// on and then with it off.
TEST_F(PlayerHistoryWindowTest, EveryAppliedPollOfTheMainWindowIsRecorded)
{
    openHistory();
    connectIn();
    const QByteArray port = m_server->portText();
    // The text matches a part of the name in either case: "alpha" finds "Alpha Beta". The server
    // key narrows the search to the port this simulated server got.
    history::HistoryQuery query = history::QueryFromText(QStringLiteral("alpha"));
    query.server = history::ServerKey{"127.0.0.1", quint16(port.toUInt())};
    // The row appears only after the server has answered and the poll has been written, so the
    // search is repeated until it finds something.
    ASSERT_TRUE(WaitUntil([&] { return !db().search(query).isEmpty(); }));
    const history::Sighting seen = db().search(query).first();
    EXPECT_EQ(seen.cleanName, QStringLiteral("Alpha Beta"));
    EXPECT_EQ(seen.server.port, port.toUInt());
    // One row however many polls have run by now, because a player who stays on the server adds to
    // the same sighting.
    EXPECT_EQ(db().search(history::QueryFromText(QStringLiteral("X"))).size(), 1);

    // Switched off: the next polls leave the history as it is, still readable.
    ui::App().settings.recordPlayers = false;
    // Changing the field alone does not reach the service; applySettings() hands it over, and
    // recording stops from then on.
    ui::App().playerHistory().applySettings(ui::App().settings);
    // The player list is replaced with a name not seen before, so a poll recorded by mistake would
    // leave a row that the search below finds.
    m_server->players = {{1, 10, "Newcomer"}};
    // Calls the timer's handler directly instead of waiting for the interval. A row that must not
    // appear cannot be waited for, so settle() gives the poll its time before the search.
    Part<ui::ConnectionPart>(*m_main).InfoTimerTimer();
    settle();
    EXPECT_TRUE(db().search(history::QueryFromText(QStringLiteral("Newcomer"))).isEmpty());
    EXPECT_FALSE(db().search(history::QueryFromText(QStringLiteral("alpha"))).isEmpty());
}

TEST_F(PlayerHistoryWindowTest, TheMainWindowRecordsNamesAsSentLikeTheOverview)
{
    openHistory();
    // The server is started here, ahead of connectIn(), so that the coloured names are in place
    // for the very first poll.
    m_server = &startServer();
    m_server->players = {{4, 30, "^1Red^7Fox"}, {2, 60, "X"}};
    connectIn();
    const quint16 port = quint16(m_server->portText().toUInt());
    history::HistoryQuery query = history::QueryFromText(QStringLiteral("fox"));
    query.server = history::ServerKey{"127.0.0.1", port};
    ASSERT_TRUE(WaitUntil([&] { return !db().search(query).isEmpty(); }));
    // The name is stored with its colour codes, although the search for "fox" matched it without
    // regard to them. The cleaned form is kept separately in cleanName.
    EXPECT_EQ(db().search(query).first().name, "^1Red^7Fox");

    // The overview's poll of the same server sees the same player, in the
    // same stay: still one sighting.
    ui::App().playerHistory().recordPoll(
        CommandHistory::serverKey("127.0.0.1", m_server->portText()), 5000,
        {{"^1Red^7Fox", -1, {}}});
    // The second poll has no address for the player, its third value being empty, and still must
    // not open a sighting of its own beside the one from the main window.
    EXPECT_EQ(db().search(query).size(), 1);
}

// A watcher's mark on the store is said in the overview and the history
// window while the watcher runs, and no longer once it is gone.
TEST_F(PlayerHistoryWindowTest, TheWindowsSayWhenAWatcherRecordsIntoTheirHistory)
{
    openHistory();
    ui::TPlayerHistoryForm* form = historyForm();
    ui::TOverviewForm* overview = m_windows.createOverviewForm();
    form->show();
    overview->show();
    // Looks the label up by object name, so one check serves both windows. The label counts as
    // shown only if it exists, is visible and has the exact text; since a child of a hidden window
    // is never visible, both windows are shown first.
    const auto shown = [&](QWidget* window) {
        auto* label = window->findChild<QLabel*>(QStringLiteral("Watcher_Label"));
        return label && label->isVisible() &&
               label->text() == QStringLiteral("A watcher records into this history");
    };
    EXPECT_FALSE(shown(form));
    EXPECT_FALSE(shown(overview));
    {
        // The mark stands in for a running watcher and lasts as long as this block: its destructor
        // gives it up, which is how the watcher is "gone" below.
        history::WatcherMark mark;
        QString error;
        ASSERT_TRUE(mark.take(history::HistoryFilePath(m_dir.path()), &error))
            << error.toStdString();
        // Asks the service to look for the mark now, so the test need not wait for a check of its
        // own accord.
        ui::App().playerHistory().checkWatcher();
        EXPECT_TRUE(shown(form));
        EXPECT_TRUE(shown(overview));
    }
    // Giving up the mark does not change the labels by itself; they follow at the next check.
    ui::App().playerHistory().checkWatcher();
    EXPECT_FALSE(shown(form));
    EXPECT_FALSE(shown(overview));
}

TEST_F(PlayerHistoryWindowTest, SearchesListNewestFirstAndShowAlsoSeenAs)
{
    openHistory();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime old = now.addDays(-20);
    seed("198.51.100.4", 27960, old, {{"^1Sneaky", 3, "203.0.113.7"}});
    // One minute before the newest poll, so newest first gives a fixed order: Sneaky (now),
    // OtherGuy (60 s ago), Sneaky (20 days ago).
    seed("198.51.100.4", 27960, now.addSecs(-60), {{"Other^7Guy", 4, "203.0.113.7"}});
    seed("198.51.100.9", 27961, now, {{"Sneaky", 2, "192.0.2.55"}, {"Bystander", 5, "192.0.2.9"}});
    writeServers({{"Far", "198.51.100.9", "27961", "", "secret"}});
    createWindows();
    ui::TPlayerHistoryForm* form = historyForm();
    form->PlayerHistory1Click();

    struct Case
    {
        QString text;
        QString server; // "" any
        bool lastWeek;
        QStringList names;
    };
    // The expected names follow from the three seeded polls. "203.0.113.*" and "203.0.113." both
    // mean the start of an address and find the same two rows; "sneaky" with the last week set
    // loses the row that is 20 days old and keeps one.
    const Case cases[] = {
        {QStringLiteral("SNEAK"), {}, false, {QStringLiteral("Sneaky"), QStringLiteral("Sneaky")}},
        {QStringLiteral("203.0.113.*"),
         {},
         false,
         {QStringLiteral("OtherGuy"), QStringLiteral("Sneaky")}},
        {QStringLiteral("203.0.113."),
         {},
         false,
         {QStringLiteral("OtherGuy"), QStringLiteral("Sneaky")}},
        {QStringLiteral("192.0.2.55"), {}, false, {QStringLiteral("Sneaky")}},
        {QString(),
         QStringLiteral("198.51.100.9:27961"),
         false,
         {QStringLiteral("Sneaky"), QStringLiteral("Bystander")}},
        {QStringLiteral("sneaky"), {}, true, {QStringLiteral("Sneaky")}},
        {QStringLiteral("nobody"), {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.text + QLatin1Char('/') + c.server).toStdString());
        // Showing a window that is already visible does nothing, so it is hidden first; otherwise
        // the server box would keep what it was filled with in the round before.
        form->hide();
        form->show(); // the server box is filled as the window shows
        form->Server_CB->setCurrentIndex(c.server.isEmpty() ? 0
                                                            : form->Server_CB->findData(c.server));
        // findData() returns -1 for a server that is not in the box. Without this check the round
        // would go on with no server chosen.
        ASSERT_GE(form->Server_CB->currentIndex(), 0);
        // Only the check box is set. The date fields keep what the window put there, so the case
        // also covers that this range leaves out a day 20 days back.
        form->Dates_Check->setChecked(c.lastWeek);
        search(c.text);
        QStringList names = ResultNames(*form);
        QStringList expected = c.names;
        // Sneaky and Bystander were seeded in one poll with the same time, so newest first says
        // nothing about which of them leads. Both lists are sorted for this case alone.
        if (c.text.isEmpty()) { // seen in the same poll: either order
            names.sort();
            expected.sort();
        }
        EXPECT_EQ(names, expected);
    }

    // The newest "Sneaky" is the one from 192.0.2.55; the one from
    // 203.0.113.7 shares that address with "OtherGuy".
    form->Server_CB->setCurrentIndex(0);
    // The last case may have left filters behind; with them the older sighting could be missing
    // and the two rows expected below would not be there.
    form->Dates_Check->setChecked(false);
    search(QStringLiteral("sneaky"));
    ASSERT_EQ(form->Results_List->topLevelItemCount(), 2);
    EXPECT_EQ(form->Results_List->topLevelItem(0)->text(2), QStringLiteral("192.0.2.55"));
    // Row 1 is the older sighting, at 203.0.113.7. Choosing it starts a lookup on the recorder's
    // thread, answered by alsoSeen rather than by searched.
    answered(&history::HistoryRecorder::alsoSeen,
             [&] { form->Results_List->setCurrentItem(form->Results_List->topLevelItem(1)); });
    // The full list is compared: the chosen player's own name must not appear among the names also
    // seen at his address.
    EXPECT_EQ(ListTexts(form->AlsoNames_List), QStringList{QStringLiteral("OtherGuy")});
    EXPECT_TRUE(ListTexts(form->AlsoAddresses_List).contains(QStringLiteral("192.0.2.55")));
    EXPECT_TRUE(form->BanAddress_Btn->isEnabled());
}

TEST_F(PlayerHistoryWindowTest, PlayerMenuOpensTheWindowSearchedForThatPlayer)
{
    openHistory();
    connectIn();
    // The window is created but left hidden, so its being visible later proves that the menu entry
    // opened it.
    historyForm();
    ASSERT_TRUE(Control<QAction>(*m_main, "PlayerHistory_MI")->isEnabled());
    ASSERT_TRUE(WaitUntil([&] { return Players(*m_main).gridRowCount() == 3; }));
    // The menu entry searches the history, so a poll must have been recorded before it is
    // triggered or the result list would be empty.
    ASSERT_TRUE(WaitUntil(
        [&] { return !db().search(history::QueryFromText(QStringLiteral("alpha"))).isEmpty(); }));
    // A table view receives mouse events through its viewport, and visualRect() gives positions in
    // the viewport's coordinates, so both the click and the menu event go there.
    QWidget* viewport = Control<QTableView>(*m_main, "PlayersGrid")->viewport();
    const QPoint at = Control<QTableView>(*m_main, "PlayersGrid")
                          ->visualRect(Players(*m_main).index(0, PlayerTableModel::NameCol))
                          .center();
    // The menu event is built and sent by hand, after a left click on the same spot has made that
    // row the current one.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QApplication::sendEvent(viewport, &menuEvent);
    ASSERT_TRUE(WaitUntil([&] { return Control<QMenu>(*m_main, "UserPopup")->isVisible(); }));
    QAction* entry =
        Control<QMenu>(*m_main, "UserPopup")->findChild<QAction*>(QStringLiteral("PlayerHistory1"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), QStringLiteral("&History of this player"));
    // The name is read from the same cell that was clicked, so the test does not depend on which
    // player the server lists first.
    const QString player =
        Players(*m_main).data(Players(*m_main).index(0, PlayerTableModel::NameCol)).toString();
    answered(&history::HistoryRecorder::searched, [&] { entry->trigger(); });
    Control<QMenu>(*m_main, "UserPopup")->hide();

    ui::TPlayerHistoryForm* form = historyForm();
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->Search_Edit->text(), player);
    EXPECT_EQ(ResultNames(*form), QStringList{player});

    // Tools > Player History opens it as it was left.
    form->hide();
    // Opened this way the window keeps its last search; only the entry in the player's menu puts a
    // name in the box.
    Control<QAction>(*m_main, "PlayerHistory_MI")->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Search_Edit->text(), player);
}

TEST_F(PlayerHistoryWindowTest, WatchedPlayerIsSaidOnceAndMarkedNeverActedOn)
{
    openHistory();
    history::WatchEntry watch;
    watch.kind = history::WatchEntry::Kind::Name;
    watch.pattern = QStringLiteral("beta");
    watch.note = QStringLiteral("evades mutes");
    watch.added = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(db().addWatch(watch));
    // The entry was written straight into the database, so the service has to read the watchlist
    // again before its matching knows the pattern.
    ui::App().playerHistory().reloadWatchlist();
    connectIn();
    m_windows.createPlayerHistoryForm();

    const QString line = QStringLiteral("Watched player Alpha Beta on 127.0.0.1:%1: evades mutes")
                             .arg(QString::fromLatin1(m_server->portText()));
    // The pattern "beta" matches a part of "Alpha Beta" in either case. The line names player,
    // server and note, and the same text is expected in the status bar further down.
    ASSERT_TRUE(WaitUntil([&] { return Console(*m_main).plainText().contains(line); }));
    PlayerTableModel& table = Players(*m_main);
    // Grid rows count the heading as row 0, so players start at 1 and three grid rows mean two
    // players. Model indexes have no heading: grid row n is index row n - 1, hence the alphaRow -
    // 1 below.
    int alphaRow = 0;
    for (int row = 1; row < table.gridRowCount(); ++row)
        if (table.cell(row, PlayerTableModel::NameCol) == "Alpha Beta")
            alphaRow = row;
    // Zero is the heading row, so a value still at zero means the player was not found.
    ASSERT_GT(alphaRow, 0);
    EXPECT_TRUE(table.isWatchMarked(alphaRow));
    // With two players in the grid, the other one is in row 2 or row 1; it must stay unmarked, or
    // the mark would mean nothing.
    EXPECT_FALSE(table.isWatchMarked(alphaRow == 1 ? 2 : 1));
    EXPECT_TRUE(table.data(table.index(alphaRow - 1, PlayerTableModel::NameCol), Qt::BackgroundRole)
                    .isValid());
    EXPECT_EQ(ShownToolTip(table.data(table.index(alphaRow - 1, 0), Qt::ToolTipRole)),
              QStringLiteral("Watched player: evades mutes"));
    // No notification service: the alert is said in the window.
    ASSERT_TRUE(WaitUntil([&] { return m_main->statusBar()->currentMessage() == line; }));

    // Later polls keep the mark but say nothing again; nothing is sent.
    const qsizetype commandsBefore = commands().size();
    // Two more polls, run by hand, give the alert two chances to repeat. The command count was
    // taken before them, so a kick or a message sent on account of the match would show as a
    // difference.
    for (int i = 0; i < 2; ++i) {
        Part<ui::ConnectionPart>(*m_main).InfoTimerTimer();
        settle();
    }
    EXPECT_EQ(Console(*m_main).plainText().count(line), 1);
    ASSERT_TRUE(WaitUntil([&] { return table.gridRowCount() == 3; }));
    EXPECT_TRUE(table.isWatchMarked(alphaRow));
    EXPECT_EQ(commands().size(), commandsBefore);
}

// Counts the times a widget is shown: each is a notice appearing on the
// accessibility bus.
class ShowCounter final : public QObject
{
public:
    // Counting starts here. Showings before the counter is made are left out, which the tests use
    // by creating it just before the step they measure.
    explicit ShowCounter(QWidget* widget) { widget->installEventFilter(this); }
    int shown = 0;

protected:
    // Returning false passes the event on to the widget. Returning true would swallow it, and the
    // notice would no longer behave as it does in the program.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

// A list the admin holds still keeps its rows; everything else goes on: the
// polls are recorded, a watched newcomer is told in the console and to a
// screen reader with his note's own letters, the server's silence is marked
// and told. Going live shows the latest answer, marked.
TEST_F(PlayerHistoryWindowTest, AHeldListHoldsOnlyTheTable)
{
    openHistory();
    // Cyrillic, a dash and Chinese characters, written as escapes so the test does not depend on
    // the source file's encoding. They must come through unchanged to the console and to the
    // accessible name.
    const QString note = QStringLiteral("\u0436\u0443\u043a \u2014 \u6f22\u5b57");
    for (const char* pattern : {"beta", "newcomer"}) {
        history::WatchEntry watch;
        watch.kind = history::WatchEntry::Kind::Name;
        watch.pattern = QLatin1String(pattern);
        watch.note = note;
        watch.added = QDateTime::currentDateTimeUtc();
        ASSERT_TRUE(db().addWatch(watch));
    }
    ui::App().playerHistory().reloadWatchlist();
    connectIn();
    auto* grid = m_main->findChild<QTableView*>(QStringLiteral("PlayersGrid"));
    auto* group = m_main->findChild<QGroupBox*>(QStringLiteral("Players_GB"));
    auto* part = m_main->findChild<ui::ConnectionPart*>(QStringLiteral("SvrInfo_GB"));
    auto* consolePart = m_main->findChild<ui::ConsolePanel*>(QStringLiteral("Console_GB"));
    auto* console = m_main->findChild<QTextEdit*>(QStringLiteral("ConsoleRE"));
    auto* watchNotice = m_main->findChild<ui::Announcer*>(QStringLiteral("WatchNotice"));
    auto* serverNotice = m_main->findChild<ui::Announcer*>(QStringLiteral("ServerNotice"));
    ASSERT_TRUE(grid && group && part && consolePart && console && watchNotice && serverNotice);
    // Polls every 300 ms, so several answers arrive while the list is held and the waits below end
    // soon.
    part->infoTimer().setInterval(300);
    // The cast relies on the view showing the PlayerTableModel itself, with no proxy between,
    // which also lets the test use this model's indexes with the view.
    auto& table = *static_cast<PlayerTableModel*>(grid->model());
    // Waits until Alpha Beta's own match is over and marked in row 1. Only then can the steps
    // below count the newcomer's alert alone.
    ASSERT_TRUE(WaitUntil([&] { return table.gridRowCount() == 3 && table.isWatchMarked(1); }));

    // A console longer than its view, scrolled up: an alert brings its end back.
    for (int i = 0; i < 200; ++i)
        consolePart->console().appendText("an earlier line");
    // Lets the added lines be laid out first, so the scroll bar has its range when it is set to
    // the top.
    QCoreApplication::processEvents();
    console->verticalScrollBar()->setValue(0);
    ShowCounter watchShown(watchNotice);
    // Keyboard focus works only in the active window, and the click that holds the list depends on
    // it. The title with "(Paused)" confirms that the hold has begun before the server's answer
    // changes.
    QApplication::setActiveWindow(m_main.get());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(table.index(0, PlayerTableModel::NameCol)).center());
    ASSERT_EQ(group->title(), QStringLiteral("Live Player Info (Paused)"));
    m_server->players.append({1, 10, "Newcomer"});
    const QString line = QStringLiteral("Watched player Newcomer on 127.0.0.1:%1: %2")
                             .arg(QString::fromLatin1(m_server->portText()), note);
    // Seeing the line first proves that the poll with the newcomer has arrived. The table checks
    // after it would pass too early otherwise, simply because nothing had been received.
    ASSERT_TRUE(WaitUntil([&] { return console->toPlainText().contains(line); }));
    EXPECT_EQ(table.gridRowCount(), 3);
    EXPECT_EQ(table.cell(1, PlayerTableModel::NameCol), "Alpha Beta");
    QCoreApplication::processEvents();
    EXPECT_GT(console->verticalScrollBar()->value(), 0);
    // The scroll bar having moved does not prove that the end is in view, so the rectangle of the
    // last text position is checked against the viewport; both use viewport coordinates.
    QTextCursor end(console->document());
    end.movePosition(QTextCursor::End);
    EXPECT_TRUE(console->viewport()->rect().contains(console->cursorRect(end)));
    // Told to a screen reader: a notification named with the line appears.
    EXPECT_EQ(watchShown.shown, 1);
    // What a screen reader gets is read through the accessibility interface, not from the widget:
    // the role, the name it reads out and whether it counts as visible.
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(watchNotice);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->role(), QAccessible::Notification);
    EXPECT_EQ(told->text(QAccessible::Name), line);
    EXPECT_FALSE(told->state().invisible);
    // The newcomer is in the history although the held table does not list him. This also brings
    // up the history window, so the main window has to be made active again later.
    showHistoryOf(QStringLiteral("Newcomer"));
    EXPECT_EQ(ResultNames(*historyForm()), QStringList{QStringLiteral("Newcomer")});

    // The server stops answering: marked and told while the list holds still.
    ShowCounter serverShown(serverNotice);
    m_server->silent = true;
    // Only the start of the title is compared because the time follows it. Ten seconds are
    // allowed, as the silence has to last through unanswered polls first.
    ASSERT_TRUE(WaitUntil(
        [&] { return part->title().startsWith(QStringLiteral("Server Info (No answer since")); },
        10000));
    EXPECT_TRUE(serverNotice->text().startsWith(QStringLiteral("Server Sim is not responding.")));
    EXPECT_EQ(group->title(), QStringLiteral("Live Player Info (Paused)"));
    m_server->silent = false;
    ASSERT_TRUE(WaitUntil([&] { return part->title() == QStringLiteral("Server Info"); }, 10000));
    EXPECT_EQ(serverNotice->text(), QStringLiteral("Server Sim answers again."));
    // One showing for the silence and one for the return. The counter was made just before the
    // server fell silent, so nothing earlier is included.
    EXPECT_EQ(serverShown.shown, 2);

    // Back in the window (the history window took the focus), the admin
    // leaves the list: the latest answer, the newcomer marked with more than
    // a colour, and the clicked row not left selected over its mark.
    QApplication::setActiveWindow(m_main.get());
    // The list must have the focus again before it can lose it: only giving the focus to the
    // console ends the hold.
    ASSERT_TRUE(WaitUntil([&] { return grid->hasFocus(); }));
    console->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitUntil([&] { return group->title() == QStringLiteral("Live Player Info"); }));
    // Checked without another wait: once the title has lost "(Paused)", the table already holds
    // the latest answer, the heading and three players.
    ASSERT_EQ(table.gridRowCount(), 4);
    EXPECT_EQ(table.cell(3, PlayerTableModel::NameCol), "Newcomer");
    EXPECT_TRUE(table.isWatchMarked(3));
    // Index row 2 is grid row 3, the newcomer. The decoration is the sign beside the colour, for
    // those who cannot tell the colour apart.
    EXPECT_TRUE(table.index(2, PlayerTableModel::NameCol).data(Qt::DecorationRole).isValid());
    EXPECT_TRUE(table.isWatchMarked(1));
    EXPECT_FALSE(grid->selectionModel()->isRowSelected(0, {}));
    // Going live applies an answer that contains the newcomer once more, and that must not tell of
    // him a second time.
    EXPECT_EQ(console->toPlainText().count(line), 1);
}

TEST_F(PlayerHistoryWindowTest, BanActionOpensTheBanDialogFilledIn)
{
    openHistory();
    seed("198.51.100.4", 27960, QDateTime::currentDateTimeUtc(), {{"Cheater", 1, "203.0.113.66"}});
    connectIn();
    ui::TPlayerHistoryForm* form = historyForm();
    showHistoryOf(QStringLiteral("cheat"));
    ASSERT_EQ(form->Results_List->topLevelItemCount(), 1);
    // The test selects no row: after a search with one result the button already acts on that
    // result's address.
    QTest::mouseClick(form->BanAddress_Btn, Qt::LeftButton);
    ASSERT_TRUE(m_cmds->isVisible());
    EXPECT_EQ(m_cmds->CmdsPageControl->currentIndex(), ui::TCmdsDialog::kBanPage);
    EXPECT_EQ(m_cmds->IPEdit->text(), QStringLiteral("203.0.113.66"));
    // Nothing goes out until the user confirms.
    settle();
    // settle() has given a command time to reach the server. The search is for the text "addip" in
    // each command received, since other commands may be there.
    for (const QByteArray& command : commands())
        EXPECT_FALSE(command.contains("addip"));
    m_cmds->close();
}

TEST_F(PlayerHistoryWindowTest, ForgetAndWatchlistActions)
{
    openHistory();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The second player, with another name and address, is there to show that forgetting the first
    // one leaves the rest alone.
    seed("198.51.100.4", 27960, now, {{"Leaver", 1, "203.0.113.80"}, {"Stays", 2, "192.0.2.1"}});
    createWindows();
    ui::TPlayerHistoryForm* form = historyForm();
    showHistoryOf(QStringLiteral("leaver"));
    ASSERT_EQ(ResultNames(*form), QStringList{QStringLiteral("Leaver")});

    // Watch the address: the watchlist page takes it, the user adds a note.
    QTest::mouseClick(form->WatchAddress_Btn, Qt::LeftButton);
    // The button only switches the page and fills in the pattern; nothing is stored until the add
    // button is clicked, which leaves the user room for a note.
    ui::WatchlistPage* page = form->Watchlist;
    EXPECT_EQ(form->HistoryPages->currentIndex(), ui::TPlayerHistoryForm::kWatchlistPage);
    EXPECT_EQ(page->Pattern_Edit->text(), QStringLiteral("203.0.113.80"));
    page->Note_Edit->setText(QStringLiteral("spam"));
    QTest::mouseClick(page->AddWatch_Btn, Qt::LeftButton);
    ASSERT_EQ(db().watchlist().size(), 1);
    EXPECT_EQ(db().watchlist().first().note, QStringLiteral("spam"));

    // Changed, exported, removed, imported back.
    page->Watch_List->setCurrentItem(page->Watch_List->topLevelItem(0));
    // Saving works on the entry selected in the list. The size check after it makes sure that the
    // entry was changed and not added a second time.
    page->Note_Edit->setText(QStringLiteral("spam, twice"));
    QTest::mouseClick(page->SaveWatch_Btn, Qt::LeftButton);
    ASSERT_EQ(db().watchlist().size(), 1);
    EXPECT_EQ(db().watchlist().first().note, QStringLiteral("spam, twice"));
    const QString csv = m_dir.path() + QStringLiteral("/watch.csv");
    // The scripted dialogs give their answers from a queue, so the path has to be there before the
    // click that asks for it.
    m_dialogs.fileAnswers.push_back(csv);
    QTest::mouseClick(page->ExportCsv_Btn, Qt::LeftButton);
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("kind,pattern,note,added"));
    page->Watch_List->setCurrentItem(page->Watch_List->topLevelItem(0));
    QTest::mouseClick(page->RemoveWatch_Btn, Qt::LeftButton);
    EXPECT_TRUE(db().watchlist().isEmpty());
    // The same file is read back after the entry was removed, so the row found below, with its
    // comma inside the note, must have come out of the CSV file.
    m_dialogs.fileAnswers.push_back(csv);
    QTest::mouseClick(page->ImportCsv_Btn, Qt::LeftButton);
    ASSERT_EQ(page->Watch_List->topLevelItemCount(), 1);
    EXPECT_EQ(page->Watch_List->topLevelItem(0)->text(2), QStringLiteral("spam, twice"));

    // Forget: asked first; No keeps everything, Yes deletes name and address.
    form->HistoryPages->setCurrentIndex(ui::TPlayerHistoryForm::kHistoryPage);
    form->Results_List->setCurrentItem(form->Results_List->topLevelItem(0));
    // No answer has been queued for the question, and that counts as No. The row must still be
    // listed.
    QTest::mouseClick(form->Forget_Btn, Qt::LeftButton);
    EXPECT_EQ(ResultNames(*form), QStringList{QStringLiteral("Leaver")});
    m_dialogs.questionAnswers.push_back(true);
    form->Results_List->setCurrentItem(form->Results_List->topLevelItem(0));
    // After Yes the list is searched again by itself, so the answer to wait for is the usual
    // searched signal.
    answered(&history::HistoryRecorder::searched,
             [&] { QTest::mouseClick(form->Forget_Btn, Qt::LeftButton); });
    EXPECT_TRUE(ResultNames(*form).isEmpty());
    // A search by address finds nothing either: the player is gone under both, not just under the
    // name that was searched.
    EXPECT_TRUE(db().search(history::QueryFromText(QStringLiteral("203.0.113.80"))).isEmpty());
    EXPECT_EQ(db().search(history::QueryFromText(QStringLiteral("stays"))).size(), 1);
}

// Another program holds the file: a watchlist edit says so instead of
// holding the window for the busy time-out, and stores nothing.
TEST_F(PlayerHistoryWindowTest, AWatchlistEditWhileTheFileIsHeldElsewhereSaysSo)
{
    openHistory();
    createWindows();
    ui::TPlayerHistoryForm* form = historyForm();
    form->show();
    ui::WatchlistPage* page = form->Watchlist;
    {
        // Holds the write lock for this block only, in place of the other program. ok() is checked
        // because without the lock the edit would succeed and prove nothing.
        WriteLock lock(m_dir.path() + QStringLiteral("/players.sqlite"));
        ASSERT_TRUE(lock.ok());
        page->propose(history::WatchEntry::Kind::Name, QStringLiteral("Griefer"));
        QTest::mouseClick(page->AddWatch_Btn, Qt::LeftButton);
        ASSERT_EQ(m_dialogs.messages().size(), 1);
        EXPECT_TRUE(m_dialogs.messages().first().startsWith(
            QStringLiteral("The watchlist could not be changed")))
            << m_dialogs.messages().first().toStdString();
    }
    // Looked at after the lock is gone: the refused edit was dropped, not kept back to be written
    // later.
    EXPECT_TRUE(db().watchlist().isEmpty());
    // The same click again, with nothing typed anew. It succeeds because the refusal left the
    // proposed pattern in its field.
    QTest::mouseClick(page->AddWatch_Btn, Qt::LeftButton);
    EXPECT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_EQ(db().watchlist().size(), 1);
}

// Each refused edit says its own reason where the user acted; a change that
// is refused or fails leaves the entry as it was, the same entry.
TEST_F(PlayerHistoryWindowTest, WatchlistEditsSayTheirOwnReasonAndAChangeKeepsTheEntry)
{
    openHistory();
    createWindows();
    ui::TPlayerHistoryForm* form = historyForm();
    form->show();
    ui::WatchlistPage* page = form->Watchlist;
    ASSERT_TRUE(db().addWatch(history::WatchEntry::forServerName("Griefer", {}, {})));
    ASSERT_TRUE(db().addWatch(history::WatchEntry::forServerName("Camper", {}, {})));
    // The entries were written past the page, so it has to read them again before its rows can be
    // selected.
    page->reload();
    const QList<history::WatchEntry> before = db().watchlist();
    // Row -1 gives a null item, and setting that as the current item clears the selection, which
    // is the state for adding a new entry.
    const auto select = [&](int row) {
        page->Watch_List->setCurrentItem(page->Watch_List->topLevelItem(row));
    };
    const struct
    {
        QPushButton* button;
        int row; // -1: a new entry
        int kind;
        const char* pattern;
        const char* said;
    } edits[] = {
        {page->AddWatch_Btn, -1, 0, "GRIEFER", "That pattern is on the watchlist already."},
        {page->AddWatch_Btn, -1, 1, "not.an.address", "Please enter an address (203.0.113.7)"},
        {page->SaveWatch_Btn, 1, 0, "griefer", "That pattern is on the watchlist already."},
        {page->SaveWatch_Btn, 1, 1, "999.1.1.1", "Please enter an address (203.0.113.7)"},
        {page->SaveWatch_Btn, 1, 0, "Camper",
         "The watchlist could not be changed: another "
         "program has players.sqlite open ("},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.pattern);
        select(e.row);
        page->Kind_CB->setCurrentIndex(e.kind);
        page->Pattern_Edit->setText(QString::fromLatin1(e.pattern));
        page->Note_Edit->setText(QStringLiteral("a note"));
        const qsizetype shown = m_dialogs.messages().size();
        {
            WriteLock lock(m_dir.path() + QStringLiteral("/players.sqlite"));
            // The lock is made in every round and given up at once unless the case is the one
            // about the held file; there it has to last until the click has been handled.
            if (QLatin1String(e.said).startsWith(QLatin1String("The watchlist could not")))
                ASSERT_TRUE(lock.ok());
            else
                lock.release();
            QTest::mouseClick(e.button, Qt::LeftButton);
        }
        ASSERT_EQ(m_dialogs.messages().size(), shown + 1);
        EXPECT_TRUE(m_dialogs.messages().last().startsWith(QLatin1String(e.said)))
            << m_dialogs.messages().last().toStdString();
        EXPECT_EQ(page->Pattern_Edit->text(), QString::fromLatin1(e.pattern)) << "kept as typed";
        const QList<history::WatchEntry> now = db().watchlist();
        ASSERT_EQ(now.size(), 2);
        // Comparing the ids shows that a refused change did not delete the entry and add it anew,
        // and comparing the notes that "a note" was not stored halfway.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(now[i].id, before[i].id);
            EXPECT_EQ(now[i].pattern, before[i].pattern);
            EXPECT_EQ(now[i].note, before[i].note);
        }
    }
    // A change that is made keeps the entry's place and when it was added.
    select(1);
    // The one edit here that goes through. Same id, same place and same time added mean that the
    // entry was updated rather than replaced.
    page->Note_Edit->setText(QStringLiteral("only at night"));
    QTest::mouseClick(page->SaveWatch_Btn, Qt::LeftButton);
    const QList<history::WatchEntry> after = db().watchlist();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[1].id, before[1].id);
    EXPECT_EQ(after[1].note, QStringLiteral("only at night"));
    EXPECT_EQ(after[1].added, before[1].added);
}

TEST_F(PlayerHistoryWindowTest, CorruptDatabaseAtStartIsMovedAsideAndToldOnce)
{
    const QString path = m_dir.path() + QStringLiteral("/players.sqlite");
    {
        QFile broken(path);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        // Fills the file with 8192 bytes that are no SQLite database. The size is compared again
        // below to show that the file was moved as a whole.
        broken.write(QByteArray(8192, 'x'));
    }
    createWindows();
    m_windows.createPlayerHistoryForm();
    // As the program starts: the file is checked beside the windows.
    QSignalSpy opened(&ui::App().playerHistory(), &ui::HistoryService::opened);
    // Returns before the check is done; the opened signal reports its end. The spy is set up first
    // so the signal cannot be missed.
    ui::App().openPlayerHistoryInBackground(m_dir.path());
    ASSERT_TRUE(opened.wait(10000));
    ASSERT_TRUE(ui::App().playerHistory().isOpen());
    ASSERT_EQ(m_dialogs.shown.size(), 1);
    const QString told = m_dialogs.messages().first();
    EXPECT_TRUE(told.contains(QStringLiteral("moved aside")));
    // The old file is where the message says, kept whole.
    const QStringList aside =
        QDir(m_dir.path()).entryList({QStringLiteral("players.sqlite.broken-*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1) << aside.join(QLatin1Char(' ')).toStdString();
    // The user has to find the file from the message, so the full path is expected in it, written
    // with the platform's own separators.
    EXPECT_TRUE(
        told.contains(QDir::toNativeSeparators(m_dir.path() + QLatin1Char('/') + aside.first())));
    EXPECT_EQ(QFileInfo(m_dir.path() + QLatin1Char('/') + aside.first()).size(), 8192);
    // A new, working history in its place; a second start says nothing.
    EXPECT_TRUE(db().addWatch(history::WatchEntry::forServerName("Someone", {}, {})));
    // Opens the same folder again as a second start would. The entry added just before is still
    // there, so the new file was used and not moved aside in its turn.
    ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path()));
    EXPECT_EQ(m_dialogs.shown.size(), 1);
    EXPECT_EQ(db().watchlist().size(), 1);
}

// The moved-aside notice shows once the new history records: polls that
// come while it waits for OK are recorded and matched.
TEST_F(PlayerHistoryWindowTest, TheMovedAsideNoticeNeverHoldsUpTheRecording)
{
    {
        QFile broken(m_dir.path() + QStringLiteral("/players.sqlite"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(8192, 'x'));
    }
    createWindows();
    ui::HistoryService& service = ui::App().playerHistory();
    bool openWhileShown = false;
    // Runs while the message is on the screen, before it is answered, and records a poll at that
    // very moment. The state is kept in a variable and checked after the opening is over.
    m_dialogs.whileShown = [&](const ScriptedDialogs::Shown&) {
        openWhileShown = service.isOpen();
        service.recordPoll("198.51.100.4:27960", 2500, {{"WhileAsked", 3, "192.0.2.5"}});
    };
    QSignalSpy opened(&service, &ui::HistoryService::opened);
    ui::App().openPlayerHistoryInBackground(m_dir.path());
    ASSERT_TRUE(opened.wait(10000));
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.messages().first().contains(QStringLiteral("moved aside")));
    EXPECT_TRUE(openWhileShown);
    // Asks the recorder to write what it holds, so the search that follows does not have to wait
    // for its usual rhythm.
    service.recorder().flush();
    EXPECT_TRUE(WaitUntil([&] {
        return db().search(history::QueryFromText(QStringLiteral("whileasked"))).size() == 1;
    }));
}

// A history that cannot be used is said once, in a message at the start and
// in the History window, with its cause; another cause is said again.
TEST_F(PlayerHistoryWindowTest, AHistoryThatCannotBeUsedIsSaidWithItsCause)
{
    const QString path = m_dir.path() + QStringLiteral("/players.sqlite");
    createWindows();
    ui::TPlayerHistoryForm* form = historyForm();
    ui::HistoryService& service = ui::App().playerHistory();
    // The cases build on each other and must keep this order: the second one first removes the
    // folder that the first put in the file's place. It then makes a proper history, closes it and
    // raises the version number stored in the file.
    const struct
    {
        std::function<void()> make;
        const char* cause;
    } cases[] = {
        {[&] { ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("players.sqlite"))); },
         "players.sqlite is a folder, not a file"},
        {[&] {
             ASSERT_TRUE(QDir(path).removeRecursively());
             openHistory();
             service.close();
             RawValue(path, QStringLiteral("PRAGMA user_version = 99"));
         },
         "it was made by a newer version of the program"},
    };
    int told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cause);
        c.make();
        // Two starts for each cause: the second fails in the same way and must add no message.
        for (int start = 0; start < 2; ++start) {
            QSignalSpy opened(&service, &ui::HistoryService::opened);
            ui::App().openPlayerHistoryInBackground(m_dir.path());
            // The signal comes when the opening has ended, also when it failed; whether there is a
            // usable history is told by isOpen().
            ASSERT_TRUE(opened.wait(10000));
            ASSERT_FALSE(service.isOpen());
        }
        // The total grows by one for each cause, so after two causes and four starts two messages
        // have been shown.
        ASSERT_EQ(m_dialogs.messages().size(), ++told) << "said once";
        const QString message = m_dialogs.messages().last();
        EXPECT_TRUE(message.contains(QLatin1String(c.cause))) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("No player history is kept this run.")));
        form->PlayerHistory1Click();
        EXPECT_EQ(form->Status_Label->text(), message);
        // Hidden so that the next round opens the window afresh and its label has to take up the
        // new cause.
        form->hide();
    }
    // Neither file was broken, so neither may be moved aside. Folders are included in the search
    // because the first case put a folder there.
    EXPECT_TRUE(QDir(m_dir.path())
                    .entryList({QStringLiteral("players.sqlite.broken-*")}, QDir::AllEntries)
                    .isEmpty());
}

// Polls that cannot be written, here for a full disk (the file held at its
// size), are said at once in the main window's status bar and in the
// History window, with the cause; nothing is lost.
TEST_F(PlayerHistoryWindowTest, AFullDiskIsSaidAtOnceInTheWindowsWithItsCause)
{
    openHistory();
    createWindows();
    ui::TPlayerHistoryForm* form = historyForm();
    form->PlayerHistory1Click();
    ui::HistoryService& service = ui::App().playerHistory();
    history::HistoryRecorder& recorder = service.recorder();
    // Ten minutes in milliseconds, far beyond the five seconds waited below, so the message cannot
    // come from a failure that has merely lasted long enough.
    recorder.setLastingFailureMs(600000);
    // Limits the file to the pages it has now. It can no longer grow, which has the effect of a
    // full disk without filling one.
    recorder.setPageLimit(RawValue(m_dir.path() + QStringLiteral("/players.sqlite"),
                                   QStringLiteral("PRAGMA page_count"))
                              .toInt());
    QSignalSpy failed(&service, &ui::HistoryService::recordingFailed);
    QList<SeenPlayer> crowd;
    // Sixty-four different names on each of ten servers make 640 sightings, more than fits into
    // the pages already there.
    for (int i = 0; i < 64; ++i)
        crowd.append({QByteArray("Crowd") + QByteArray::number(i), i, "192.0.2.7"});
    for (int server = 0; server < 10; ++server)
        service.recordPoll("198.51.100.4:" + QByteArray::number(27960 + server), 2500, crowd);
    recorder.flush();
    ASSERT_TRUE(failed.wait(5000));
    // The first argument of the first signal is the text for the user. Both windows must show
    // exactly this text, not wording of their own.
    const QString text = failed.first().first().toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("The player history cannot be written: the disk is "
                                               "full (")))
        << text.toStdString();
    EXPECT_EQ(m_main->statusBar()->currentMessage(), text);
    EXPECT_EQ(form->Status_Label->text(), text);
    // Zero lifts the limit. The polls are not sent again, so the 640 rows counted below come from
    // what the recorder kept while it could not write.
    recorder.setPageLimit(0);
    ASSERT_TRUE(WaitUntil([&] {
        return RawValue(m_dir.path() + QStringLiteral("/players.sqlite"),
                        QStringLiteral("SELECT count(*) FROM sightings"))
                   .toInt() == 640;
    }));
    // Ten polls could not be written and the later attempts may have failed as well, yet the
    // windows were told once.
    EXPECT_EQ(failed.size(), 1);
}

// players.sqlite on a file system mounted read-only (as root, where file
// rights do not hold): the user is told why, and the windows go on.
TEST_F(PlayerHistoryWindowTest, AReadOnlyHistoryIsSaidWithItsCause)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    // A folder of its own below the program folder serves as the mount point, so the rest of the
    // test's files stay writable.
    const QString folder = m_dir.path() + QStringLiteral("/ro");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray mountPoint = QFile::encodeName(folder);
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // Declared right after the mount succeeded, so the file system is taken down however the test
    // ends, a failed assertion included. The lazy unmount also works while a file on it is still
    // open.
    struct Unmount
    {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mountPoint};
    ui::HistoryService& service = ui::App().playerHistory();
    ASSERT_TRUE(ui::App().openPlayerHistory(folder));
    service.recordPoll("198.51.100.4:27960", 2500, {{"Before", 1, "192.0.2.1"}});
    // A file system cannot be made read-only while a file on it is open for writing, so the
    // history is closed before the remount.
    service.close();
    ASSERT_EQ(::mount("tmpfs", mountPoint.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr),
              0);
    createWindows();
    QSignalSpy opened(&service, &ui::HistoryService::opened);
    ui::App().openPlayerHistoryInBackground(folder);
    ASSERT_TRUE(opened.wait(10000));
    EXPECT_FALSE(service.isOpen());
    ASSERT_EQ(m_dialogs.messages().size(), 1);
    EXPECT_TRUE(m_dialogs.messages().first().contains(
        QStringLiteral("cannot be used: players.sqlite is read-only.")))
        << m_dialogs.messages().first().toStdString();
    // Kept as it was, not moved aside.
    EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.broken-*")}, QDir::AllEntries).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/players.sqlite")));
}

// Each row is one sighting: its own time on the server, and the server by
// the name it is stored under, with its address; one no longer stored by
// its address alone.
TEST_F(PlayerHistoryWindowTest, ARowShowsItsOwnTimeAndTheStoredServerName)
{
    openHistory();
    const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-7200);
    // Records one poll a minute, both ends included: 12 minutes make 13 polls, and the time from
    // first to last is the 0:12 expected in the row. The 60000 equals this step in milliseconds.
    const auto stay = [&](const QByteArray& ip, quint16 port, int fromMinute, int minutes) {
        for (int m = 0; m <= minutes; ++m)
            ASSERT_TRUE(db().recordPoll({{ip, port},
                                         start.addSecs((fromMinute + m) * 60),
                                         60000,
                                         {{"Regular", 1, "192.0.2.1"}}}));
    };
    stay("198.51.100.4", 27960, 0, 12);  // 0:12
    // The first stay ended at minute 12, so 18 minutes pass without a poll of the player. That
    // starts a new sighting with its own time instead of lengthening the first to 1:35.
    stay("198.51.100.4", 27960, 30, 65); // 1:05, a new sighting after the gap
    stay("203.0.113.9", 27961, 0, 3);    // 0:03, on a server no longer stored
    // "Other" has the address of the first server but the port of the vanished one. Neither may
    // borrow its name, so both address and port have to match.
    writeServers({{"^1Red ^7Base", "198.51.100.4", "27960", "m", "r"},
                  {"Other", "198.51.100.4", "27961", "m", "r"}});
    createWindows();
    showHistoryOf(QStringLiteral("regular"));
    ui::TPlayerHistoryForm* form = historyForm();
    QStringList rows;
    for (int i = 0; i < form->Results_List->topLevelItemCount(); ++i)
        rows << form->Results_List->topLevelItem(i)->text(1) + QLatin1Char('|') +
                    form->Results_List->topLevelItem(i)->text(5);
    // Sorted to make the comparison independent of the list's order. Digits come before "^", so
    // the server known only by its address is first.
    rows.sort();
    EXPECT_EQ(rows.join(QLatin1Char(',')).toStdString(),
              "203.0.113.9:27961|0:03,^1Red ^7Base (198.51.100.4:27960)|0:12,"
              "^1Red ^7Base (198.51.100.4:27960)|1:05");
}

TEST_F(PlayerHistoryWindowTest, AtTheStartTheHistoryOpensBesideTheWindows)
{
    openHistory();
    // A hundred days old, past the 90 days kept by default, so the purge at the opening has
    // something to remove.
    seed("198.51.100.4", 27960, QDateTime::currentDateTimeUtc().addDays(-100),
         {{"Ancient", 1, "192.0.2.1"}});
    ui::App().playerHistory().close();
    createWindows();
    ui::TPlayerHistoryForm* form = historyForm();
    ui::HistoryService& service = ui::App().playerHistory();
    QSignalSpy opened(&service, &ui::HistoryService::opened);
    ui::App().openPlayerHistoryInBackground(m_dir.path());
    // The end of the opening is reported through the event loop, which has not run since the call,
    // so the service must still be opening here.
    EXPECT_TRUE(service.isOpening());
    EXPECT_FALSE(service.isOpen());

    // A poll and a search while it opens wait for it; the window says so.
    service.recordPoll("198.51.100.4:27960", 2500, {{"EarlyBird", 4, "192.0.2.9"}});
    form->showHistoryOf(QStringLiteral("early"));
    EXPECT_EQ(form->Status_Label->text(), QStringLiteral("The player history is opening..."));
    EXPECT_FALSE(form->Search_Btn->isEnabled());
    // The search asked for above is answered only after the opening, so the spy for searched is in
    // place before opened is awaited. No second search is started: the waiting one must run by
    // itself.
    answered(&history::HistoryRecorder::searched, [&] { ASSERT_TRUE(opened.wait(10000)); });
    EXPECT_FALSE(service.isOpening());
    ASSERT_TRUE(service.isOpen());
    EXPECT_TRUE(form->Search_Btn->isEnabled());
    EXPECT_EQ(ResultNames(*form), QStringList{QStringLiteral("EarlyBird")});
    // The purge of the start ran on the other thread.
    EXPECT_TRUE(db().search(history::QueryFromText(QStringLiteral("ancient"))).isEmpty());
    // An ordinary start has nothing to tell, so no dialog appears, purge or not.
    EXPECT_TRUE(m_dialogs.shown.isEmpty());
}

TEST_F(PlayerHistoryWindowTest, RetentionAtStartAndTheWindowsSettings)
{
    openHistory();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Forty days and five days: both are within the 90 days in force now, and only the first is
    // beyond the 30 set below.
    seed("198.51.100.4", 27960, now.addDays(-40), {{"Old", 1, "192.0.2.1"}});
    seed("198.51.100.4", 27960, now.addDays(-5), {{"Recent", 2, "192.0.2.2"}});
    createWindows();
    ui::TPlayerHistoryForm* form = historyForm();
    form->PlayerHistory1Click();
    EXPECT_TRUE(form->RecordPlayers_Check->isChecked());
    EXPECT_EQ(form->KeepDays_Spin->value(), 90);

    // Thirty days kept: saved to settings.ini and the older sighting goes at
    // once; a start purges the same way.
    EXPECT_EQ(form->MaxSize_Spin->value(), 500);
    form->KeepDays_Spin->setValue(30);
    form->MaxSize_Spin->setValue(2000);
    form->RecordPlayers_Check->setChecked(false);
    form->WatchSound_Check->setChecked(false);
    QTest::mouseClick(form->SaveHistorySettings_Btn, Qt::LeftButton);
    // The purge runs on the history's own thread.
    EXPECT_TRUE(WaitUntil(
        [&] { return db().search(history::QueryFromText(QStringLiteral("old"))).isEmpty(); }));
    EXPECT_EQ(db().search(history::QueryFromText(QStringLiteral("recent"))).size(), 1);
    // One click on save brings the recording and sound settings into force in the running service,
    // before the file is looked at.
    EXPECT_FALSE(db().recording());
    EXPECT_FALSE(ui::App().playerHistory().soundOn());
    // Read back from the file itself, so the values must have been written and not just changed in
    // memory.
    const ProgramSettings saved =
        LoadProgramSettings(m_dir.path() + QStringLiteral("/settings.ini"));
    EXPECT_EQ(saved.historyDays, 30);
    EXPECT_EQ(saved.historyMaxMb, 2000);
    EXPECT_FALSE(saved.recordPlayers);
    EXPECT_FALSE(saved.watchlistSound);

    // Saving the settings switched recording off, and seed() writes through the same database, so
    // it is switched on again for one more row.
    db().setRecording(true);
    // Thirty-one days is just past the new limit and well within the old one of 90, so the row
    // goes only if the new start uses the value that was set.
    seed("198.51.100.4", 27960, now.addDays(-31), {{"Stale", 3, "192.0.2.3"}});
    ui::App().playerHistory().close();
    ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path()));
    EXPECT_TRUE(db().search(history::QueryFromText(QStringLiteral("stale"))).isEmpty());
    EXPECT_EQ(db().search(history::QueryFromText(QStringLiteral("recent"))).size(), 1);
}

TEST(WatchSound, IsAShortWaveOfTheProgram)
{
    QFile sound(QStringLiteral(":/sounds/WATCH.wav"));
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    // A WAVE file starts with "RIFF", four bytes of length and then "WAVE", so the first 12 bytes
    // are enough and the second name is at offset 8.
    const QByteArray head = sound.read(12);
    EXPECT_TRUE(head.startsWith("RIFF"));
    EXPECT_EQ(head.mid(8, 4), QByteArray("WAVE"));
    // Below 65536 bytes, which keeps the sound short and the program that carries it small.
    EXPECT_LT(sound.size(), 64 * 1024);
}

} // namespace
} // namespace ot::test
