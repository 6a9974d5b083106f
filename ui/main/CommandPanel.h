// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "console/SentCommandRecorder.h"
#include "core/ConnectedServer.h"
#include "protocol/Packets.h"
#include "storage/Records.h"

#include <QGroupBox>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;

namespace ot::ui {

class CommandCompleter;
class CommandRecall;
class TrackIpClient;

// The "Rcon Control Panel" group: the command box with its command list,
// recall of sent commands and completion, Send with the commands that stay
// here (the hidden phrases and TrackIP), and the player action buttons. What
// goes to the server leaves by sendRequested; the box takes no typing while
// an answer (or a GeoIP lookup) is awaited.
class CommandPanel final : public QGroupBox
{
    Q_OBJECT
public:
    explicit CommandPanel(QWidget* parent = nullptr);
    ~CommandPanel() override;

    // The connection's mode: the label, the title, the command list's file.
    void setMode(ConnectionMode mode);
    // "/rcon" or "/mod", as the label shows it.
    QString modeText() const;
    bool isRconMode() const { return m_mode == ConnectionMode::Rcon; }

    // Reads the mode's command list into the box; reloadCommandList reports
    // a failure itself.
    CommandListResult fillCommandBox();
    void reloadCommandList();
    // Completion also offers the names `source` gives (the live players).
    void setPlayerNameSource(std::function<QByteArrayList()> source);

    // Writes `command` into the box and runs Send.
    void sendAsTyped(const QString& command);
    void SendBtnClick();
    void StatusBtnClick();
    void DUserBtnClick();
    void SlapBtnClick();
    void KickBtnClick();
    void MuteBtnClick();
    void TgMuteBtnClick();
    void FTeamBtnClick() { emit forceTeamRequested(); }
    void BanUser_BtnClick() { emit banRequested(); }

    // The connection's news.
    // The connected server: its address keys the history, its mode is the
    // panel's.
    void setServer(const ot::ConnectedServer& server);
    void commandSent(const QByteArray& command);
    void exchangeFinished();
    void setLinkBusy(bool busy);
    void noteVariables(const QByteArrayList& names);
    void resetRecall();

    // The history key of the connected server: "address:port".
    QByteArray historyKey() const;
    CommandCompleter* commandCompleter() const { return m_completer; }
    CommandRecall* commandRecall() const { return m_recall; }

signals:
    // A command for the server, in the connection's mode.
    void sendRequested(const QByteArray& command);
    // A hidden phrase was sent: page 0 for the first, 1 for the second.
    void hiddenPhraseEntered(int pageIndex);
    void forceTeamRequested();
    void banRequested();
    // TrackIP ran here: the console shows `command` as sent, or `note`.
    void localCommandShown(const QByteArray& command);
    void noteShown(const QByteArray& note);
    // The GeoIP answer (as label HTML) and the country's flag picture.
    void lookupShown(const QString& html);
    void flagArrived(const QByteArray& image);

private:
    void clearCommandBox();
    void updateCommandLock();
    void pastedLines(const QString& text);
    void runTrackIp(const QByteArray& text);
    void promptAndSend(const QString& caption, const QString& prompt, const QByteArray& verb);
    QStringList completionWords() const;

    QString m_commandFile;
    QList<CommandRecord> m_commands;
    QByteArrayList m_variablesSeen; // server variables named by status and cvarlist answers
    ConnectionMode m_mode = ConnectionMode::Rcon;
    QByteArray m_ip;
    QByteArray m_port;
    bool m_linkBusy = false;
    SentCommandRecorder m_recorder;
    bool m_historyFailureShown = false;
    std::function<QByteArrayList()> m_playerNames;
    CommandRecall* m_recall = nullptr;
    CommandCompleter* m_completer = nullptr;
    TrackIpClient* m_trackIp = nullptr;

public:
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
};

} // namespace ot::ui
