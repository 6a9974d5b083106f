// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/Packets.h"

#include <QDialog>
#include <QTimer>

class QGroupBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace ot::ui {

class CommandListPage;
class HintIcon;
class ListGrid;
class ServerListModel;
class ServerListPage;
class ToolImage;

// The manage-lists window: the stored server list and the command list of
// the connection's mode as editable grids, one page each. Nothing reaches a
// file before Save. A servers Save hands the saved list to the run's server
// list, which every server box shows; the commands page's list reaches the
// main window when its Close button is pressed.
class TListForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TListForm(ServerListModel& servers, QWidget* parent = nullptr);
    ~TListForm() override;

    static constexpr int kServersPage = 0;
    static constexpr int kCommandsPage = 1;

    // The openers: caption, page, focus on the page's grid, shown modally.
    // The connect window's Manage Servers link and Tools > Manage Servers.
    void openServersPage();
    // Tools > Manage Commands.
    void openCommandsPage();
    void ManageServers1Click() { openServersPage(); }
    void CommandList1Click() { openCommandsPage(); }

    // A connection was made in `mode`: the commands grid loads the command
    // file of that mode.
    void loadCommandsForMode(ConnectionMode mode);

    // data/RconCmds.db once a connection was made in Rcon mode, otherwise
    // data/ModCmds.db.
    QString commandFileOfMode() const;

    // Whether a cell of the servers grid is shown masked: the password
    // columns of every row below the header row (rows counted as in the
    // file, the header being row 0).
    bool SvrsGridIsPasswordCell(int column, int row) const;

    int currentPage() const;
    QTimer& savedLabelTimer() { return m_savedLabelTimer; }

    ServerListPage* serversPage() const { return m_serversPage; }
    CommandListPage* commandsPage() const { return m_commandsPage; }

    // Handlers.
    void AddSrv_ImageClick();
    void EditSrv_ImageClick();
    void DelSrv_ImageClick();
    void AddCmd_ImageClick();
    void EditCmd_ImageClick();
    void DelCmd_ImageClick();
    void SvrList_SaveList_BtnClick();
    void CmdList_SaveList_BtnClick();
    void ListForm_CloseBtn1Click();
    void ListForm_CloseBtn2Click();
    void SavedLabel_TimerTimer();

    // Controls, by their object names; the pages own them.
    QStackedWidget* PageControl = nullptr;
    QWidget* ServersPage = nullptr;
    QWidget* CommandsPage = nullptr;
    QGroupBox* SvrList_GB = nullptr;
    ListGrid* SvrsGrid = nullptr;
    ToolImage* AddSrv_Image = nullptr;
    ToolImage* EditSrv_Image = nullptr;
    ToolImage* DelSrv_Image = nullptr;
    HintIcon* KeyAssign_Info_Image = nullptr;
    QLabel* KeyAssign_Label = nullptr;
    QLabel* SvrListSaved_Label = nullptr;
    QLabel* SvrMessage_Label = nullptr;
    QLabel* SvrChanges_Label = nullptr;
    QPushButton* SvrList_SaveList_Btn = nullptr;
    QPushButton* ListForm_CloseBtn1 = nullptr;
    QGroupBox* CmdList_GB = nullptr;
    ListGrid* CmdsGrid = nullptr;
    ToolImage* AddCmd_Image = nullptr;
    ToolImage* EditCmd_Image = nullptr;
    ToolImage* DelCmd_Image = nullptr;
    HintIcon* CmdAccess_Image = nullptr;
    HintIcon* KeyAssign_Info_Image2 = nullptr;
    QLabel* KeyAssign_Label2 = nullptr;
    QLabel* CmdListSaved_Label = nullptr;
    QLabel* CmdMessage_Label = nullptr;
    QLabel* CmdChanges_Label = nullptr;
    QPushButton* CmdList_SaveList_Btn = nullptr;
    QPushButton* ListForm_CloseBtn2 = nullptr;

signals:
    // The servers page's Close button read the server list again into the
    // run's list.
    void serverListReloaded();
    // The commands page's Close button: the command list of the mode is to
    // be read again.
    void commandListClosed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildLayout(ServerListModel& servers);
    void FormShow();
    void FormCloseQuery();
    void showModally(int page, const QString& caption);
    void startLabelTimer();

    ServerListPage* m_serversPage = nullptr;
    CommandListPage* m_commandsPage = nullptr;
    QTimer m_savedLabelTimer;
};

} // namespace ot::ui
