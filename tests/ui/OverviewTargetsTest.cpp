// SPDX-License-Identifier: GPL-3.0-or-later
// The servers the overview acts on are the ones the admin picked, as they
// were stored then: a row opens its own record, a several-server command goes
// to what its preview showed (or is not sent), a poll is recorded under the
// address it asked, and results tell servers of one name apart.
#include "WindowsFixture.h"

#include "base/CommandAudit.h"
#include "core/WatchedServers.h"
#include "history/PlayerHistory.h"
#include "ui/common/ElidedLabel.h"
#include "ui/common/HistoryService.h"
#include "ui/lists/ListGrid.h"
#include "ui/lists/TableGridModel.h"
#include "ui/overview/OverviewModel.h"
#include "ui/overview/TOverviewForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

#include <algorithm>

using namespace ot;
using namespace ot::test;
using ot::ui::OverviewModel;
using ot::ui::OverviewServer;

namespace {

class OverviewTargetsTest : public WindowsFixture
{
protected:
    ui::TOverviewForm* openOverview(int periodMs = 400)
    {
        createAllWindows();
        m_windows.createOverviewForm();
        ui::TOverviewForm* o = m_windows.overviewForm.get();
        o->setPollPeriodMs(periodMs);
        o->showOverview();
        return o;
    }
    ui::TOverviewForm* overview() { return m_windows.overviewForm.get(); }

    bool pollsPast(int n)
    {
        const int target = overview()->pollsDone() + n;
        return WaitUntil([&] { return overview()->pollsDone() >= target; }, 8000);
    }

    // Edits the stored list in Manage Servers and saves it: `edit` gets the
    // grid (a row per record, in file order).
    void editServers(const std::function<void(ui::TableGridModel&)>& edit)
    {
        m_list->openServersPage();
        edit(*m_list->SvrsGrid->gridModel());
        m_list->SvrList_SaveList_BtnClick();
        m_list->ListForm_CloseBtn1Click();
    }
    static void setPort(ui::TableGridModel& grid, int record, const QByteArray& port)
    {
        ASSERT_TRUE(grid.setData(grid.index(record, 2), QString::fromLatin1(port), Qt::EditRole));
    }

    // The commands a server received, without the status queries.
    static QByteArrayList commandsOf(sim::SimServer& server)
    {
        QByteArrayList commands;
        for (const auto& p : server.received())
            if (!p.data.endsWith("getstatus"))
                commands << p.data.mid(4);
        return commands;
    }

    // Ticks All servers, types `command` and presses Send: the preview.
    ui::SendPreviewDialog* previewFor(const QString& command)
    {
        ui::TOverviewForm* o = overview();
        if (!o->OverviewAll_CB->isChecked())
            QTest::mouseClick(o->OverviewAll_CB, Qt::LeftButton);
        o->OverviewCmd_Edit->setText(command);
        QTest::mouseClick(o->OverviewSend_Btn, Qt::LeftButton);
        return o->sendPreview();
    }
    static QPushButton* sendButton(ui::SendPreviewDialog* preview)
    {
        return preview->findChild<QPushButton*>(QStringLiteral("SendPreviewOk_Btn"));
    }

    // The results grid as "server = outcome" lines, one a line.
    std::string results()
    {
        QStringList lines;
        QTableWidget* grid = overview()->OverviewResults_Grid;
        for (int r = 0; r < grid->rowCount(); ++r)
            lines << grid->item(r, 0)->text() + QStringLiteral(" = ") + grid->item(r, 1)->text();
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    static QString at(sim::SimServer& server)
    {
        return QStringLiteral("(127.0.0.1:%1)").arg(server.port());
    }
};

// With the main window not yet open, a port typed into the connect window
// does not follow a double-click on the overview row of the server that
// window shows: the main window opens on the row's stored address, port and
// password, and nothing goes to the typed port.
TEST_F(OverviewTargetsTest, ARowOpensItsOwnStoredServerWhateverTheConnectFieldsHold)
{
    sim::SimServer& stored = startServer();
    stored.rconPassword = "rpA";
    sim::SimServer& typed = startServer();
    typed.rconPassword = "rpA";
    writeServers({{"Alpha", "127.0.0.1", stored.portText(), "mpA", "rpA"}});
    ui::App().settings.statusOnConnect = true;
    ui::TOverviewForm* o = openOverview(5000);
    ASSERT_TRUE(WaitUntil([&] { return !m_connect->waitingAtStart(); }));
    connectChild<QLineEdit>("SvrPort_Edit")->setText(QString::fromLatin1(typed.portText()));

    QWidget* viewport = o->Overview_Grid->viewport();
    const QPoint point = o->Overview_Grid->visualRect(o->sorted().index(0, 1)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, point, viewport->mapToGlobal(point),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &doubleClick);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);

    ASSERT_TRUE(m_main->isVisible());
    EXPECT_EQ(Control<QLabel>(*m_main, "SvrValue_Label")->text(), QStringLiteral("Alpha"));
    EXPECT_EQ(Control<QLabel>(*m_main, "PortValue_Label")->text(),
              QString::fromLatin1(stored.portText()));
    EXPECT_EQ(Connected(*m_main).rconPass, QByteArray("rpA"));
    ASSERT_TRUE(WaitUntil([&] { return commandsOf(stored).contains("rcon rpA status"); }));
    RunFor(100);
    EXPECT_TRUE(typed.received().isEmpty()) << typed.received().value(0).data.toStdString();
}

// The preview open, one server's port changed and another removed in Manage
// Servers and saved, then Send: neither gets the command, at its old address
// or its new one; the results list them as skipped, and the server left as
// it was still gets it.
TEST_F(OverviewTargetsTest, AServerEditedOrRemovedWhileThePreviewIsOpenIsNotSent)
{
    sim::SimServer& edited = startServer();
    sim::SimServer& movedTo = startServer();
    sim::SimServer& gone = startServer();
    sim::SimServer& kept = startServer();
    for (sim::SimServer* s : {&edited, &movedTo, &gone, &kept})
        s->rconPassword = "pw";
    writeServers({{"Edited", "127.0.0.1", edited.portText(), "m", "pw"},
                  {"Gone", "127.0.0.1", gone.portText(), "m", "pw"},
                  {"Kept", "127.0.0.1", kept.portText(), "m", "pw"}});
    ui::TOverviewForm* o = openOverview(5000);
    ASSERT_TRUE(pollsPast(1));
    ui::SendPreviewDialog* preview = previewFor(QStringLiteral("say hi"));
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->passwordConfirmation());
    ASSERT_EQ(preview->grid()->rowCount(), 3);

    editServers([&](ui::TableGridModel& grid) {
        setPort(grid, 0, movedTo.portText());
        grid.removeRowAt(1);
    });
    ASSERT_EQ(ui::App().servers.records().size(), 2u);
    ASSERT_EQ(ui::App().servers.records()[0].Port, movedTo.portText());
    QTest::mouseClick(sendButton(preview), Qt::LeftButton);

    ASSERT_TRUE(WaitUntil([&] { return !o->sending() && o->OverviewResults_Grid->rowCount(); }));
    EXPECT_EQ(results(),
              (QStringList{QStringLiteral("Edited ") + at(edited) +
                               QStringLiteral(" = skipped: changed in the server list since "
                                              "the preview"),
                           QStringLiteral("Gone ") + at(gone) +
                               QStringLiteral(" = skipped: removed from the server list since "
                                              "the preview"),
                           QStringLiteral("Kept ") + at(kept) + QStringLiteral(" = complete")}
                   .join(QLatin1Char('\n'))
                   .toStdString()));
    EXPECT_TRUE(commandsOf(edited).isEmpty());
    EXPECT_TRUE(commandsOf(movedTo).isEmpty());
    EXPECT_TRUE(commandsOf(gone).isEmpty());
    EXPECT_EQ(commandsOf(kept), QByteArrayList{"rcon pw say hi"});
    for (sim::SimServer* s : {&edited, &movedTo})
        EXPECT_TRUE(ui::App()
                        .history.entries(CommandHistory::serverKey("127.0.0.1", s->portText()))
                        .isEmpty());
}

// A poll out while the list is saved with the server's port changed: its
// players are recorded under the address that was asked, never under the new
// one, and the row that now shows the new address does not take them.
TEST_F(OverviewTargetsTest, APollIsRecordedUnderTheAddressItAsked)
{
    sim::SimServer& before = startServer();
    before.players = {{5, 40, "Alpha"}};
    before.delayMs = 400;
    sim::SimServer& after = startServer();
    after.players = {{3, 20, "Bravo"}};
    writeServers({{"Moving", "127.0.0.1", before.portText(), "m", "r"}});
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ui::App().settings.watchlistSound = false;
    ui::App().settings.receiveTimeoutMs = 1500;
    ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path()));
    history::PlayerHistory& db = ui::App().playerHistory().database();
    auto seenOn = [&](const char* name, sim::SimServer& server) {
        history::HistoryQuery query = history::QueryFromText(QString::fromLatin1(name));
        query.server = history::ServerKey{"127.0.0.1", server.port()};
        return db.search(query);
    };

    ui::TOverviewForm* o = openOverview(60000);
    ASSERT_TRUE(o->polling());
    editServers([&](ui::TableGridModel& grid) { setPort(grid, 0, after.portText()); });
    ASSERT_EQ(ui::App().servers.records().value(0).Port, after.portText());
    ASSERT_TRUE(o->polling()) << "the answer is still out";
    ASSERT_TRUE(WaitUntil([&] { return !o->polling(); }, 5000));

    ASSERT_TRUE(WaitUntil([&] { return !seenOn("alpha", before).isEmpty(); }));
    EXPECT_TRUE(seenOn("alpha", after).isEmpty()) << "recorded under an address never asked";
    // The row shows the new address's answers only (it is asked at once).
    for (const ServerStatus::Player& player : o->model().server(0).playerList)
        EXPECT_NE(player.sentName, QByteArray("Alpha"));

    o->pollNow();
    ASSERT_TRUE(WaitUntil([&] { return !seenOn("bravo", after).isEmpty(); }));
    ASSERT_EQ(o->model().server(0).playerList.size(), 1);
    EXPECT_EQ(o->model().server(0).playerList[0].sentName, QByteArray("Bravo"));
    EXPECT_TRUE(seenOn("alpha", after).isEmpty());
}

// Two servers of one name: the results say which is which.
TEST_F(OverviewTargetsTest, ResultsNameEachServerWithItsAddress)
{
    sim::SimServer& first = startServer();
    sim::SimServer& second = startServer();
    first.rconPassword = "pw";
    second.rconPassword = "other";
    writeServers({{"^3Dup", "127.0.0.1", first.portText(), "m", "pw"},
                  {"Dup", "127.0.0.1", second.portText(), "m", "pw"}});
    ui::TOverviewForm* o = openOverview();
    ASSERT_TRUE(pollsPast(1));
    ui::SendPreviewDialog* preview = previewFor(QStringLiteral("say x"));
    ASSERT_TRUE(preview);
    QTest::mouseClick(sendButton(preview), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !o->sending() && o->OverviewResults_Grid->rowCount(); }));
    EXPECT_EQ(
        results(),
        (QStringList{QStringLiteral("Dup ") + at(first) + QStringLiteral(" = complete"),
                     QStringLiteral("Dup ") + at(second) + QStringLiteral(" = refused password")}
             .join(QLatin1Char('\n'))
             .toStdString()));
}

// A send to several servers is in the audit log once per server, with each
// server's outcome, the secret masked, and the overview as its sender.
TEST_F(OverviewTargetsTest, EachServerOfASendIsAuditedOnceWithItsOutcome)
{
    sim::SimServer& first = startServer();
    sim::SimServer& second = startServer();
    first.rconPassword = "pw";
    second.rconPassword = "other";
    writeServers({{"One", "127.0.0.1", first.portText(), "m", "pw"},
                  {"Two", "127.0.0.1", second.portText(), "m", "pw"}});
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path()));
    ui::TOverviewForm* o = openOverview();
    ASSERT_TRUE(pollsPast(1));
    ui::SendPreviewDialog* preview = previewFor(QStringLiteral("g_password x"));
    ASSERT_TRUE(preview);
    QCheckBox* tick = preview->passwordConfirmation();
    ASSERT_TRUE(tick);
    QTest::mouseClick(tick, Qt::LeftButton);
    QTest::mouseClick(sendButton(preview), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !o->sending() && o->OverviewResults_Grid->rowCount(); }));
    history::PlayerHistory& db = ui::App().playerHistory().database();
    QList<AuditedCommand> log;
    ASSERT_TRUE(WaitUntil([&] { return (log = db.auditLog({}, {})).size() >= 2; }));
    ASSERT_EQ(log.size(), 2);
    std::sort(log.begin(), log.end(), [](const AuditedCommand& a, const AuditedCommand& b) {
        return a.serverName < b.serverName;
    });
    EXPECT_EQ(log[0].serverName, "One");
    EXPECT_EQ(log[0].port, first.portText());
    EXPECT_EQ(log[0].outcome, QStringLiteral("answered"));
    EXPECT_EQ(log[1].serverName, "Two");
    EXPECT_EQ(log[1].outcome, QStringLiteral("refused password"));
    for (const AuditedCommand& c : std::as_const(log)) {
        EXPECT_EQ(c.command, "g_password ********");
        EXPECT_EQ(c.sender, QStringLiteral("overview"));
    }
}

// A command that sets a password goes to several servers only once the
// admin ticks the preview's box that says so: Send (or an accept from
// anywhere) does nothing before.
TEST_F(OverviewTargetsTest, APasswordSettingCommandWaitsForItsOwnTick)
{
    sim::SimServer& a = startServer();
    sim::SimServer& b = startServer();
    a.rconPassword = "pw";
    b.rconPassword = "pw";
    writeServers(
        {{"A", "127.0.0.1", a.portText(), "m", "pw"}, {"B", "127.0.0.1", b.portText(), "m", "pw"}});
    ui::TOverviewForm* o = openOverview();
    ASSERT_TRUE(pollsPast(1));
    ui::SendPreviewDialog* preview = previewFor(QStringLiteral("rconpassword newpw"));
    ASSERT_TRUE(preview);
    QCheckBox* tick = preview->passwordConfirmation();
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->objectName(), QStringLiteral("SendPreviewPassword_CB"));
    EXPECT_FALSE(tick->isChecked());
    EXPECT_TRUE(
        tick->text().contains(QStringLiteral("change the password of each of these 2 servers")))
        << tick->text().toStdString();
    EXPECT_FALSE(sendButton(preview)->isEnabled());
    QTest::keyClick(sendButton(preview), Qt::Key_Space);
    preview->accept();
    RunFor(300);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(o->sending());
    EXPECT_TRUE(commandsOf(a).isEmpty());
    EXPECT_TRUE(commandsOf(b).isEmpty());

    QTest::mouseClick(tick, Qt::LeftButton);
    ASSERT_TRUE(tick->isChecked());
    ASSERT_TRUE(sendButton(preview)->isEnabled());
    QTest::mouseClick(sendButton(preview), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return !o->sending() && o->OverviewResults_Grid->rowCount(); }));
    EXPECT_EQ(commandsOf(a), QByteArrayList{"rcon pw rconpassword newpw"});
    EXPECT_EQ(commandsOf(b), QByteArrayList{"rcon pw rconpassword newpw"});
}

// The preview counts its servers in words that fit the count: one server is
// "this server", never "1 servers".
TEST(SendPreviewWordsTest, CaptionAndTickFitTheNumberOfServers)
{
    const auto target = [](const char* name, const char* skip = "") {
        PlanTarget t;
        t.name = name;
        t.ip = "127.0.0.1";
        t.port = "27960";
        t.password = "pw";
        t.skip = QString::fromLatin1(skip);
        return t;
    };
    const struct
    {
        QList<PlanTarget> targets;
        const char* caption;
        const char* tick;
    } cases[] = {
        {{target("A")},
         "Send this command in Rcon mode to this server, with its stored password?",
         "&Yes, change the password of this server"},
        {{target("A"), target("B")},
         "Send this command in Rcon mode to 2 of 2 servers, each with its own stored password?",
         "&Yes, change the password of each of these 2 servers"},
        {{target("A"), target("B", "skipped: not answering")},
         "Send this command in Rcon mode to 1 of 2 servers, each with its own stored password?",
         "&Yes, change the password of this server"},
    };
    for (const auto& c : cases) {
        ui::SendPreviewDialog preview(CommandPlan("g_password new", c.targets));
        const auto* caption = preview.findChild<QLabel*>(QStringLiteral("SendPreview_Label"));
        ASSERT_TRUE(caption);
        EXPECT_EQ(caption->text().toStdString(), c.caption);
        ASSERT_TRUE(preview.passwordConfirmation());
        EXPECT_EQ(preview.passwordConfirmation()->text().toStdString(), c.tick);
    }
}

} // namespace

namespace {

int StatusQueries(const sim::SimServer& server)
{
    return static_cast<int>(
        std::count_if(server.received().cbegin(), server.received().cend(),
                      [](const sim::ReceivedPacket& p) { return p.data.endsWith("getstatus"); }));
}

ServerAddress AddressOf(const sim::SimServer& server)
{
    return *ServerAddress::parse("127.0.0.1", server.portText(), nullptr);
}

// One server open in the main window and in the overview is one watched
// server: polled once per period for both, the same answer and the same
// silence in both, and each answered poll recorded once in the history.
TEST_F(OverviewTargetsTest, OneServerInBothWindowsIsPolledOnceShownAlikeAndRecordedOnce)
{
    sim::SimServer& server = startServer();
    server.players = {{5, 40, "^1Red^7Fox"}, {2, 30, "Other"}};
    server.variables = {{"sv_hostname", "Both"}, {"mapname", "ut4_casa"}, {"sv_maxclients", "12"}};
    writeServers({{"Both", "127.0.0.1", server.portText(), "m", "r"}});
    ui::App().settings.statusOnConnect = false;
    ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path()));
    history::HistoryRecorder& recorder = ui::App().playerHistory().recorder();
    int written = 0;
    QObject counting;
    QObject::connect(&recorder, &history::HistoryRecorder::written, &counting,
                     [&](int polls) { written += polls; });

    ui::TOverviewForm* o = openOverview(500);
    ASSERT_TRUE(WaitUntil([&] { return !m_connect->waitingAtStart(); }));
    QTest::mouseClick(connectChild<QPushButton>("Rcon_Conn_Btn"), Qt::LeftButton);
    ASSERT_TRUE(m_main->isVisible());
    ASSERT_EQ(ui::App().watched.count(), 1);
    WatchedServer* watched = ui::App().watched.find(AddressOf(server));
    ASSERT_EQ(watched, &Watched(*m_main)) << "the main window's server is the overview's";
    EXPECT_EQ(watched->periodMs(), 500) << "the shorter period of the two";
    ASSERT_TRUE(pollsPast(2));

    // Polled once per period, though two windows show it (each window
    // polling on its own asked twice as often).
    server.clearReceived();
    RunFor(2000);
    EXPECT_GE(StatusQueries(server), 3);
    EXPECT_LE(StatusQueries(server), 5);

    // The same answer in both.
    const OverviewServer& row = o->model().server(0);
    EXPECT_EQ(row.map, "ut4_casa");
    EXPECT_EQ(Control<QLabel>(*m_main, "MapValue_Label")->text(), QStringLiteral("ut4_casa"));
    EXPECT_EQ(row.players, 2);
    EXPECT_EQ(Control<QLabel>(*m_main, "PlayersOn_Label")->text(), QStringLiteral("2"));

    // The same silence, at the same poll, since the same answer.
    server.silent = true;
    const QString since = QStringLiteral("No answer since ") +
                          watched->lastAnswer().toString(QStringLiteral("HH:mm:ss"));
    ASSERT_TRUE(WaitUntil([&] {
        return Control<QGroupBox>(*m_main, "SvrInfo_GB")
            ->title()
            .startsWith(QStringLiteral("Server Info (No"));
    }));
    EXPECT_EQ(Control<QGroupBox>(*m_main, "SvrInfo_GB")->title(),
              QStringLiteral("Server Info (%1)").arg(since));
    EXPECT_EQ(row.state, OverviewServer::State::Silent);
    EXPECT_EQ(OverviewModel::stateText(row), since);
    server.silent = false;
    ASSERT_TRUE(WaitUntil([&] { return row.state == OverviewServer::State::Answering; }));
    EXPECT_EQ(Control<QGroupBox>(*m_main, "SvrInfo_GB")->title(), QStringLiteral("Server Info"));

    // Every answered poll written once: as many polls as answers sent.
    o->hide();
    Part<ui::ConnectionPart>(*m_main).stopPolling();
    ASSERT_TRUE(WaitUntil([&] { return Watched(*m_main).isIdle(); }));
    recorder.flush();
    ASSERT_TRUE(WaitUntil([&] { return recorder.pendingPolls() == 0; }, 15000));
    RunFor(300); // the last write's word crosses from the recorder's thread
    server.clearReceived();
    int answered = 0;
    QObject::connect(&ui::App().watched, &WatchedServers::pollAnswered, &counting,
                     [&] { ++answered; });
    const int before = written;
    for (int poll = 0; poll < 3; ++poll) {
        Part<ui::ConnectionPart>(*m_main).InfoTimerTimer();
        ASSERT_TRUE(WaitUntil([&] { return answered == poll + 1; }));
    }
    recorder.flush();
    ASSERT_TRUE(WaitUntil([&] { return written - before >= 3; }, 15000));
    RunFor(200);
    EXPECT_EQ(written - before, 3);
    EXPECT_EQ(StatusQueries(server), 3);
}

// A server whose port is edited in Manage Servers and saved is another
// watched server: its row views the new address, which is polled, and the
// old one is let go and asked no more.
TEST_F(OverviewTargetsTest, AnEditedPortIsANewWatchedServerAndTheOldOneIsNoLongerPolled)
{
    sim::SimServer& before = startServer();
    sim::SimServer& after = startServer();
    writeServers({{"Moving", "127.0.0.1", before.portText(), "m", "r"}});
    openOverview(300);
    ASSERT_TRUE(pollsPast(1));
    QPointer<WatchedServer> old = ui::App().watched.find(AddressOf(before));
    ASSERT_FALSE(old.isNull());
    EXPECT_EQ(old->record().Port, before.portText());

    editServers([&](ui::TableGridModel& grid) { setPort(grid, 0, after.portText()); });
    WatchedServer* moved = ui::App().watched.find(AddressOf(after));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, old.data());
    EXPECT_EQ(moved->record().Port, after.portText());
    EXPECT_EQ(ui::App().watched.find(AddressOf(before)), nullptr);
    ASSERT_TRUE(WaitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return old.isNull();
    }));

    before.clearReceived();
    after.clearReceived();
    RunFor(1000);
    EXPECT_EQ(StatusQueries(before), 0);
    EXPECT_GE(StatusQueries(after), 2);
    EXPECT_EQ(overview()->model().server(0).state, OverviewServer::State::Answering);
}

} // namespace
