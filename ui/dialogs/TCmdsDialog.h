// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace ot::ui {

// The force-team and ban dialog: builds a "forceteam" or "addip" command and
// hands it to the main window's command box and Send, so it goes out in the
// connection's mode like a typed command.
class TCmdsDialog final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kForceTeamPage = 0;
    static constexpr int kBanPage = 1;

    explicit TCmdsDialog(QWidget* parent = nullptr);

    // The openers of the main window's ForceTeam and Ban User buttons. The
    // dialog is modal but they return at once; OK and Cancel close it.
    void FTeamBtnClick();
    void BanUser_BtnClick();
    // The ban page opened with `ip` filled in, for the user to confirm.
    void banAddress(const QByteArray& ip);

    void FTOK_BtnClick();
    void FTCancel_BtnClick();
    void IPEditChange();
    void RangeBan_CheckboxClick();
    void Banuser_OK_BtnClick();
    void Banuser_Cancel_BtnClick();

    QStackedWidget* CmdsPageControl = nullptr;
    QWidget* Forceteam_Page = nullptr;
    QLabel* FTInfo_Label = nullptr;
    QLineEdit* PlayerNum_Edit = nullptr;
    QLabel* Team_Label = nullptr;
    QComboBox* TeamCB = nullptr;
    QPushButton* FTOK_Btn = nullptr;
    QPushButton* FTCancel_Btn = nullptr;
    QWidget* Addip_Page = nullptr;
    QLabel* Addip_Info_Label = nullptr;
    QLineEdit* IPEdit = nullptr;
    QCheckBox* RangeBan_Checkbox = nullptr;
    QLabel* OrigIP_Label = nullptr;
    QPushButton* Banuser_OK_Btn = nullptr;
    QPushButton* Banuser_Cancel_Btn = nullptr;

signals:
    // A force-team or ban command was built, to be sent like a typed one.
    void commandReady(const QByteArray& command);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForceTeamPage();
    void buildBanPage();
    void FormShow();
    void pageShown();
    void sendAndClose(const QByteArray& command);
};

} // namespace ot::ui
