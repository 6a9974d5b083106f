// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "protocol/Packets.h"
#include "ui/common/ServerTable.h"

#include <QDialog>
#include <QTimer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ot::ui {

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

    ServerTable& servers() { return m_servers; }
    // Refills the drop-down list from the server list, first record current.
    void refillServerBox();

    QComboBox* serverBox() const { return m_svrsCB; }

    // Whether the connect buttons still wait: for the password key and for
    // the start-up update check.
    bool waitingAtStart() const { return !m_gateOpen; }

    // Handlers, public so the other windows and tests reach them.
    void SvrsCBChange(int index);
    void MngSvrs_LabelClick();
    void Rcon_Conn_BtnClick() { connectInMode(ConnectionMode::Rcon); }
    void Mod_Conn_BtnClick() { connectInMode(ConnectionMode::Moderator); }
    void Close_BtnClick() { close(); }
    void HideTimerTimer();

signals:
    // The "manage servers" link was followed.
    void manageServersRequested();
    // The main window took the chosen server over in `mode`.
    void connectedInMode(ConnectionMode mode);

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
    bool removeLeftoverInstaller();
    void keyArrived();
    void updateCheckDone(bool completed);
    void openGateIfReady();
    void showWaiting();

    ServerTable m_servers;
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
    QLineEdit* m_modPassEdit = nullptr;
    QLineEdit* m_rconPassEdit = nullptr;
    QLabel* m_mngSvrsLabel = nullptr;
    QPushButton* m_modConnBtn = nullptr;
    QPushButton* m_rconConnBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;
    QTimer m_hideTimer;
};

} // namespace ot::ui
