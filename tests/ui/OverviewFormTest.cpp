// SPDX-License-Identifier: GPL-3.0-or-later
// The servers overview: rows and states from real polls of simulated servers,
// sort and selection over refreshes, the player search, opening a server in
// the main window, and one command sent to several servers.
#include "UiFixture.h"

#include "console/SessionLog.h"
#include "history/PlayerHistory.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/HistoryService.h"
#include "ui/common/Look.h"
#include "ui/overview/ColouredText.h"
#include "ui/overview/OverviewModel.h"
#include "ui/overview/OverviewPlayersModel.h"
#include "ui/overview/TOverviewForm.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QUdpSocket>

#include <algorithm>

using namespace ot;
using namespace ot::test;
using ot::ui::OverviewModel;
using ot::ui::OverviewServer;

namespace {

class OverviewFormTest : public UiFixture
{
protected:
    void TearDown() override
    {
        m_windows.overviewForm.reset();
        UiFixture::TearDown();
    }

    // The connect and main windows and the overview, as the program wires
    // them; the overview polls every `periodMs`.
    ui::TOverviewForm* openOverview(int periodMs = 400)
    {
        createWindows();
        m_windows.createOverviewForm();
        ui::TOverviewForm* o = m_windows.overviewForm.get();
        o->setPollPeriodMs(periodMs);
        o->showOverview();
        return o;
    }

    // A port on 127.0.0.1 that nothing listens on.
    static QByteArray closedPort()
    {
        QUdpSocket s;
        EXPECT_TRUE(s.bind(QHostAddress::LocalHost, 0));
        return QByteArray::number(s.localPort());
    }

    const OverviewServer& row(const char* name)
    {
        for (const OverviewServer& s : overview()->model().servers())
            if (s.record.ServerName == name)
                return s;
        ADD_FAILURE() << "no row " << name;
        static OverviewServer none;
        return none;
    }

    QString cell(int viewRow, int column)
    {
        return overview()->sorted().index(viewRow, column).data().toString();
    }

    // Names of the table's rows as the view shows them (cleaned), joined.
    QString shownNames()
    {
        QStringList names;
        for (int r = 0; r < overview()->sorted().rowCount(); ++r)
            names << cell(r, OverviewModel::Name);
        return names.join(QLatin1Char(','));
    }

    bool pollsPast(int n)
    {
        const int target = overview()->pollsDone() + n;
        return WaitUntil([&] { return overview()->pollsDone() >= target; }, 8000);
    }

    ui::TOverviewForm* overview() { return m_windows.overviewForm.get(); }
};

// Each stored server gets a row: an answering one with its map, players and
// padlock; a silent one marked in red only after two unanswered polls; a
// closed port said at once as offline. Nothing but getstatus is sent.
TEST_F(OverviewFormTest, RowsShowEachServersStateFromItsPolls)
{
    sim::SimServer& alive = startServer();
    alive.variables = sim::DefaultVariables("ut4_casa", 12, true);
    alive.players = {{7, 40, "^1Major ^7Tom"}, {3, 80, "Ground"}};
    sim::SimServer& silent = startServer();
    silent.silent = true;
    writeServers({{"^2Alive", "127.0.0.1", alive.portText(), "m", "r"},
                  {"Silent", "127.0.0.1", silent.portText(), "m", "r"},
                  {"Closed", "127.0.0.1", closedPort(), "m", "r"}});
    ui::TOverviewForm* o = openOverview();
    ASSERT_EQ(o->model().rowCount(), 3);

    ASSERT_TRUE(pollsPast(1));
    EXPECT_EQ(row("^2Alive").state, OverviewServer::State::Answering);
    EXPECT_EQ(row("Closed").state, OverviewServer::State::Offline);
    // One unanswered poll is no verdict yet.
    EXPECT_NE(row("Silent").state, OverviewServer::State::Silent);
    ASSERT_TRUE(pollsPast(1));
    EXPECT_EQ(row("Silent").state, OverviewServer::State::Silent);

    const QModelIndex a = o->model().index(0, 0);
    auto at = [&](int column, int role = Qt::DisplayRole) {
        return o->model().index(a.row(), column).data(role);
    };
    EXPECT_EQ(at(OverviewModel::Name).toString(), QStringLiteral("Alive"));
    EXPECT_EQ(at(OverviewModel::Name, ui::kColouredTextRole).toByteArray(), QByteArray("^2Alive"));
    EXPECT_EQ(at(OverviewModel::Address).toString(),
              QStringLiteral("127.0.0.1:") + QString::fromLatin1(alive.portText()));
    EXPECT_EQ(at(OverviewModel::Map).toString(), QStringLiteral("ut4_casa"));
    EXPECT_EQ(at(OverviewModel::Players).toString(), QStringLiteral("2 / 12"));
    EXPECT_FALSE(at(OverviewModel::Password, Qt::DecorationRole).isNull()) << "padlock";
    EXPECT_TRUE(at(OverviewModel::Response).toString().endsWith(QStringLiteral(" ms")));
    EXPECT_EQ(at(OverviewModel::State).toString(), QStringLiteral("Answering"));

    const QModelIndex s = o->model().index(1, OverviewModel::State);
    EXPECT_TRUE(s.data().toString().startsWith(QStringLiteral("No answer since ")))
        << s.data().toString().toStdString();
    EXPECT_EQ(s.data().toString().size(), QStringLiteral("No answer since HH:mm:ss").size());
    EXPECT_EQ(s.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(o->model().index(1, OverviewModel::Map).data().toString().isEmpty());
    EXPECT_EQ(o->model().index(2, OverviewModel::State).data().toString(),
              QStringLiteral("offline"));

    for (const auto& p : alive.received())
        EXPECT_TRUE(p.data.endsWith("getstatus")) << p.data.toStdString();
    EXPECT_FALSE(alive.received().isEmpty());
}

// The overview's polls reach the player history as the main window's do:
// every answering server's players, under its address and port.
TEST_F(OverviewFormTest, PollsAreRecordedInThePlayerHistory)
{
    sim::SimServer& one = startServer();
    // Player text is shown as text, never read as markup.
    one.players = {{7, 40, "^1Major ^7<i>Tom</i>"}};
    sim::SimServer& two = startServer();
    two.players = {{3, 80, "Ground"}};
    writeServers({{"One", "127.0.0.1", one.portText(), "m", "r"},
                  {"Two", "127.0.0.1", two.portText(), "m", "r"}});
    // No desktop session and no sound here: the alert stays in the program.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ui::App().settings.watchlistSound = false;
    ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path()));
    history::PlayerHistory& db = ui::App().playerHistory().database();
    ASSERT_TRUE(db.addWatch(history::WatchEntry::forServerName(
        "^1Major ^7<i>Tom</i>", QStringLiteral("<img src=/nothing.png>spam"), {})));
    ui::App().playerHistory().reloadWatchlist();
    ui::TOverviewForm* o = openOverview();
    auto seenOn = [&](const char* name, sim::SimServer& server) {
        history::HistoryQuery query = history::QueryFromText(QString::fromLatin1(name));
        query.server = history::ServerKey{"127.0.0.1", quint16(server.portText().toUInt())};
        return db.search(query);
    };
    ASSERT_TRUE(WaitUntil([&] { return !seenOn("ground", two).isEmpty(); }, 8000));
    ASSERT_TRUE(WaitUntil([&] { return !seenOn("major", one).isEmpty(); }, 8000));
    EXPECT_EQ(seenOn("major", one).first().cleanName, QStringLiteral("Major <i>Tom</i>"));
    EXPECT_TRUE(seenOn("ground", one).isEmpty());

    // The watched player is marked where the overview shows him: his row
    // among the players and his server's name.
    o->OverviewFilter_Edit->setText(QStringLiteral("o"));
    QAbstractItemModel* players = o->OverviewPlayers_Grid->model();
    ASSERT_EQ(players->rowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        const QModelIndex name = players->index(row, ui::OverviewPlayersModel::Name);
        const bool watched = name.data().toString() == QLatin1String("Major <i>Tom</i>");
        EXPECT_EQ(name.data(Qt::BackgroundRole).value<QBrush>().color() == ui::kWatchMark, watched)
            << qPrintable(name.data().toString());
        EXPECT_EQ(ShownToolTip(name.data(Qt::ToolTipRole)),
                  watched ? QStringLiteral("Watched player: <img src=/nothing.png>spam")
                          : QString());
    }
    for (int row = 0; row < 2; ++row) {
        const QModelIndex server = o->model().index(row, OverviewModel::Name);
        const bool watched = server.data().toString() == QLatin1String("One");
        EXPECT_EQ(ShownToolTip(server.data(Qt::ToolTipRole)),
                  watched ? QStringLiteral("Watched players here: Major <i>Tom</i>") : QString());
    }
}

// The table sorts by any column, and a refresh changes cells in place: the
// order and the selected server stay while polls go on.
TEST_F(OverviewFormTest, SortAndSelectionSurviveRefreshes)
{
    sim::SimServer& few = startServer();
    few.players = {{1, 10, "One"}};
    sim::SimServer& many = startServer();
    many.players = {{1, 10, "A"}, {2, 10, "B"}, {3, 10, "C"}};
    sim::SimServer& some = startServer();
    some.players = {{1, 10, "D"}, {2, 10, "E"}};
    writeServers({{"Few", "127.0.0.1", few.portText(), "m", "r"},
                  {"Many", "127.0.0.1", many.portText(), "m", "r"},
                  {"Some", "127.0.0.1", some.portText(), "m", "r"}});
    ui::TOverviewForm* o = openOverview();
    ASSERT_TRUE(pollsPast(1));

    o->Overview_Grid->horizontalHeader()->setSortIndicator(OverviewModel::Players,
                                                           Qt::DescendingOrder);
    EXPECT_EQ(shownNames(), QStringLiteral("Many,Some,Few"));
    o->Overview_Grid->selectRow(1);
    ASSERT_EQ(o->OverviewPlayers_Grid->model()->rowCount(), 2) << "Some's players beside";

    ASSERT_TRUE(pollsPast(2));
    EXPECT_EQ(shownNames(), QStringLiteral("Many,Some,Few"));
    const QModelIndexList selected = o->Overview_Grid->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data().toString(), QStringLiteral("Some"));
    EXPECT_EQ(o->OverviewPlayers_Grid->model()->rowCount(), 2);

    // A server that gains players moves to its place in the order.
    few.players = {{1, 10, "1"}, {1, 10, "2"}, {1, 10, "3"}, {1, 10, "4"}};
    ASSERT_TRUE(pollsPast(2));
    EXPECT_EQ(shownNames(), QStringLiteral("Few,Many,Some"));
    EXPECT_EQ(o->Overview_Grid->selectionModel()->selectedRows().value(0).data().toString(),
              QStringLiteral("Some"));

    o->Overview_Grid->horizontalHeader()->setSortIndicator(OverviewModel::Name, Qt::AscendingOrder);
    EXPECT_EQ(shownNames(), QStringLiteral("Few,Many,Some"));

    // Addresses sort as numbers: ports of any length in their order.
    o->Overview_Grid->horizontalHeader()->setSortIndicator(OverviewModel::Address,
                                                           Qt::AscendingOrder);
    QList<int> ports;
    for (int r = 0; r < 3; ++r)
        ports << cell(r, OverviewModel::Address).section(QLatin1Char(':'), 1).toInt();
    EXPECT_TRUE(std::is_sorted(ports.begin(), ports.end()));
}

// Tabbing into the servers makes a row current; with one server no arrow key
// moves, so that row is selected at once and its players show beside it.
TEST_F(OverviewFormTest, TheRowTabbedIntoIsSelectedAndItsPlayersShow)
{
    sim::SimServer& only = startServer();
    only.players = {{1, 10, "One"}, {2, 20, "Two"}};
    writeServers({{"Only", "127.0.0.1", only.portText(), "m", "r"}});
    ui::TOverviewForm* o = openOverview();
    ASSERT_TRUE(pollsPast(1));
    o->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(o));
    o->OverviewFilter_Edit->setFocus();
    QTest::keyClick(o->OverviewFilter_Edit, Qt::Key_Tab);
    ASSERT_TRUE(o->Overview_Grid->hasFocus());
    ASSERT_TRUE(o->Overview_Grid->currentIndex().isValid());
    const QModelIndexList selected = o->Overview_Grid->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].data().toString(), QStringLiteral("Only"));
    EXPECT_EQ(o->OverviewPlayers_Grid->model()->rowCount(), 2);
}

// The filter box finds a player by name on any server, colour codes and
// letter case ignored, and names the server beside each find.
TEST_F(OverviewFormTest, PlayerFilterFindsAPlayerOnAnyServer)
{
    sim::SimServer& one = startServer();
    one.players = {{1, 10, "Ground"}, {2, 20, "Control"}};
    sim::SimServer& two = startServer();
    two.players = {{9, 30, "^4Major ^7Tom"}, {1, 10, "Other"}};
    sim::SimServer& three = startServer();
    three.players = {{4, 50, "major league"}};
    writeServers({{"One", "127.0.0.1", one.portText(), "m", "r"},
                  {"Two", "127.0.0.1", two.portText(), "m", "r"},
                  {"Three", "127.0.0.1", three.portText(), "m", "r"}});
    ui::TOverviewForm* o = openOverview();
    ASSERT_TRUE(pollsPast(1));

    QTest::keyClicks(o->OverviewFilter_Edit, QStringLiteral("MAJOR"));
    QAbstractItemModel* players = o->OverviewPlayers_Grid->model();
    ASSERT_EQ(players->rowCount(), 2);
    QStringList found;
    for (int r = 0; r < players->rowCount(); ++r)
        found << players->index(r, 0).data().toString() + QLatin1Char('/') +
                     players->index(r, 1).data().toString();
    found.sort();
    EXPECT_EQ(found.join(QLatin1Char(',')), QStringLiteral("Three/major league,Two/Major Tom"));
    EXPECT_FALSE(o->OverviewPlayers_Grid->isColumnHidden(0)) << "the server is named";
    EXPECT_EQ(o->sorted().rowCount(), 2) << "only servers with a find";

    o->OverviewFilter_Edit->setText(QStringLiteral("tom"));
    ASSERT_EQ(players->rowCount(), 1);
    EXPECT_EQ(players->index(0, 2).data().toInt(), 9);
    EXPECT_EQ(players->index(0, 3).data().toInt(), 30);
    EXPECT_EQ(shownNames(), QStringLiteral("Two"));

    o->OverviewFilter_Edit->clear();
    EXPECT_EQ(o->sorted().rowCount(), 3);
    EXPECT_EQ(players->rowCount(), 0) << "no server selected";
}

// Enter (or a double-click) on a row opens that server in the main window in
// Rcon mode the connect window's way; with the main window connected, it
// switches server as its own Connect does; the context menu's Mod Connect
// switches mode too.
TEST_F(OverviewFormTest, OpeningARowConnectsTheMainWindow)
{
    sim::SimServer& first = startServer();
    sim::SimServer& second = startServer();
    writeServers({{"First", "127.0.0.1", first.portText(), "mp", "rp"},
                  {"Second", "127.0.0.1", second.portText(), "mp2", "rp2"}});
    ui::TOverviewForm* o = openOverview(2000);
    ASSERT_TRUE(WaitUntil([&] { return !m_connect->waitingAtStart(); }));
    QSignalSpy chosen(o, &ui::TOverviewForm::serverChosen);

    // A command waiting in the send box is not sent by the Enter.
    o->OverviewCmd_Edit->setText(QStringLiteral("status"));
    o->Overview_Grid->setFocus();
    o->Overview_Grid->setCurrentIndex(o->sorted().index(1, 0));
    QTest::keyClick(o->Overview_Grid, Qt::Key_Return);
    EXPECT_FALSE(o->sendPreview());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen[0][1].value<ConnectionMode>(), ConnectionMode::Rcon);
    ASSERT_TRUE(m_main->isVisible());
    EXPECT_FALSE(m_connect->isVisible());
    EXPECT_EQ(Control<QLabel>(*m_main, "SvrValue_Label")->text(), QStringLiteral("Second"));
    EXPECT_EQ(Control<QLabel>(*m_main, "PortValue_Label")->text(),
              QString::fromLatin1(second.portText()));
    EXPECT_TRUE(Connected(*m_main).isRcon());
    EXPECT_EQ(Connected(*m_main).rconPass, QByteArray("rp2"));

    // Connected: a double-click switches server as Connect does.
    QWidget* viewport = o->Overview_Grid->viewport();
    const QPoint at = o->Overview_Grid->visualRect(o->sorted().index(0, 1)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &doubleClick);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(Control<QLabel>(*m_main, "SvrValue_Label")->text(), QStringLiteral("First"));
    EXPECT_EQ(Control<QComboBox>(*m_main, "SvrsCB2")->currentIndex(), 0);
    EXPECT_EQ(Connected(*m_main).rconPass, QByteArray("rp"));
    EXPECT_TRUE(InfoTimer(*m_main).isActive());

    // The context menu's Mod Connect: the main window changes mode.
    o->Overview_Grid->selectRow(1);
    auto* mod = o->OverviewPopup->findChild<QAction*>(QStringLiteral("OverviewMod_MI"));
    ASSERT_TRUE(mod);
    mod->trigger();
    EXPECT_FALSE(Connected(*m_main).isRcon());
    EXPECT_EQ(Control<QLabel>(*m_main, "SvrValue_Label")->text(), QStringLiteral("Second"));
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& p : second.received())
            if (p.data.endsWith("getstatus"))
                return true;
        return false;
    }));
}

// The Tools menu item and the connect window's button open the overview.
TEST_F(OverviewFormTest, MenuAndConnectButtonOpenTheOverview)
{
    writeServers({{"Only", "127.0.0.1", closedPort(), "m", "r"}});
    createWindows();
    m_windows.createOverviewForm();
    ui::TOverviewForm* o = overview();
    EXPECT_FALSE(o->isVisible());
    QTest::mouseClick(connectChild<QPushButton>("Overview_Btn"), Qt::LeftButton);
    EXPECT_TRUE(o->isVisible());
    EXPECT_EQ(o->pollPeriodMs(), 10000) << "the default period";
    o->hide();
    ASSERT_TRUE(Control<QAction>(*m_main, "Overview_MI")->isEnabled());
    Control<QAction>(*m_main, "Overview_MI")->trigger();
    EXPECT_TRUE(o->isVisible());
}

// Send to several servers: the preview names each server with its command
// and marks the skipped ones; the answers come per server with their
// outcome, and each sent command lands in its server's history and session
// log; a command that carries a secret lands in neither.
TEST_F(OverviewFormTest, SendToSeveralPreviewsThenReportsEachServer)
{
    sim::SimServer& good = startServer();
    sim::SimServer& wrong = startServer();
    sim::SimServer& silent = startServer();
    silent.silent = true;
    good.rconPassword = "goodpw";
    wrong.rconPassword = "other";
    writeServers({{"^2Good", "127.0.0.1", good.portText(), "m", "goodpw"},
                  {"Wrong", "127.0.0.1", wrong.portText(), "m", "guess"},
                  {"NoPass", "127.0.0.1", good.portText(), "m", ""},
                  {"Quiet", "127.0.0.1", silent.portText(), "m", "pw"}});
    ui::TOverviewForm* o = openOverview();
    ASSERT_TRUE(pollsPast(2));

    QTest::mouseClick(o->OverviewAll_CB, Qt::LeftButton);
    QTest::keyClicks(o->OverviewCmd_Edit, QStringLiteral("say hello"));
    QTest::mouseClick(o->OverviewSend_Btn, Qt::LeftButton);
    ui::SendPreviewDialog* preview = o->sendPreview();
    ASSERT_TRUE(preview);
    ASSERT_TRUE(preview->isVisible());
    QTableWidget* grid = preview->grid();
    ASSERT_EQ(grid->rowCount(), 4);
    auto text = [grid](int r, int c) { return grid->item(r, c)->text(); };
    EXPECT_TRUE(text(0, 0).startsWith(QStringLiteral("Good (127.0.0.1:")));
    EXPECT_EQ(text(0, 1), QStringLiteral("/rcon say hello"));
    EXPECT_EQ(text(1, 1), QStringLiteral("/rcon say hello"));
    EXPECT_EQ(text(2, 2), QStringLiteral("skipped: no stored rcon password"));
    EXPECT_EQ(text(3, 2), QStringLiteral("skipped: not answering"));
    EXPECT_TRUE(text(2, 1).isEmpty());
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_FALSE(text(r, c).contains(QStringLiteral("goodpw"))) << "no password shown";
    good.clearReceived();
    QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("SendPreviewOk_Btn")),
                      Qt::LeftButton);

    ASSERT_TRUE(WaitUntil([&] { return o->OverviewResults_Grid->rowCount() == 4; }));
    QTableWidget* results = o->OverviewResults_Grid;
    auto outcome = [results](int r) { return results->item(r, 1)->text(); };
    EXPECT_EQ(outcome(0), QStringLiteral("complete"));
    EXPECT_EQ(outcome(1), QStringLiteral("refused password"));
    EXPECT_EQ(outcome(2), QStringLiteral("skipped: no stored rcon password"));
    EXPECT_EQ(outcome(3), QStringLiteral("skipped: not answering"));
    results->setCurrentCell(1, 0);
    EXPECT_EQ(o->OverviewAnswer_Memo->toPlainText().trimmed(), QStringLiteral("Bad rconpassword."));
    results->setCurrentCell(0, 0);
    EXPECT_FALSE(o->OverviewAnswer_Memo->toPlainText().isEmpty());

    QByteArrayList sentToGood;
    for (const auto& p : good.received())
        if (!p.data.endsWith("getstatus"))
            sentToGood << p.data.mid(4);
    EXPECT_EQ(sentToGood, QByteArrayList{"rcon goodpw say hello"}) << "NoPass shares the port";

    const QByteArray goodKey = CommandHistory::serverKey("127.0.0.1", good.portText());
    EXPECT_EQ(ui::App().history.entries(goodKey), QByteArrayList{"say hello"});
    QFile log(SessionLog::filePath("127.0.0.1", good.portText(), QDate::currentDate()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("say hello"));
    log.close();

    // The secret rule: sent, but neither kept nor logged.
    o->OverviewCmd_Edit->setText(QStringLiteral("g_password newsecret"));
    QTest::mouseClick(o->OverviewSend_Btn, Qt::LeftButton);
    ASSERT_TRUE(o->sendPreview());
    ASSERT_TRUE(o->sendPreview()->passwordConfirmation());
    o->sendPreview()->passwordConfirmation()->setChecked(true);
    o->sendPreview()->accept();
    ASSERT_TRUE(o->sending());
    ASSERT_TRUE(WaitUntil([&] { return !o->sending(); }));
    RunFor(50);
    EXPECT_EQ(ui::App().history.entries(goodKey), QByteArrayList{"say hello"});
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_FALSE(log.readAll().contains("newsecret"));
}

// A server that stops answering, silent or its port closed, keeps what its
// last answer showed, read as last seen with that answer's time: its map and
// players greyed and marked, its players listed greyed under its name marked
// so, and Find player names it so. Answering again, it reads as current.
TEST_F(OverviewFormTest, AServerThatStopsAnsweringReadsAsLastSeen)
{
    sim::SimServer& quiet = startServer();
    quiet.variables = sim::DefaultVariables("ut4_casa", 12, true);
    quiet.players = {{7, 40, "^1Major ^7Tom"}, {3, 80, "Ground"}};
    auto stopped = std::make_unique<sim::SimServer>();
    ASSERT_TRUE(stopped->start());
    const quint16 stoppedPort = stopped->port();
    const auto stoppedState = [&](sim::SimServer& s) {
        s.variables = sim::DefaultVariables("ut4_abbey", 8, false);
        s.players = {{5, 20, "^4major ^7league"}};
    };
    stoppedState(*stopped);
    sim::SimServer& alive = startServer();
    alive.players = {{1, 10, "Majorette"}};
    writeServers({{"^1Quiet", "127.0.0.1", quiet.portText(), "m", "r"},
                  {"Stopped", "127.0.0.1", stopped->portText(), "m", "r"},
                  {"Alive", "127.0.0.1", alive.portText(), "m", "r"}});
    ui::TOverviewForm* o = openOverview();
    ASSERT_TRUE(pollsPast(1));
    OverviewModel& model = o->model();
    auto at = [&](int row, int column, int role = Qt::DisplayRole) {
        return model.index(row, column).data(role);
    };
    QAbstractItemModel* players = o->OverviewPlayers_Grid->model();
    auto select = [&](const char* name) {
        for (int r = 0; r < o->sorted().rowCount(); ++r)
            if (cell(r, OverviewModel::Name) == QLatin1String(name))
                o->Overview_Grid->selectRow(r);
    };
    // Each find as "server/player", sorted.
    auto finds = [&] {
        QStringList found;
        for (int r = 0; r < players->rowCount(); ++r)
            found << players->index(r, ui::OverviewPlayersModel::Server).data().toString() +
                         QLatin1Char('/') +
                         players->index(r, ui::OverviewPlayersModel::Name).data().toString();
        found.sort();
        return found.join(QLatin1Char(',')).toStdString();
    };

    quiet.silent = true;
    stopped.reset();
    ASSERT_TRUE(WaitUntil(
        [&] {
            return model.server(0).state == OverviewServer::State::Silent &&
                   model.server(1).state == OverviewServer::State::Offline;
        },
        8000));
    ASSERT_TRUE(pollsPast(1)) << "later polls keep the time of the last answer";
    QString seen[2];
    for (int row = 0; row < 2; ++row) {
        seen[row] = QStringLiteral(" (last seen %1)")
                        .arg(model.server(row).lastAnswer.toString(QStringLiteral("HH:mm:ss")));
        SCOPED_TRACE(row);
        const QString map = row == 0 ? QStringLiteral("ut4_casa") : QStringLiteral("ut4_abbey");
        const QString count = row == 0 ? QStringLiteral("2 / 12") : QStringLiteral("1 / 8");
        EXPECT_EQ(at(row, OverviewModel::Map).toString().toStdString(),
                  (map + seen[row]).toStdString());
        EXPECT_EQ(at(row, OverviewModel::Players).toString().toStdString(),
                  (count + seen[row]).toStdString());
        for (int column : {int(OverviewModel::Map), int(OverviewModel::Players)})
            EXPECT_EQ(at(row, column, Qt::ForegroundRole).value<QColor>().name(),
                      ui::kLastSeenText.name());
    }
    EXPECT_EQ(at(0, OverviewModel::Password, Qt::AccessibleTextRole).toString().toStdString(),
              (QStringLiteral("Password") + seen[0]).toStdString());
    EXPECT_EQ(at(2, OverviewModel::Map).toString().toStdString(), "ut4_turnpike");
    EXPECT_FALSE(at(2, OverviewModel::Map, Qt::ForegroundRole).isValid());

    // The silent server's players: greyed, in plain text, under its name.
    select("Quiet");
    ASSERT_EQ(players->rowCount(), 2);
    EXPECT_FALSE(o->OverviewPlayers_Grid->isColumnHidden(ui::OverviewPlayersModel::Server));
    EXPECT_EQ(players->index(0, ui::OverviewPlayersModel::Server).data().toString().toStdString(),
              (QStringLiteral("Quiet") + seen[0]).toStdString());
    const QModelIndex tom = players->index(0, ui::OverviewPlayersModel::Name);
    EXPECT_EQ(tom.data().toString().toStdString(), "Major Tom");
    EXPECT_EQ(tom.data(Qt::ForegroundRole).value<QColor>().name(), ui::kLastSeenText.name());
    EXPECT_FALSE(tom.data(ui::kColouredTextRole).isValid()) << "drawn grey, not in its colours";
    select("Alive");
    ASSERT_EQ(players->rowCount(), 1);
    EXPECT_TRUE(o->OverviewPlayers_Grid->isColumnHidden(ui::OverviewPlayersModel::Server));
    EXPECT_FALSE(players->index(0, 1).data(Qt::ForegroundRole).isValid());

    o->OverviewFilter_Edit->setText(QStringLiteral("major"));
    EXPECT_EQ(finds(),
              (QStringList{QStringLiteral("Alive/Majorette"),
                           QStringLiteral("Quiet") + seen[0] + QStringLiteral("/Major Tom"),
                           QStringLiteral("Stopped") + seen[1] + QStringLiteral("/major league")}
                   .join(QLatin1Char(','))
                   .toStdString()));

    // Back: current again, wherever it shows.
    quiet.silent = false;
    stopped = std::make_unique<sim::SimServer>();
    ASSERT_TRUE(stopped->start(stoppedPort));
    stoppedState(*stopped);
    ASSERT_TRUE(WaitUntil(
        [&] {
            return model.server(0).state == OverviewServer::State::Answering &&
                   model.server(1).state == OverviewServer::State::Answering;
        },
        8000));
    EXPECT_EQ(finds(), "Alive/Majorette,Quiet/Major Tom,Stopped/major league");
    EXPECT_EQ(at(0, OverviewModel::Map).toString().toStdString(), "ut4_casa");
    EXPECT_FALSE(at(1, OverviewModel::Players, Qt::ForegroundRole).isValid());
    o->OverviewFilter_Edit->clear();
    select("Quiet");
    EXPECT_TRUE(o->OverviewPlayers_Grid->isColumnHidden(ui::OverviewPlayersModel::Server));
}

// Closed and opened again, the overview shows what its polls found before as
// last seen until each server answers again: one that stopped meanwhile
// never reads as current.
TEST_F(OverviewFormTest, ReopenedItShowsEarlierAnswersAsLastSeen)
{
    sim::SimServer& stops = startServer();
    stops.variables = sim::DefaultVariables("ut4_casa", 12, true);
    sim::SimServer& stays = startServer();
    writeServers({{"Stops", "127.0.0.1", stops.portText(), "m", "r"},
                  {"Stays", "127.0.0.1", stays.portText(), "m", "r"}});
    ui::TOverviewForm* o = openOverview();
    ASSERT_TRUE(pollsPast(1));
    ASSERT_TRUE(WaitUntil([&] { return !o->polling(); }));
    o->hide();
    stops.silent = true;
    RunFor(500); // past a poll period
    o->showOverview();
    OverviewModel& model = o->model();
    const QString time = model.server(0).lastAnswer.toString(QStringLiteral("HH:mm:ss"));
    auto text = [&](int row, int column) {
        return model.index(row, column).data().toString().toStdString();
    };
    EXPECT_EQ(text(0, OverviewModel::Map), "ut4_casa (last seen " + time.toStdString() + ")");
    EXPECT_EQ(text(0, OverviewModel::State), "Asking...");

    ASSERT_TRUE(
        WaitUntil([&] { return model.server(1).state == OverviewServer::State::Answering; }, 8000));
    EXPECT_EQ(text(1, OverviewModel::Map), "ut4_turnpike");
    ASSERT_TRUE(
        WaitUntil([&] { return model.server(0).state == OverviewServer::State::Silent; }, 8000));
    EXPECT_EQ(text(0, OverviewModel::State), "No answer since " + time.toStdString());
    EXPECT_EQ(text(0, OverviewModel::Map), "ut4_casa (last seen " + time.toStdString() + ")");
}

// Enter (or the keypad's) in the command field opens the preview, and the
// same key press leaves it open: Send there sends.
TEST_F(OverviewFormTest, EnterInTheCommandFieldOpensThePreviewAndNothingElse)
{
    sim::SimServer& a = startServer();
    sim::SimServer& b = startServer();
    a.rconPassword = b.rconPassword = "pw";
    writeServers(
        {{"A", "127.0.0.1", a.portText(), "m", "pw"}, {"B", "127.0.0.1", b.portText(), "m", "pw"}});
    ui::TOverviewForm* o = openOverview(5000);
    ASSERT_TRUE(pollsPast(1));
    QTest::mouseClick(o->OverviewAll_CB, Qt::LeftButton);
    auto commands = [](sim::SimServer& s) {
        QByteArrayList sent;
        for (const auto& p : s.received())
            if (!p.data.endsWith("getstatus"))
                sent << p.data.mid(4);
        return sent;
    };
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* command;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier, "say one"},
                {Qt::Key_Enter, Qt::KeypadModifier, "say two"}};
    QByteArrayList expected;
    for (const auto& k : keys) {
        SCOPED_TRACE(k.command);
        o->OverviewCmd_Edit->setFocus();
        o->OverviewCmd_Edit->clear();
        QTest::keyClicks(o->OverviewCmd_Edit, QLatin1String(k.command));
        QTest::keyClick(o->OverviewCmd_Edit, k.key, k.modifiers);
        QPointer<ui::SendPreviewDialog> preview = o->sendPreview();
        ASSERT_TRUE(preview);
        RunFor(50);
        ASSERT_TRUE(preview && preview->isVisible()) << "closed by the same key press";
        EXPECT_EQ(commands(a), expected) << "nothing sent before the preview's Send";
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("SendPreviewOk_Btn")),
                          Qt::LeftButton);
        expected << "rcon pw " + QByteArray(k.command);
        ASSERT_TRUE(WaitUntil([&] { return !o->sending() && commands(b) == expected; }));
        EXPECT_EQ(commands(a), expected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(o->sendPreview());
    }
}

// All servers follows the rows whichever way it is changed, a screen
// reader's actions included, and shows what the rows hold: one row unticked
// unticks it, every row ticked ticks it, a server added unticks it.
TEST_F(OverviewFormTest, AllServersTicksTheRowsThroughItsAccessibleActions)
{
    writeServers({{"One", "127.0.0.1", closedPort(), "m", "r"},
                  {"Two", "127.0.0.1", closedPort(), "m", "r"},
                  {"Three", "127.0.0.1", closedPort(), "m", "r"}});
    ui::TOverviewForm* o = openOverview(5000);
    OverviewModel& model = o->model();
    QCheckBox* all = o->OverviewAll_CB;
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(all);
    ASSERT_TRUE(box);
    QAccessibleActionInterface* actions = box->actionInterface();
    ASSERT_TRUE(actions);
    auto ticked = [&] {
        QString rows;
        for (const OverviewServer& s : model.servers())
            rows += s.checked ? QLatin1Char('x') : QLatin1Char('-');
        return rows.toStdString();
    };
    auto shown = [&] { return all->isChecked() && box->state().checked; };

    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(ticked(), "xxx");
    EXPECT_TRUE(shown());
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_EQ(ticked(), "---");
    EXPECT_FALSE(all->isChecked());
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(WaitUntil([&] { return ticked() == "xxx"; }));
    EXPECT_TRUE(shown());

    const QModelIndex two = model.index(1, OverviewModel::Name);
    ASSERT_TRUE(model.setData(two, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(all->isChecked());
    EXPECT_FALSE(box->state().checked);
    ASSERT_TRUE(model.setData(two, Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(shown());

    writeServers({{"One", "127.0.0.1", closedPort(), "m", "r"},
                  {"Two", "127.0.0.1", closedPort(), "m", "r"},
                  {"Three", "127.0.0.1", closedPort(), "m", "r"},
                  {"Four", "127.0.0.1", closedPort(), "m", "r"}});
    (void)ui::App().servers.load(dataPath() + QStringLiteral("/servers.db"));
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_FALSE(all->isChecked()) << ticked();
}

// The command field takes what the main window's command box takes: a line
// break inside the text (a lone carriage return is a blank to the engine, so
// "g_password" CR "x" would set it) or a letter beyond one byte is refused
// and said, and the text typed before stays.
TEST_F(OverviewFormTest, CommandFieldRefusesLineBreaksAndWideLetters)
{
    ui::TOverviewForm* o = openOverview();
    const struct
    {
        QString pasted;
        bool said;
    } cases[] = {
        {QStringLiteral(" g_password\rleakCR9"), true},
        {QStringLiteral(" g_password\nleakLF9"), true},
        {QStringLiteral(" g_password\r\nleakCRLF9"), true},
        {QStringLiteral(" \u0416"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        o->OverviewCmd_Edit->setText(QStringLiteral("say"));
        o->OverviewCmd_Edit->setCursorPosition(3);
        o->OverviewAnswer_Memo->clear();
        o->OverviewCmd_Edit->insert(c.pasted);
        EXPECT_EQ(o->OverviewCmd_Edit->text(), QStringLiteral("say"));
        EXPECT_EQ(o->OverviewAnswer_Memo->toPlainText().contains(QStringLiteral("one line")),
                  c.said);
    }
    // A pasted line with its own line end is that line.
    o->OverviewCmd_Edit->insert(QStringLiteral(" hello\r\n"));
    EXPECT_EQ(o->OverviewCmd_Edit->text(), QStringLiteral("say hello"));
}

// With the engine's request limit on every server, the overview polling, the
// main window connected to one of them and polling, its commands and a
// several-server command all share each server's budget: nothing is dropped
// and every command is answered.
// The main window and the overview polling one server record one player
// for a coloured name: the name as sent, shown cleaned.
TEST_F(OverviewFormTest, OneColouredPlayerPolledByBothWindowsIsOnePlayer)
{
    sim::SimServer& server = startServer();
    server.players = {{5, 40, "^1Red^7Fox"}};
    writeServers({{"Fox", "127.0.0.1", server.portText(), "m", "r"}});
    ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path()));
    ui::TOverviewForm* o = openOverview();
    ASSERT_TRUE(WaitUntil([&] { return !m_connect->waitingAtStart(); }));
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(m_main->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return Players(*m_main).gridRowCount() == 2; }));
    ASSERT_TRUE(pollsPast(2));
    ASSERT_NE(o, nullptr);

    history::HistoryRecorder& recorder = ui::App().playerHistory().recorder();
    recorder.flush();
    ASSERT_TRUE(WaitUntil([&] { return recorder.pendingPolls() == 0; }));
    history::HistoryQuery query = history::QueryFromText(QStringLiteral("redfox"));
    query.server = history::ServerKey{"127.0.0.1", quint16(server.portText().toUInt())};
    QList<history::Sighting> found;
    ASSERT_TRUE(WaitUntil([&] {
        found = ui::App().playerHistory().database().search(query);
        return !found.isEmpty();
    }));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().name, "^1Red^7Fox");
    EXPECT_EQ(found.first().cleanName, QStringLiteral("RedFox"));
}

TEST_F(OverviewFormTest, NothingDroppedWithOverviewMainWindowAndCommands)
{
    sim::SimServer& a = startServer();
    sim::SimServer& b = startServer();
    for (sim::SimServer* s : {&a, &b}) {
        s->rateLimit = true;
        s->rconPassword = "pw";
    }
    writeServers(
        {{"A", "127.0.0.1", a.portText(), "m", "pw"}, {"B", "127.0.0.1", b.portText(), "m", "pw"}});
    ui::TOverviewForm* o = openOverview(3000);
    ASSERT_TRUE(WaitUntil([&] { return !m_connect->waitingAtStart(); }));
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(m_main->isVisible());

    // Commands from the main window at once: with the polls, past the burst.
    for (int i = 0; i < 11; ++i)
        Part<ui::ConnectionPart>(*m_main).sendInMode("echo m" + QByteArray::number(i));
    o->OverviewAll_CB->click();
    o->OverviewCmd_Edit->setText(QStringLiteral("echo several"));
    ASSERT_TRUE(pollsPast(1));
    o->OverviewSend_BtnClick();
    ASSERT_TRUE(o->sendPreview());
    o->sendPreview()->accept();

    ASSERT_TRUE(WaitUntil([&] { return o->OverviewResults_Grid->rowCount() == 2; }, 30000));
    EXPECT_EQ(o->OverviewResults_Grid->item(0, 1)->text(), QStringLiteral("complete"));
    EXPECT_EQ(o->OverviewResults_Grid->item(1, 1)->text(), QStringLiteral("complete"));
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }, 30000));
    const QString console = Console(*m_main).plainText();
    for (int i = 0; i < 11; ++i)
        EXPECT_TRUE(console.contains(QStringLiteral("m%1").arg(i))) << i;
    // Every request to a server waits for its turn in that server's one
    // queue, so no wait stacks up past one refill of the budget.
    EXPECT_FALSE(console.contains(QStringLiteral("for the server's request limit.")));
    ASSERT_TRUE(pollsPast(2));
    EXPECT_EQ(a.droppedByLimit(), 0);
    EXPECT_EQ(b.droppedByLimit(), 0);
    EXPECT_EQ(o->model().server(0).state, OverviewServer::State::Answering);
    EXPECT_EQ(o->model().server(1).state, OverviewServer::State::Answering);
}

} // namespace
