// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommandPanel.h"
#include "ConnectionPart.h"
#include "ConsolePanel.h"
#include "MainControls.h"
#include "PlayerPanel.h"
#include "history/PlayerHistory.h"
#include "ui/common/HistoryService.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QSplitter;
class QVBoxLayout;

namespace ot {
class ServerStatus;
}

namespace ot::ui {

class CommandCompleter;
class CommandRecall;
class ConsoleFindDialog;
class MainStatusView;
class ServerListModel;

// The console window: server information and the live player table on the
// left, the console and the command group on the right. It lays out its four
// parts (the connection, the player panel, the console panel and the command
// panel) and wires them; each keeps its own state. All network work goes
// through the connection's one ServerLink queue, so a poll never overlaps a
// command and the window never waits.
class TMainForm final : public QMainWindow, public MainControls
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
    QString modeText() const { return m_commands->modeText(); }
    bool isRconMode() const { return m_commands->isRconMode(); }

    // The window's size when first shown, and its smallest where the
    // screen has room for it.
    QSize defaultSize() const;

    // Sends `command` in the connection's mode with the connection's password.
    // The record lands in the console when the exchange ends.
    void sendInMode(const QByteArray& command) { m_connection->sendInMode(command); }

    // What other windows do to send a command they built: write it into the
    // command box and run Send, so the mode decides the packet.
    void sendThroughCommandBox(const QByteArray& command)
    {
        m_commands->sendAsTyped(QString::fromLatin1(command));
    }
    // The same for a command another window wrote as text.
    void sendAsTyped(const QString& command) { m_commands->sendAsTyped(command); }

    // Applies the receive time-out and colours of the run's settings.
    void applySettings();

    // A watch alert that the desktop could not show, said in this window.
    void showWatchNotice(const QString& text);
    // The watchlist's matches among the players of the poll last announced
    // by pollApplied: their rows are marked and each arrival is said in the
    // console.
    void showWatchHits(const QList<ot::ui::WatchHit>& hits);

    ConsoleDocument& console() { return m_consolePanel->console(); }
    ServerLink& link() { return m_connection->link(); }
    IcmpPinger& pinger() { return m_connection->pinger(); }
    PlayerTableModel& players() { return m_playerPanel->players(); }
    QTimer& infoTimer() { return m_connection->infoTimer(); }
    QByteArray connectionRconPass() const { return m_connection->rconPass(); }
    QByteArray connectionModPass() const { return m_connection->modPass(); }

    // Re-reads the command list of the connection's mode into the command box.
    void reloadCommandList() { m_commands->reloadCommandList(); }

    // The console search position: 1-based start of the last match the find
    // step selected, 0 when none since the find dialog was opened.
    int consoleSearchPosition() const { return m_consolePanel->consoleSearchPosition(); }
    ConsoleFindDialog* findDialog() const { return m_consolePanel->findDialog(); }

    // Between the player side and the console side.
    QSplitter* Main_Splitter = nullptr;

    // Handlers.
    void SendBtnClick() { m_commands->SendBtnClick(); }
    void SvrsCB2Change(int index);
    void SvrConnect_BtnClick();
    // Connects to the list's current record in `mode`, as Connect does; a
    // change of mode is taken over first, as from the connect window.
    void connectInMode(ConnectionMode mode);
    void InfoTimerTimer() { m_connection->InfoTimerTimer(); }
    void refillServerBox();

    // Player actions.
    void StatusBtnClick() { m_commands->StatusBtnClick(); }
    void DUserBtnClick() { m_commands->DUserBtnClick(); }
    void SlapBtnClick() { m_commands->SlapBtnClick(); }
    void KickBtnClick() { m_commands->KickBtnClick(); }
    void MuteBtnClick() { m_commands->MuteBtnClick(); }
    void TgMuteBtnClick() { m_commands->TgMuteBtnClick(); }
    void FTeamBtnClick() { m_commands->FTeamBtnClick(); }
    void BanUser_BtnClick() { m_commands->BanUser_BtnClick(); }
    void PlayersGridClick() { m_playerPanel->PlayersGridClick(); }
    void PlayersGridExit() { m_playerPanel->PlayersGridExit(); }

    // Console tools, full details, join, help.
    void SelectAll2Click() { m_consolePanel->SelectAll2Click(); }
    void SelectAll1Click() { m_consolePanel->SelectAll1Click(); }
    void Console_Copy_ImageClick() { m_consolePanel->Console_Copy_ImageClick(); }
    void Console_Clear_ImageClick() { m_consolePanel->Console_Clear_ImageClick(); }
    void Console_Find_IamgeClick() { m_consolePanel->Console_Find_IamgeClick(); }
    void FDFind() { m_consolePanel->FDFind(); }
    void Console_Savelog_ImageClick() { m_consolePanel->Console_Savelog_ImageClick(); }
    void Extended_LabelClick() { m_connection->Extended_LabelClick(); }
    void JoinSvr_LabelClick() { m_connection->JoinSvr_LabelClick(); }
    void N1Click() { ShowHelpFile(this); }

    // Player slots (Rcon mode): asks the server for its slot list now.
    void RefreshDetailsClick() { m_playerPanel->RefreshDetailsClick(); }
    // The latest slot list, and whether it is newer than the last poll.
    const PlayerDetails& playerDetails() const { return m_playerPanel->playerDetails(); }
    bool detailsCurrent() const { return m_playerPanel->detailsCurrent(); }
    // The command history, completion and session log.
    void OpenLogsFolder_MIClick() { m_consolePanel->OpenLogsFolder_MIClick(); }
    CommandCompleter* commandCompleter() const { return m_commands->commandCompleter(); }
    CommandRecall* commandRecall() const { return m_commands->commandRecall(); }
    // The history key of the connected server: "address:port".
    QByteArray historyKey() const { return m_commands->historyKey(); }

signals:
    // A hidden phrase was sent: page 0 for the first, 1 for the second. The
    // command box has been emptied and nothing went to the server.
    void hiddenPhraseEntered(int pageIndex);
    // The force-team and ban buttons: another window asks for the details.
    void forceTeamRequested();
    void banRequested();
    // Tools > Player History and the player menu's "History of this player"
    // (searched for the player's name).
    void playerHistoryRequested(const QString& text);
    // The window was closed: the program ends.
    void endProgramRequested();
    // A poll of `server` ("address:port") was applied: its players as the
    // server sent them, with the slots and addresses of a recent slot list.
    void pollApplied(const QByteArray& server, int periodMs,
                     const QList<ot::history::SeenPlayer>& players);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildLayout();
    void buildHeader(QWidget* central, QVBoxLayout* column);
    // The window's place as it was left, or its default place.
    void restorePlace();
    void savePlace() const;
    void wireParts();
    void wireMenus();
    void FormShow();
    void showCurrentRecordFields();
    void applyStatus(const QByteArray& answer, bool first);
    void announcePoll(const ServerStatus& status);
    void applicationMinimized();
    void applicationRestored();

    ServerListModel& m_servers;
    ConnectionPart* m_connection = nullptr;
    PlayerPanel* m_playerPanel = nullptr;
    ConsolePanel* m_consolePanel = nullptr;
    CommandPanel* m_commands = nullptr;
    std::unique_ptr<MainStatusView> m_statusView;
    bool m_shownOnce = false;
    // The players of the poll last announced, and its server.
    QList<history::SeenPlayer> m_polled;
    QByteArray m_polledServer;
    bool m_minimized = false;
    QList<QPointer<QWidget>> m_minimizedWithMe; // brought back by the restore
};

} // namespace ot::ui
