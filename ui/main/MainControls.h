// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QTableView;
class QTextEdit;
class QWidget;

namespace ot::ui {

class CommandPanel;
class ConnectionPart;
class ConsolePanel;
class ElidedLabel;
class GradientBar;
class IpInfoPanel;
class PasswordEdit;
class PlayerPanel;

// The main window's controls by their object names (the help guide and the
// tests name them so), wherever a part keeps them, and its menu bar.
struct MainControls
{
    // Takes the parts' controls under their names.
    void takeControls(ConnectionPart& connection, PlayerPanel& players, ConsolePanel& console,
                      CommandPanel& commands);
    // Fills `bar` with the window's menus; Exit closes `window`.
    void buildMenus(QMenuBar* bar, QWidget* window);

    QComboBox* SvrsCB2 = nullptr;
    QPushButton* SvrConnect_Btn = nullptr;
    QLineEdit* SvrIP_Edit2 = nullptr;
    QLineEdit* SvrPort_Edit2 = nullptr;
    PasswordEdit* SvrModPass_Edit2 = nullptr;
    PasswordEdit* SvrRconPass_Edit2 = nullptr;
    ElidedLabel* SvrValue_Label = nullptr;
    ElidedLabel* IPValue_Label = nullptr;
    ElidedLabel* PortValue_Label = nullptr;
    ElidedLabel* PingValue_Label = nullptr;
    ElidedLabel* MapValue_Label = nullptr;
    QLabel* Extended_Label = nullptr;
    QLabel* JoinServer_Label = nullptr;
    QLabel* PassProt_Image = nullptr;
    QLabel* IsPassProt_Label = nullptr;
    QGroupBox* SvrInfo_GB = nullptr;
    QGroupBox* Players_GB = nullptr;
    QTableView* PlayersGrid = nullptr;
    QLabel* PlayersOn_Label = nullptr;
    QLabel* MaxPlayers_Label = nullptr;
    GradientBar* PlayersPB = nullptr;
    QTextEdit* ConsoleRE = nullptr;
    QLabel* Console_Copy_Image = nullptr;
    QLabel* Console_Clear_Image = nullptr;
    QLabel* Console_Find_Image = nullptr;
    QLabel* Console_Savelog_Image = nullptr;
    QMenu* ConsolePopup = nullptr;
    IpInfoPanel* IPInfo_Panel = nullptr;
    QLabel* FlagImage = nullptr;
    QLabel* IPInfo_Label = nullptr;
    QGroupBox* Rcon_Mod_GB = nullptr;
    QLabel* rcon_mod_label = nullptr;
    QComboBox* rcon_mod_CB = nullptr;
    QPushButton* SendBtn = nullptr;
    QPushButton* StatusBtn = nullptr;
    QPushButton* DUserBtn = nullptr;
    QPushButton* SlapBtn = nullptr;
    QPushButton* KickBtn = nullptr;
    QPushButton* MuteBtn = nullptr;
    QPushButton* TgMuteBtn = nullptr;
    QPushButton* FTeamBtn = nullptr;
    QPushButton* BanUser_Btn = nullptr;
    QMenu* UserPopup = nullptr;
    QAction* TrackIPPlayer1 = nullptr;
    QAction* RefreshDetails1 = nullptr;
    QLabel* VersionStatus_Label = nullptr;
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
