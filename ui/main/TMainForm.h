// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CommandPanel.h"
#include "ConnectionPart.h"
#include "ConsolePanel.h"
#include "MainMenus.h"
#include "PlayerPanel.h"
#include "history/PlayerHistory.h"
#include "ui/common/HistoryService.h"

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ot {
class ServerStatus;
class WatchedServer;
} // namespace ot

namespace ot::ui {

class MainStatusView;
class PasswordEdit;
class ShareSplitter;
class ServerListModel;

// The console window: server information and the live player table on the
// left, the console and the command group on the right. It lays out its four
// parts (the connection, the player panel, the console panel and the command
// panel) and wires them; each keeps its own state. All network work goes
// through the connection's one ServerLink queue, so a poll never overlaps a
// command and the window never waits.
class TMainForm final : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainForm(ServerListModel& servers, QWidget* parent = nullptr);
    ~TMainForm() override;

    // Takes over the server the connect window connects to, in `mode`,
    // before this window is shown.
    void handOver(ConnectionMode mode, const ServerRecord& server);
    // Connects to `server` in `mode`, as Connect does; a change of mode is
    // taken over first, as from the connect window.
    void connectInMode(ConnectionMode mode, const ServerRecord& server);

    // The menu items the window set connects to other windows.
    const MainMenus& menus() const { return m_menus; }

    // The window's size when first shown, and its smallest where the
    // screen has room for it.
    QSize defaultSize() const;

    // What other windows do to send a command they built: write it into the
    // command box and run Send, so the mode decides the packet.
    void sendThroughCommandBox(const QByteArray& command);
    // The same for a command another window wrote as text.
    void sendAsTyped(const QString& command);

    // Applies the receive time-out and colours of the run's settings.
    void applySettings();
    // The link's times, as the settings window changes them.
    void setReadTimeout(int ms);
    void setAnswerSilence(int ms);

    // A watch alert that the desktop could not show, said in this window.
    void showWatchNotice(const QString& text);
    // The watchlist's matches among the players of an answered poll of
    // `server` as the history recorded them (`polled`): when it is the
    // connection's, their rows are marked and each arrival is said in the
    // console.
    void showWatchHits(const ot::WatchedServer* server,
                       const QList<ot::history::SeenPlayer>& polled,
                       const QList<ot::ui::WatchHit>& hits);

    // Re-reads the command list of the connection's mode into the command box.
    void reloadCommandList();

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
    void SvrsCB2Change(int index);
    void SvrConnect_BtnClick();
    void refillServerBox();
    void showCurrentRecordFields();
    void applyStatus(const ServerStatus& status, bool first);
    // The slot list goes with the poll to the watched server.
    void announcePoll();
    void applicationMinimized();
    void applicationRestored();

    ServerListModel& m_servers;
    ConnectionPart* m_connection = nullptr;
    PlayerPanel* m_playerPanel = nullptr;
    ConsolePanel* m_consolePanel = nullptr;
    CommandPanel* m_commands = nullptr;
    std::unique_ptr<MainStatusView> m_statusView;
    MainMenus m_menus;
    ShareSplitter* m_splitter = nullptr; // between the player side and the console side
    QComboBox* m_serverBox = nullptr;
    QPushButton* m_connectButton = nullptr;
    // The current record's fields, kept hidden under the names the help
    // guide gives them.
    QLineEdit* m_recordIp = nullptr;
    QLineEdit* m_recordPort = nullptr;
    PasswordEdit* m_recordModPass = nullptr;
    PasswordEdit* m_recordRconPass = nullptr;
    bool m_shownOnce = false;
    bool m_minimized = false;
    QList<QPointer<QWidget>> m_minimizedWithMe; // brought back by the restore
};

} // namespace ot::ui
