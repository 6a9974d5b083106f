// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PlayerActionQueue.h"
#include "console/CommandReply.h"
#include "console/ConsoleDocument.h"
#include "console/SessionLog.h"
#include "platform/IcmpPinger.h"
#include "protocol/PlayerDetails.h"
#include "protocol/PlayerTableModel.h"
#include "protocol/ServerLink.h"
#include "storage/Records.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTextEdit;
class QWidget;

namespace ot::ui {

class CommandCompleter;
class CommandRecall;
class ConsoleFindDialog;
class ElidedLabel;
class GradientBar;
class IpInfoPanel;
class MainStatusView;
class ServerListModel;
class TrackIpClient;

// The console window: server information and the live player table on the
// left, the console and the command group on the right. All network work
// goes through one ServerLink queue, so a poll never overlaps a command and
// the window never waits.
class TMainForm final : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(ServerListModel& servers, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Takes over the server the connect window connects to, before this
    // window is shown.
    void handOver(ConnectionMode mode, const QByteArray& serverName, const QByteArray& ip,
                  const QByteArray& port);

    // "/rcon" or "/mod": the program's record of the connection's mode.
    QString modeText() const;
    bool isRconMode() const;

    // Sends `command` in the connection's mode with the connection's password;
    // with a mode label that is neither "/rcon" nor "/mod" nothing is sent.
    // The record lands in the console when the exchange ends.
    void sendInMode(const QByteArray& command);

    // What other windows do to send a command they built: write it into the
    // command box and run Send, so the mode decides the packet.
    void sendThroughCommandBox(const QByteArray& command);
    // The same for a command another window wrote as text.
    void sendAsTyped(const QString& command);

    // Applies the receive time-out and colours of the run's settings.
    void applySettings();

    ConsoleDocument& console() { return m_console; }
    ServerLink& link() { return m_link; }
    IcmpPinger& pinger() { return m_pinger; }
    PlayerTableModel& players() { return m_players; }
    QTimer& infoTimer() { return m_infoTimer; }
    QByteArray connectionRconPass() const { return m_rconPass; }
    QByteArray connectionModPass() const { return m_modPass; }

    // Re-reads the command list of the connection's mode into the command box.
    void reloadCommandList();

    // The console search position: 1-based start of the last match the find
    // step selected, 0 when none since the find dialog was opened.
    int consoleSearchPosition() const { return m_searchPos; }
    ConsoleFindDialog* findDialog() const { return m_findDialog; }

    // Handlers.
    void SendBtnClick();
    void SvrsCB2Change(int index);
    void SvrConnect_BtnClick();
    void InfoTimerTimer();
    void refillServerBox();

    // Player actions.
    void StatusBtnClick();
    void DUserBtnClick();
    void SlapBtnClick();
    void KickBtnClick();
    void MuteBtnClick();
    void TgMuteBtnClick();
    void FTeamBtnClick();
    void BanUser_BtnClick();
    void PlayersGridClick();
    void PlayersGridExit();

    // Console tools, full details, join, help.
    void SelectAll2Click();
    void SelectAll1Click();
    void Console_Copy_ImageClick();
    void Console_Clear_ImageClick();
    void Console_Find_IamgeClick();
    void FDFind();
    void Console_Savelog_ImageClick();
    void Extended_LabelClick();
    void JoinSvr_LabelClick();
    void N1Click();

    // Player slots (Rcon mode): asks the server for its slot list now.
    void RefreshDetailsClick();
    // The latest slot list, and whether it is newer than the last poll.
    const PlayerDetails& playerDetails() const { return m_details; }
    bool detailsCurrent() const;
    // The command history, completion and session log.
    void OpenLogsFolder_MIClick();
    CommandCompleter* commandCompleter() const { return m_completer; }
    CommandRecall* commandRecall() const { return m_recall; }
    // The history key of the connected server: "address:port".
    QByteArray historyKey() const;

signals:
    // A hidden phrase was sent: page 0 for the first, 1 for the second. The
    // command box has been emptied and nothing went to the server.
    void hiddenPhraseEntered(int pageIndex);
    // The force-team and ban buttons: another window asks for the details.
    void forceTeamRequested();
    void banRequested();
    // The window was closed: the program ends.
    void endProgramRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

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
    void onExchangeDone(const CommandExchange& exchange, quint64 generation);
    void onCommandBusy(bool busy);
    void updateCommandLock();
    void wireCommands();
    void wireTools();
    void buildPlayerMenu();
    void buildConsoleMenu();
    QWidget* buildConsoleTools(QWidget* parent);
    void sendWith(ConnectionMode mode, const QByteArray& command);
    void promptAndSend(const QString& caption, const QString& prompt, const QByteArray& verb);
    void playerMenuAction(const QByteArray& verb, const QByteArray& after, const QString& caption);
    void playerMenuOpened();
    void openPlayerMenuAtCurrentRow();
    void pastedLines(const QString& text);
    void runTrackIp(const QByteArray& text);
    void onLookupFinished(const QByteArray& plain);
    void onLookupFailed(const QString& message);
    void onFlagArrived(const QByteArray& image);
    void saveConsoleLog();
    void emptyPlayerDisplays();
    void setPollPaused(bool paused);
    void statusAnswered();
    void statusUnanswered();
    void resetServerSilence();
    void showServerSilence();
    void applicationMinimized();
    void applicationRestored();

    void scrollConsoleToEnd();
    void clearCommandBox();

    // Player slots.
    void buildDetailsMenu();
    void resetDetails();
    void statusApplied();
    void requestDetails(bool asked);
    void onDetailsAnswer(const CommandExchange& exchange, quint64 generation, quint64 number);
    void mergeDetails();
    // The player of a grid row as the table and the slot list show it now.
    PickedPlayer playerAt(int gridRow) const;
    // Sends the waiting player actions that slot list `number` settles
    // (`list` nullopt: the server answered none).
    void settleActions(quint64 number, const std::optional<QList<PlayerDetail>>& list);
    void runPlayerAction(const PlayerAction& action,
                         const std::optional<QList<PlayerDetail>>& list);
    // The slot of one of several players sharing `name`, as the user picks
    // it; nullopt when cancelled or not one of them.
    std::optional<QByteArray> chooseSlot(const QByteArray& name,
                                         const QList<PlayerDetail>& candidates);
    void refuseActions(const QList<PlayerAction>& actions);
    void wireRecords();
    void recordSent(const QByteArray& command);
    void logExchange(const CommandExchange& exchange, const QDateTime& when);
    void logConsoleLines(const QByteArray& lines, const QDateTime& when);
    void noteVariables(const QByteArrayList& names);
    QStringList completionWords() const;
    QByteArrayList playerNames() const;

    ServerListModel& m_servers;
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
    QList<QPointer<QWidget>> m_minimizedWithMe; // brought back by the restore
    quint64 m_generation = 0;                   // bumped whenever the connected server changes
    bool m_pollPaused = false;
    int m_unansweredPolls = 0; // polls in a row the connected server left unanswered
    QDateTime m_lastAnswer;    // when it last answered a status query
    TrackIpClient* m_trackIp = nullptr;
    int m_searchPos = 0;
    int m_currentGridRow = 1; // the player grid's current row, header row being 0
    ConsoleFindDialog* m_findDialog = nullptr;
    // Player slots: the latest list, the poll count it is as new as, and the
    // command the server answers ("players", else the engine's "status").
    PlayerDetails m_details;
    bool m_detailsKnown = false;
    quint64 m_pollsApplied = 0;
    quint64 m_detailsAtPoll = 0;
    QElapsedTimer m_detailsAsked;
    QByteArray m_detailsCommand = "players";
    bool m_detailsUnanswered = false;
    PlayerActionQueue m_playerActions; // the menu's player and the actions waiting for a list
    // The command history, completion and session log.
    CommandRecall* m_recall = nullptr;
    CommandCompleter* m_completer = nullptr;
    SessionLog m_sessionLog;
    QByteArrayList m_variablesSeen; // server variables named by status and cvarlist answers
    bool m_historyFailureShown = false;
    bool m_logFailureShown = false;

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
    QAction* CheckUpdate_MI = nullptr;
    QAction* About_MI = nullptr;
};

} // namespace ot::ui
