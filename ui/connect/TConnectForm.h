// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/Packets.h"
#include "ui/common/ServerListModel.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ot::ui {

class PasswordEdit;

// The first window: checks the required files, lists the stored servers and
// connects in Rcon or Moderator mode. It is the application's main window:
// the program lives as long as it does, hidden or not.
class TConnectForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TConnectForm(QWidget* parent = nullptr);

    // False when a required data file was missing: the program must end.
    bool createdOk() const { return m_createdOk; }

    // The run's server list, which the server box shows.
    ServerListModel& servers() { return m_servers; }
    // Makes the list's first record current and shows it.
    void refillServerBox();

    QComboBox* serverBox() const { return m_svrsCB; }

    // Whether the connect buttons still wait: for the password key and for
    // the start-up update check.
    bool waitingAtStart() const { return !m_gateOpen; }

    // Handlers, public so ui/app and the tests reach them.
    void SvrsCBChange(int index);
    void MngSvrs_LabelClick();
    void Rcon_Conn_BtnClick() { connectInMode(ConnectionMode::Rcon); }
    void Mod_Conn_BtnClick() { connectInMode(ConnectionMode::Moderator); }
    void Close_BtnClick() { close(); }
    void HideTimerTimer();

    // Connects in `mode` to `server` as it is stored (a row picked in another
    // window): its own address, port and passwords, never what the fields
    // show. The same checks as the buttons'.
    void connectToServer(ConnectionMode mode, const ot::ServerRecord& server);

    // The start-up update check is over; `completed` when it ran to its end.
    void startupCheckDone(bool completed);

signals:
    // The "manage servers" link was followed.
    void manageServersRequested();
    // The Overview button was pressed.
    void overviewRequested();
    // Connect was pressed in `mode` for `server`, the current row of the
    // server list with the address and port of the fields. Nothing happens
    // when no window takes it.
    void connectRequested(ConnectionMode mode, const ot::ServerRecord& server);
    // The main window took the chosen server over in `mode`.
    void connectedInMode(ConnectionMode mode);
    // The start-up update check should run; startupCheckDone() answers it.
    // Without a taker the check counts as completed.
    void startupCheckRequested();
    // No server file: the first-run wizard takes over. Without a taker this
    // window stays.
    void firstServerNeeded();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void FormCreate();
    void FormShow();
    void FormActivate();
    void showCurrentRecord();
    void setConnectButtonsFromPasswords();
    void setIpFieldNormal();
    void connectInMode(ConnectionMode mode);
    void connectTo(ConnectionMode mode, const ServerRecord& server);
    bool removeLeftoverInstaller();
    void keyArrived();
    void openGateIfReady();
    void showWaiting();

    ServerListModel& m_servers;
    bool m_createdOk = true;
    bool m_shownOnce = false;
    // The start-up gate: nothing connects before the key that unlocks the
    // stored passwords is there and the start-up update check is over.
    bool m_keyArrived = false;
    bool m_listReadWithoutKey = false;
    bool m_updateDone = false;
    bool m_updateCompleted = false; // the check ran to its end: set the buttons
    bool m_gateOpen = false;
    QString m_lostPasswordNotice;
    QLabel* m_waitLabel = nullptr;
    QComboBox* m_svrsCB = nullptr;
    QLineEdit* m_ipEdit = nullptr;
    QLineEdit* m_portEdit = nullptr;
    PasswordEdit* m_modPassEdit = nullptr;
    PasswordEdit* m_rconPassEdit = nullptr;
    QLabel* m_mngSvrsLabel = nullptr;
    QPushButton* m_overviewBtn = nullptr;
    QPushButton* m_modConnBtn = nullptr;
    QPushButton* m_rconConnBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QTimer m_hideTimer;
};

} // namespace ot::ui
