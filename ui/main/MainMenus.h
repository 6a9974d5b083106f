// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace ot::ui {

// The main window's menu bar: the items the window and the window set
// connect, under their object names.
struct MainMenus
{
    // Fills `bar` with the window's menus; Exit closes `window`.
    void build(QMenuBar* bar, QWidget* window);

    QAction* SaveConsoleAs_MI = nullptr;
    QAction* OpenLogsFolder_MI = nullptr;
    QAction* SelectAll_MI = nullptr;
    QAction* Copy_MI = nullptr;
    QAction* Clear_MI = nullptr;
    QAction* Find_MI = nullptr;
    QAction* Help_MI = nullptr;
    // Menu items that open other windows, connected where the windows are
    // created.
    QAction* ManageServers_MI = nullptr;
    QAction* ManageCommands_MI = nullptr;
    QAction* VoteCalc_MI = nullptr;
    QAction* GearCalc_MI = nullptr;
    QAction* Settings_MI = nullptr;
    QAction* Overview_MI = nullptr;
    QAction* PlayerHistory_MI = nullptr;
    QAction* CheckUpdate_MI = nullptr;
    QAction* About_MI = nullptr;
};

// Opens the shipped help file, or says why it cannot.
void ShowHelpFile(QWidget* parent);

} // namespace ot::ui
