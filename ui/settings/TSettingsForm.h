// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QAction;
class QCheckBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace ot::ui {

class ColorSwatch;
class TimeoutSpinBox;

// The settings window. Created at start, it loads settings.ini into its
// controls and into the run's settings; from then on what the user changes
// here is the setting of the run (the colours only from Save on), and Save
// writes it to settings.ini.
class TSettingsForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TSettingsForm(QWidget* parent = nullptr);

    // Tools > Settings: shown modally with what the controls hold.
    void Settings1Click();

    // Handlers.
    void FilenameEdit1ButtonClick();
    void Timeout_SpinEditChange();
    void Status_OnConn_CBClick();
    void Console_BGC_PanelClick();
    void Console_FC_PanelClick();
    void SaveInI_BtnClick();
    void PlayerSlots_CBClick();
    void QuickAnswersChange();
    void Close_BtnClick() { close(); }
    // The console's records: command history and session log.
    void CommandHistory_CBClick();
    void ClearHistory_BtnClick();
    void SessionLog_CBClick();

    // Controls, by their object names.
    QLineEdit* FilenameEdit1 = nullptr;
    QAction* FilenameEdit1_Button = nullptr;
    TimeoutSpinBox* Timeout_SpinEdit = nullptr;
    QCheckBox* Status_OnConn_CB = nullptr;
    ColorSwatch* Console_BGC_Panel = nullptr;
    ColorSwatch* Console_FC_Panel = nullptr;
    QCheckBox* PlayerSlots_CB = nullptr;
    QCheckBox* QuickAnswers_CB = nullptr;
    QSpinBox* QuickAnswers_SpinEdit = nullptr;
    QPushButton* SaveInI_Btn = nullptr;
    QPushButton* Close_Btn = nullptr;
    QCheckBox* CommandHistory_CB = nullptr;
    QPushButton* ClearHistory_Btn = nullptr;
    QCheckBox* SessionLog_CB = nullptr;

signals:
    // In force at once, before and without Save: the quiet time that ends a
    // quick answer (0 for none) and the receive time-out, in milliseconds.
    void answerSilenceChanged(int ms);
    void readTimeoutChanged(int ms);
    // Save wrote settings.ini and the run's settings are the saved ones.
    void settingsSaved();

private:
    void buildLayout();
    QWidget* buildRecordsGroup();
    void FormCreate();
    void chooseColor(ColorSwatch* swatch);
    void buildConsoleExtras(QGridLayout* grid, QWidget* group, int row);
};

} // namespace ot::ui
