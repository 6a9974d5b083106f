// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/PasswordProtection.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QLineEdit;
class QPushButton;

namespace ot::ui {

class BalloonTip;
class HintIcon;

// The first-run wizard: shown by the connect window while there is no
// server file. It checks the first server's five values, writes the server
// file with it, and then restarts the program (Continue) or ends it (Close).
class TWizardForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TWizardForm(QWidget* parent = nullptr);

    static constexpr int kWidth = 394;
    static constexpr int kHeight = 384;
    // The header band and the final-step panel below it: what stays in view
    // once the server is saved (about 226 pixels with the title bar).
    static constexpr int kFinalStepHeight = 200;

    bool isFinalStep() const;

    // Handlers.
    void SaveNow_BtnClick();
    void Wizard_Cancel_BtnClick() { close(); }
    void Continue_BtnClick();
    void Close_BtnClick();
    // Brings the servers, command lists, settings and history over from a
    // portable program folder picked by the user.
    void ImportFolder_BtnClick();

    // Controls, by their object names.
    QLineEdit* SName_Edit = nullptr;
    QLineEdit* SIp_Edit = nullptr;
    QLineEdit* SPort_Edit = nullptr;
    QLineEdit* MPass_Edit = nullptr;
    QLineEdit* RPass_Edit = nullptr;
    HintIcon* SName_Info_Image = nullptr;
    QPushButton* SaveNow_Btn = nullptr;
    QPushButton* Wizard_Cancel_Btn = nullptr;
    QPushButton* ImportFolder_Btn = nullptr;
    QWidget* FinalStep_Panel = nullptr;
    QPushButton* Continue_Btn = nullptr;
    QPushButton* Close_Btn = nullptr;

signals:
    // The wizard was left without a restart: the program ends.
    void endProgramRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildLayout();
    QWidget* buildFinalStepPanel();
    void FormShow();
    void FormActivate();
    bool FormCloseQuery();
    void showFinalStep();
    // Writes the typed server, the key for its passwords at hand.
    void saveFirstServer();
    // Runs `then` once the password key is there for `use`; Save and Import
    // wait meanwhile.
    void waitForKey(KeyUse use, std::function<void()> then);
    // Lets the next close through: the program is ending.
    void endProgram();
    // The balloon that says why a line break was refused.
    void showLineBreakHint(QLineEdit* edit);

    bool m_ending = false;
    QPointer<BalloonTip> m_tip;
};

} // namespace ot::ui
