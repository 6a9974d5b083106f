// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/IcmpPinger.h"
#include "protocol/CommandReply.h"
#include "protocol/ConsoleDocument.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/ServerLink.h"
#include "storage/Records.h"

#include <QMainWindow>
#include <QTimer>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

class QPushButton;
class QTableView;
class QTextEdit;
class QWidget;

namespace ot::ui {

class ElidedLabel;
class GradientBar;
class MainStatusView;
class ServerTable;

// The console window: server information and the live player table on the
// left, the console and the command group on the right. All network work
// goes through one ServerLink queue, so a poll never overlaps a command and
// the window never waits.
class TMainForm final : public QMainWindow, private ConsoleHost
{
    Q_OBJECT
public:
    explicit TMainForm(ServerTable& servers, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Set up by the connect window before it shows this window.
    void handOver(ConnectionMode mode, const QByteArray& serverName, const QByteArray& ip,
                  const QByteArray& port);

    // "/rcon" or "/mod": the program's record of the connection's mode.
    QString modeText() const;
    bool isRconMode() const;

    // Sends `command` in the connection's mode with the connection's password.
    // The record lands in the console when the exchange ends.
    void sendInMode(const QByteArray& command);

    // Applies the receive time-out and colours of the run's settings.
    void applySettings();

    ConsoleDocument& console() { return m_console; }
    ServerLink& link() { return m_link; }
    PlayerTableModel& players() { return m_players; }
    QTimer& infoTimer() { return m_infoTimer; }
    QByteArray connectionRconPass() const { return m_rconPass; }
    QByteArray connectionModPass() const { return m_modPass; }

    // Re-reads the command list of the connection's mode into the command box.
    void reloadCommandList();

    // Handlers.
    void SendBtnClick();
    void SvrsCB2Change(int index);
    void SvrConnect_BtnClick();
    void InfoTimerTimer();
    void refillServerBox();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class MainStatusView;
    void buildLayout();
    void buildMenus();
    QWidget* buildLeftPanel(QWidget* parent);
    QWidget* buildRightPanel(QWidget* parent);
    void FormShow();
    CommandListResult fillCommandBox();
    void firstShowFailed(const QString& error);
    void onFirstStatus(const StatusAnswer& answer, quint64 generation);
    void onPollStatus(const StatusAnswer& answer, quint64 generation);
    void pollFailed();
    void startPing();
    void showCurrentRecordFields();
    void onExchangeDone(const CommandExchange& exchange);
    void onCommandBusy(bool busy);
    void emptyPlayerDisplays();
    void setPollPaused(bool paused);
    void applicationMinimized();
    void applicationRestored();

    // ConsoleHost
    void scrollConsoleToEnd() override;
    void clearCommandBox() override;

    ServerTable& m_servers;
    ConsoleDocument m_console;
    ServerLink m_link;
    IcmpPinger m_pinger;
    PlayerTableModel m_players;
    std::unique_ptr<MainStatusView> m_statusView;
    QTimer m_infoTimer;
    QByteArray m_rconPass;
    QByteArray m_modPass;
    QString m_commandFile;
    QList<CommandRecord> m_commands;
    bool m_shownOnce = false;
    bool m_minimized = false;
    quint64 m_generation = 0; // bumped whenever the connected server changes

public:
    // Controls, by their object names.
    QComboBox* SvrsCB2 = nullptr;
    QPushButton* SvrConnect_Btn = nullptr;
    QLineEdit* SvrIP_Edit2 = nullptr;
    QLineEdit* SvrPort_Edit2 = nullptr;
    QLineEdit* SvrModPass_Edit2 = nullptr;
    QLineEdit* SvrRconPass_Edit2 = nullptr;
    ElidedLabel* SvrValue_Label = nullptr;
    ElidedLabel* IPValue_Label = nullptr;
    ElidedLabel* PortValue_Label = nullptr;
    ElidedLabel* PingValue_Label = nullptr;
    ElidedLabel* MapValue_Label = nullptr;
    QLabel* Extended_Label = nullptr;
    QLabel* JoinServer_Label = nullptr;
    QLabel* PassProt_Image = nullptr;
    QLabel* IsPassProt_Label = nullptr;
    QGroupBox* Players_GB = nullptr;
    QTableView* PlayersGrid = nullptr;
    QLabel* PlayersOn_Label = nullptr;
    QLabel* MaxPlayers_Label = nullptr;
    GradientBar* PlayersPB = nullptr;
    QTextEdit* ConsoleRE = nullptr;
    QWidget* IPInfo_Panel = nullptr;
    QGroupBox* Rcon_Mod_GB = nullptr;
    QLabel* rcon_mod_label = nullptr;
    QComboBox* rcon_mod_CB = nullptr;
    QPushButton* Send_Btn = nullptr;
    QPushButton* Status_Btn = nullptr;
    QPushButton* Dumpuser_Btn = nullptr;
    QPushButton* Slap_Btn = nullptr;
    QPushButton* Kick_Btn = nullptr;
    QPushButton* Mute_Btn = nullptr;
    QPushButton* ToggleMute_Btn = nullptr;
    QPushButton* ForceTeam_Btn = nullptr;
    QPushButton* BanUser_Btn = nullptr;
    QLabel* VersionStatus_Label = nullptr;
    QAction* SelectAll_MI = nullptr;
    QAction* Copy_MI = nullptr;
    QAction* Clear_MI = nullptr;
};

} // namespace ot::ui
