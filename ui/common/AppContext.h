// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "HistoryService.h"
#include "core/WatchedServers.h"
#include "protocol/ServerBudget.h"
#include "storage/CommandHistory.h"
#include "storage/ProgramSettings.h"
#include "ui/common/ServerListModel.h"

#include <memory>

namespace ot {
class SingleInstanceLock;
}

namespace ot::ui {

// The services of the run that several windows use: the settings, the
// command history and the server list. It holds no window: windows reach
// each other only through the signals that ui/app/WindowSet connects.
struct AppContext
{
    AppContext() = default;
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;
    // A fresh context in place of this one: the server list is emptied in
    // place, so the views that show it keep their model.
    AppContext& operator=(AppContext&& fresh);

    ProgramSettings settings;
    // The commands sent, per server: recalled in the main window, cleared
    // from the settings window.
    CommandHistory history;
    // The stored servers, shown by every server box.
    ServerListModel servers;
    // The program's one budget per server: the main window's link and the
    // overview's polls and commands all take their turns from it, so
    // together they never send a server more than it answers.
    ServerBudgetRegistry budgets;
    // The servers the windows watch, one per address and port: the main
    // window's connection and the overview's rows are views of these, and
    // the player history records their answered polls once each.
    WatchedServers watched{budgets};
    SingleInstanceLock* lock = nullptr;

    // The player history and watchlist (players.sqlite), opened once by
    // openPlayerHistory; closed until then, and every window works without it.
    HistoryService& playerHistory();
    // Opens it in `programDir` with the run's settings; false: none this run.
    bool openPlayerHistory(const QString& programDir);
    // The same without waiting for the file's check (the program's start).
    void openPlayerHistoryInBackground(const QString& programDir);

private:
    std::unique_ptr<HistoryService> m_playerHistory;
};

AppContext& App();

// Starts a new copy of the program and ends this one. The lock is handed
// over first, so the new copy is not refused as a second instance.
bool RestartProgram();

} // namespace ot::ui
