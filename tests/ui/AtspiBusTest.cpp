// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real accessibility bus (AT-SPI), run by AtspiBus.sh,
// whose listener checks afterwards what a screen reader heard: the watch
// alert and the server's silence told as notifications, and polls that never
// move the focus or the selection to the player list; and the same events
// caught in process as Qt hands them to the bridge.
#include "ConnectedFixture.h"

#include "history/PlayerHistory.h"
#include "ui/common/Announcer.h"
#include "ui/common/HistoryService.h"
#include "ui/main/ConnectionPart.h"

#include <QAccessible>
#include <QComboBox>
#include <QTableView>
#include <QTextEdit>

namespace ot::test {
namespace {

class AtspiBusTest : public ConnectedFixture
{
};

TEST_F(AtspiBusTest, AlertsAndSilenceAreToldAndPollsLeaveTheListAlone)
{
    ui::App().settings.watchlistSound = false;
    ASSERT_TRUE(ui::App().openPlayerHistory(m_dir.path()));
    history::WatchEntry watch;
    watch.kind = history::WatchEntry::Kind::Name;
    watch.pattern = QStringLiteral("newcomer");
    watch.note = QStringLiteral("\u0436\u0443\u043a");
    watch.added = QDateTime::currentDateTimeUtc();
    ASSERT_TRUE(ui::App().playerHistory().database().addWatch(watch));
    ui::App().playerHistory().reloadWatchlist();
    connectIn();
    auto* part = m_main->findChild<ui::ConnectionPart*>(QStringLiteral("SvrInfo_GB"));
    auto* box = m_main->findChild<QComboBox*>(QStringLiteral("rcon_mod_CB"));
    auto* serverNotice = m_main->findChild<ui::Announcer*>(QStringLiteral("ServerNotice"));
    auto* console = m_main->findChild<QTextEdit*>(QStringLiteral("ConsoleRE"));
    ASSERT_TRUE(part && box && serverNotice && console);
    part->infoTimer().setInterval(300);
    m_main->activateWindow();
    box->setFocus(Qt::OtherFocusReason);

    // Rows come and go under the polls while the admin types.
    m_server->players = {{1, 1, "Newcomer"}, {5, 40, "Alpha Beta"}, {2, 60, "X"}};
    ASSERT_TRUE(WaitUntil([&] {
        return console->toPlainText().contains(QStringLiteral("Watched player Newcomer"));
    }));
    m_server->players = {{2, 61, "X"}, {7, 20, "Late"}};
    RunFor(1000);
    m_server->silent = true;
    ASSERT_TRUE(WaitUntil(
        [&] { return serverNotice->text().startsWith(QStringLiteral("Server Sim is not")); },
        10000));
    // The bus carries the last events to the listener.
    RunFor(500);
}

// The same in process: Qt's accessibility events as the bridge gets them,
// caught by an update handler of the test's own (the platform's bridge is
// active on this display and bus, as for a screen reader).
struct HeardEvent
{
    QAccessible::Event type;
    QObject* object;
    QString name;
};
QList<HeardEvent>* g_heard = nullptr;

void Hear(QAccessibleEvent* event)
{
    if (!g_heard)
        return;
    QString name;
    if (QAccessibleInterface* told = event->accessibleInterface())
        name = told->text(QAccessible::Name);
    g_heard->append({event->type(), event->object(), name});
}

TEST_F(AtspiBusTest, InProcessTheListTakesNoFocusAndTheNoticesAreEvents)
{
    connectIn();
    ASSERT_TRUE(QAccessible::isActive()) << "no accessibility bridge on this display";
    auto* part = m_main->findChild<ui::ConnectionPart*>(QStringLiteral("SvrInfo_GB"));
    auto* grid = m_main->findChild<QTableView*>(QStringLiteral("PlayersGrid"));
    auto* serverNotice = m_main->findChild<ui::Announcer*>(QStringLiteral("ServerNotice"));
    ASSERT_TRUE(part && grid && serverNotice);
    part->infoTimer().setInterval(300);
    // Caught from here on, so the listener on the bus hears none of it.
    QList<HeardEvent> heard;
    g_heard = &heard;
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(Hear);
    m_main->activateWindow();
    grid->setFocus(Qt::TabFocusReason);
    const bool focused = WaitUntil([&] { return grid->hasFocus(); });
    heard.clear();
    m_server->players = {{1, 1, "Newcomer"}, {5, 40, "Alpha Beta"}, {2, 60, "X"}};
    const bool polled = WaitUntil([&] { return grid->model()->rowCount() == 3; });
    m_server->silent = true;
    const bool silent = WaitUntil(
        [&] { return serverNotice->text().startsWith(QStringLiteral("Server Sim is not")); },
        10000);
    QAccessible::installUpdateHandler(before);
    g_heard = nullptr;
    ASSERT_TRUE(focused && polled && silent);
    QStringList fromTheList;
    bool shown = false;
    bool alert = false;
    for (const HeardEvent& e : heard) {
        const bool ofTheList = e.object == grid || e.object == grid->viewport();
        if (ofTheList &&
            (e.type == QAccessible::Focus || e.type == QAccessible::Selection ||
             e.type == QAccessible::SelectionAdd || e.type == QAccessible::ActiveDescendantChanged))
            fromTheList << QString::number(int(e.type), 16) + QLatin1Char(' ') + e.name;
        if (e.object == serverNotice && e.name.startsWith(QStringLiteral("Server Sim is not"))) {
            shown = shown || e.type == QAccessible::ObjectShow;
            alert = alert || e.type == QAccessible::Alert;
        }
    }
    EXPECT_TRUE(fromTheList.isEmpty()) << fromTheList.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(alert);
}

} // namespace
} // namespace ot::test
