// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real accessibility bus (AT-SPI), run by AtspiBus.sh,
// whose listener checks afterwards what a screen reader heard: the watch
// alert and the server's silence told as notifications, and polls that never
// move the focus or the selection to the player list.
#include "ConnectedFixture.h"

#include "history/PlayerHistory.h"
#include "ui/common/Announcer.h"
#include "ui/common/HistoryService.h"
#include "ui/main/ConnectionPart.h"

#include <QComboBox>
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

} // namespace
} // namespace ot::test
